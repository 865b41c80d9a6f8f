"""Builds the traffic vehicles and their burnt-out wrecks as glTF binaries:
assets/models/vehicles/{car,bus,van,helicopter}.glb and {car,bus,van,helicopter}_wreck.glb.

    blender -b -P tools/make_vehicle_glb.py -- [--out assets/models/vehicles] [--only car]
                                                [--preview /tmp/previews]

Each file is one root node (named after the vehicle) at the ground centre, facing +Z with +Y up,
holding the body as one mesh and the moving parts as nodes of their own, each with its origin on
its axle: WheelFL, WheelFR, WheelRL, WheelRR (spinning about X) for the road vehicles, Rotor
(about Y) and TailRotor (about X) for the helicopter. Sizes are those of the vehicle prefabs of
tools/make_vehicle_prefabs.py: car 1.9 x 1.55 x 4.2 m, bus 2.5 x 3.1 x 10.5 m, van 2.0 x 2.3 x 5.0 m,
helicopter 2.2 x 3.0 x 11 m (rotor 10 m across). A wreck is the same vehicle charred, dented,
without glass or lights, sagging on bare rims (the tyres went up in the blast).

Textures (generated here): tyre tread and wheel rim, grille, the bus's destination sign and the
soot-and-rust of the wrecks, 256 pixels square. The vehicle is modelled with a material per part;
before export those are baked into one material, "Body", with a tile of base-colour,
metallic-roughness, normal and emission atlases each (artlib.bake_atlas), which the body, the
wheels and the rotors share, so that the game draws a vehicle's meshes with one material. The
glass is opaque (dark and glossy), so it bakes in with the rest.
"""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402
from mathutils import Matrix, Vector  # noqa: E402

import artlib as al  # noqa: E402

TAU = 2 * math.pi


# ---- Profiles: a body lofted along Z through cross-sections ---------------------------------------

def rounded_rect(w, y0, y1, r, breaks=()):
    """Cross-section points (x, y), counter-clockwise from the bottom centre's right: half-width w,
    from y0 to y1, corners rounded with radius r, extra points on the sides at heights `breaks`
    (so that a band between them can take its own material). Every section of one loft gets the
    same `breaks` and so the same number of points."""
    r = min(r, w * 0.9, (y1 - y0) / 2 * 0.9)
    pts = [(0.0, y0), (w - r, y0)]
    for k in range(1, 3):
        a = -math.pi / 2 + (math.pi / 2) * k / 3
        pts.append((w - r + r * math.cos(a), y0 + r + r * math.sin(a)))
    pts.append((w, y0 + r))
    for b in breaks:
        pts.append((w, min(max(b, y0 + r + 1e-3), y1 - r - 1e-3)))
    pts.append((w, y1 - r))
    for k in range(1, 3):
        a = (math.pi / 2) * k / 3
        pts.append((w - r + r * math.cos(a), y1 - r + r * math.sin(a)))
    pts.append((w - r, y1))
    pts.append((0.0, y1))
    right = pts
    left = [(-x, y) for x, y in reversed(right[1:-1])]
    return right + left


def loft_profile(mb, stations, mat_fn, weights=None, cap_start=True, cap_end=True, cap_mats=(None, None), uv_scale=0.5):
    """Stations: (z, [(x, y), ...]) with the same number of points; faces between stations i and
    i+1 on profile edge k take mat_fn(i, k, mid_point). Faces point outwards."""
    ids = []
    for z, pts in stations:
        ids.append([mb.vert((x, y, z), weights) for x, y in pts])
    n = len(stations[0][1])
    perim = [0.0]
    pts0 = stations[len(stations) // 2][1]
    for k in range(n):
        a, b = pts0[k], pts0[(k + 1) % n]
        perim.append(perim[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    for i in range(len(stations) - 1):
        z0, z1 = stations[i][0], stations[i + 1][0]
        for k in range(n):
            k2 = (k + 1) % n
            p = stations[i][1]
            mid = ((p[k][0] + p[k2][0]) / 2, (p[k][1] + p[k2][1]) / 2, (z0 + z1) / 2)
            out = (mid[0], mid[1] - sum(q[1] for q in p) / n, 0)
            quad = [ids[i][k], ids[i][k2], ids[i + 1][k2], ids[i + 1][k]]
            uvs = [(perim[k] * uv_scale, z0 * uv_scale), (perim[k + 1] * uv_scale, z0 * uv_scale),
                   (perim[k + 1] * uv_scale, z1 * uv_scale), (perim[k] * uv_scale, z1 * uv_scale)]
            mb.face(quad, mat_fn(i, k, mid), uvs, smooth=False, outward=out)
    for end, do, sign in ((0, cap_start, -1), (len(stations) - 1, cap_end, 1)):
        if not do:
            continue
        z, pts = stations[end]
        cx, cy = sum(p[0] for p in pts) / n, sum(p[1] for p in pts) / n
        ci = mb.vert((cx, cy, z), weights)
        m = cap_mats[0 if end == 0 else 1] or mat_fn(max(0, end - 1), 0, (0, 0, z))
        for k in range(n):
            k2 = (k + 1) % n
            mb.face([ids[end][k], ids[end][k2], ci], m,
                    [((pts[k][0] + 1) * 0.5, pts[k][1] * 0.5), ((pts[k2][0] + 1) * 0.5, pts[k2][1] * 0.5), ((cx + 1) * 0.5, cy * 0.5)],
                    smooth=False, outward=(0, 0, sign))


# ---- Textures -------------------------------------------------------------------------------------

def tyre_images(size=256):
    u, v = al.grid(size)
    r = np.hypot(u - 0.5, v - 0.5) * 2  # 0 at the hub, 1 at the tread
    a = np.arctan2(v - 0.5, u - 0.5)
    rgb = np.zeros((size, size, 3))
    rgb[:] = 0.035
    rgb[r < 0.62] = 0.55  # the rim
    spokes = (np.cos(5 * a) > 0.35) & (r < 0.55) & (r > 0.18)
    rgb[(r < 0.55) & ~spokes & (r > 0.18)] = 0.08  # between the spokes: dark
    rgb[r < 0.16] = 0.7
    lettering = (np.abs(r - 0.8) < 0.03) & (np.sin(a * 24) > 0.6)
    rgb[lettering] = 0.12
    rough = np.where(r < 0.62, 0.3, 0.85)
    metal = np.where(r < 0.62, 0.9, 0.0)
    orm = np.stack([np.ones_like(r), rough, metal], axis=-1)
    return al.make_image("WheelFace", rgb), al.make_image("WheelORM", orm, colour=False)


def tread_normal(size=256):
    u, v = al.grid(size)
    h = (np.abs(np.sin(TAU * 16 * v + 2 * np.sign(u - 0.5) * np.pi * u)) > 0.5).astype(float)
    return al.make_image("TreadNormal", al.normal_from_height(h, 3.0), colour=False)


def grille_image(size=256):
    u, v = al.grid(size)
    slats = (np.sin(TAU * 10 * v) > 0.3)
    rgb = np.where(slats[..., None], np.array([0.02, 0.02, 0.025]), np.array([0.25, 0.26, 0.27]))
    return al.make_image("Grille", rgb)


def sign_image(text_rows=("CITY 42",), size=256):
    """An orange dot-matrix destination sign: rows of lit dots in a simple stencil of bars."""
    u, v = al.grid(size)
    dots = ((np.sin(TAU * 48 * u) > 0.2) & (np.sin(TAU * 12 * v) > 0.2))
    band = (v > 0.3) & (v < 0.7)
    glyph = (np.sin(TAU * 6 * u) > -0.2) & ~((u * 6 % 1) > 0.82)
    lit = dots & band & glyph & (u > 0.08) & (u < 0.92)
    rgb = np.zeros((size, size, 3))
    rgb[:] = 0.02
    rgb[lit] = (1.0, 0.55, 0.05)
    return al.make_image("DestinationSign", rgb)


def soot_images(size=256, seed=1):
    """Charred paint: soot black with rust and bare metal showing through, and a rough surface."""
    n1 = al.value_noise(size, 6, seed=seed)
    n2 = al.value_noise(size, 24, seed=seed + 1, octaves=3)
    rust = np.clip((n1 - 0.5) * 4 + 0.5, 0, 1)
    rgb = np.array([0.03, 0.028, 0.026])[None, None, :] * (1 - rust[..., None]) + \
        np.array([0.22, 0.08, 0.03])[None, None, :] * rust[..., None]
    rgb *= (0.7 + 0.6 * n2[..., None])
    ash = np.clip((n2 - 0.72) * 6, 0, 1)
    rgb = rgb * (1 - ash[..., None]) + 0.25 * ash[..., None]
    orm = np.stack([np.ones_like(n1), 0.75 + 0.2 * n2, 0.35 * rust], axis=-1)
    normal = al.normal_from_height(n2 + 0.5 * n1, 2.0)
    return (al.make_image("Soot", rgb), al.make_image("SootORM", orm, colour=False),
            al.make_image("SootNormal", normal, colour=False))


def paint_normal(size=256):
    n = al.value_noise(size, 8, seed=21, octaves=2)
    return al.make_image("PaintOrangePeel", al.normal_from_height(n, 0.4), colour=False)


def materials(paint, burnt, stripe=None):
    M = {}
    if burnt:
        sc, so, sn = soot_images()
        M["paint"] = M["stripe"] = al.material("Charred", (1, 1, 1), 0.0, 0.8, base_tex=sc, orm_tex=so, normal_tex=sn)
        M["glass"] = al.material("BrokenGlass", (0.01, 0.01, 0.012), 0.0, 0.9)
        M["lamp"] = M["tail"] = M["sign"] = al.material("BurntLens", (0.04, 0.035, 0.03), 0.0, 0.7)
        M["trim"] = al.material("BurntTrim", (0.05, 0.045, 0.04), 0.3, 0.8)
        M["rim"] = al.material("BurntRim", (0.12, 0.09, 0.07), 0.7, 0.75)
        M["under"] = al.material("Underbody", (0.02, 0.02, 0.02), 0.0, 0.9)
        M["grille"] = M["trim"]
        M["interior"] = M["under"]
        M["ember"] = al.material("Embers", (0.3, 0.06, 0.0), 0.0, 0.9, emissive=(1.0, 0.28, 0.03))
    else:
        pn = paint_normal()
        M["paint"] = al.material("Paint", paint, 0.35, 0.28, normal_tex=pn, normal_strength=0.3)
        M["stripe"] = al.material("Stripe", stripe or (0.9, 0.9, 0.9), 0.2, 0.35)
        M["glass"] = al.material("Glass", (0.02, 0.035, 0.05), 0.9, 0.06)
        M["lamp"] = al.material("Headlamp", (0.9, 0.9, 0.85), 0.0, 0.1, emissive=(1.0, 0.95, 0.8))
        M["tail"] = al.material("TailLamp", (0.5, 0.02, 0.02), 0.0, 0.2, emissive=(0.6, 0.02, 0.01))
        M["trim"] = al.material("Trim", (0.025, 0.025, 0.028), 0.1, 0.55)
        M["chrome"] = al.material("Chrome", (0.8, 0.8, 0.82), 1.0, 0.12)
        M["under"] = al.material("Underbody", (0.02, 0.02, 0.02), 0.0, 0.9)
        M["grille"] = al.material("Grille", (1, 1, 1), 0.5, 0.4, base_tex=grille_image())
        M["sign"] = al.material("Sign", (1, 1, 1), 0.0, 0.4, base_tex=(img := sign_image()), emissive_tex=img)
        M["interior"] = al.material("Interior", (0.03, 0.03, 0.035), 0.0, 0.8)
        wf, wo = tyre_images()
        M["wheelface"] = al.material("WheelFace", (1, 1, 1), 1.0, 1.0, base_tex=wf, orm_tex=wo)
        M["tyre"] = al.material("Tyre", (0.035, 0.035, 0.038), 0.0, 0.85, normal_tex=tread_normal())
    return M


# ---- Parts ------------------------------------------------------------------------------------------

def wheel_mesh(diameter, width, M, burnt):
    """A wheel about the X axis at its own origin; its outer face towards +X (a MeshBuilder)."""
    mb = al.MeshBuilder()
    r = diameter / 2
    seg = 20
    rim_r = r * (0.62 if not burnt else 0.6)
    radius = r if not burnt else rim_r
    hw = width / 2 if not burnt else width * 0.4
    rings = [(-hw, radius * 0.92), (-hw * 0.8, radius), (hw * 0.8, radius), (hw, radius * 0.92)]
    ids = []
    for x, rr in rings:
        ids.append([mb.vert((x, rr * math.sin(TAU * k / seg), rr * math.cos(TAU * k / seg))) for k in range(seg)])
    tread = M["rim"] if burnt else M["tyre"]
    for i in range(3):
        for k in range(seg):
            k2 = (k + 1) % seg
            quad = [ids[i][k], ids[i][k2], ids[i + 1][k2], ids[i + 1][k]]
            mid = Vector((0, math.sin(TAU * (k + 0.5) / seg), math.cos(TAU * (k + 0.5) / seg)))
            mb.face(quad, tread.name, [(i / 3, k / seg), (i / 3, (k + 1) / seg), ((i + 1) / 3, (k + 1) / seg), ((i + 1) / 3, k / seg)],
                    outward=tuple(mid))
    face = M["rim"] if burnt else M["wheelface"]
    for end, sign in ((0, -1), (3, 1)):
        x = rings[end][0]
        rr = rings[end][1]
        c = mb.vert((x - sign * 0.03 * width, 0, 0))
        for k in range(seg):
            k2 = (k + 1) % seg
            a, b = TAU * k / seg, TAU * k2 / seg
            uv = [(0.5 + 0.5 * math.sin(a) * sign * rr / radius, 0.5 + 0.5 * math.cos(a) * rr / radius),
                  (0.5 + 0.5 * math.sin(b) * sign * rr / radius, 0.5 + 0.5 * math.cos(b) * rr / radius), (0.5, 0.5)]
            mb.face([ids[end][k], ids[end][k2], c], face.name, uv, smooth=False, outward=(sign, 0, 0))
    return mb


def add_part(mb, kind, *args, **kw):
    getattr(al, kind)(mb, *args, **kw)


def lamp_pair(mb, M, z, y, half_x, size, mat, face_sign):
    for s in (-1, 1):
        al.box(mb, (s * half_x, y, z), size, mat)


# ---- The four vehicles -------------------------------------------------------------------------------

def car(M, burnt, rng):
    mb = al.MeshBuilder()
    P, G, T = M["paint"].name, M["glass"].name, M["trim"].name
    W = 0.9
    body = [(-2.1, 0.84, 0.36, 0.86), (-2.04, 0.89, 0.3, 0.98), (-1.7, 0.9, 0.27, 1.0), (1.1, 0.9, 0.27, 0.93),
            (1.85, 0.88, 0.29, 0.84), (2.08, 0.84, 0.33, 0.72), (2.1, 0.8, 0.38, 0.64)]
    stations = [(z, rounded_rect(w, y0, y1, 0.12, breaks=(0.5, 0.56))) for z, w, y0, y1 in body]
    n = len(stations[0][1])

    def body_mat(i, k, mid):
        if mid[1] < 0.3:
            return M["under"].name
        if 0.5 <= mid[1] <= 0.56 and abs(mid[0]) > 0.8:
            return T  # the rubbing strip
        return P
    loft_profile(mb, stations, body_mat)
    # Greenhouse: windscreen, roof, rear window; pillars in paint, side windows in glass.
    cabin = [(1.05, 0.8, 0.7, 0.93, 0.96), (0.2, 0.8, 0.66, 0.95, 1.53), (-0.95, 0.8, 0.66, 0.97, 1.53),
             (-1.75, 0.8, 0.72, 0.99, 1.03)]
    cst = [(z, [(-wb, yb), (-wt, yt), (wt, yt), (wb, yb)]) for z, wb, wt, yb, yt in cabin]

    def cabin_mat(i, k, mid):
        if k == 1:
            return P if i == 1 else G
        if k == 3:
            return P
        return G if i == 1 else P
    loft_profile(mb, cst, cabin_mat, cap_start=False, cap_end=False)
    for z in (-0.35,):  # B pillars
        for s in (-1, 1):
            al.box(mb, (s * 0.755, 1.24, z), (0.06, 0.56, 0.1), P, rot=Matrix.Rotation(math.radians(s * 8), 3, "Z"))
    if not burnt:
        for s in (-1, 1):
            al.box(mb, (s * 0.62, 0.78, 2.07), (0.42, 0.13, 0.08), M["lamp"].name)
            al.box(mb, (s * 0.66, 0.82, -2.08), (0.36, 0.14, 0.06), M["tail"].name)
            al.box(mb, (s * 0.86, 1.05, 0.88), (0.14, 0.1, 0.06), P)  # mirrors, at the foot of the pillars
            al.box(mb, (s * 0.81, 1.0, 0.9), (0.06, 0.05, 0.04), T)
        al.box(mb, (0, 0.6, 2.09), (0.7, 0.2, 0.04), M["grille"].name)
        al.box(mb, (0, 0.42, 2.11), (1.7, 0.14, 0.1), T)
        al.box(mb, (0, 0.45, -2.12), (1.7, 0.14, 0.08), T)
        al.box(mb, (0, 0.62, -2.11), (0.5, 0.12, 0.02), M["chrome"].name)  # plate
    else:
        embers(mb, M, rng, (0.0, 0.9, 1.35), (0.6, 0.6))
    for s in (-1, 1):  # door gaps and handles
        for z in (0.76, 0.0, -0.75):  # clear of the wheel arches
            al.box(mb, (s * 0.902, 0.66, z), (0.01, 0.6, 0.015), T)
        for z in (0.58, -0.58):
            al.box(mb, (s * 0.905, 0.86, z), (0.015, 0.03, 0.14), T if burnt else M["chrome"].name)
    wheels = [("WheelFL", (-0.8, 0.38, 1.32)), ("WheelFR", (0.8, 0.38, 1.32)),
              ("WheelRL", (-0.8, 0.38, -1.32)), ("WheelRR", (0.8, 0.38, -1.32))]
    arches(mb, M, [w[1] for w in wheels], 0.42, W)
    return mb, {"wheels": wheels, "diameter": 0.76, "width": 0.26}


def embers(mb, M, rng, centre, spread):
    """Glowing lumps where the fire burnt through: a few flattened blobs half sunk into the body
    round `centre` (game axes), `spread` m across in x and z."""
    for _ in range(7):
        c = (centre[0] + rng.uniform(-1, 1) * spread[0], centre[1] + rng.uniform(-0.05, 0.05),
             centre[2] + rng.uniform(-1, 1) * spread[1])
        r = rng.uniform(0.08, 0.18)
        al.ellipsoid(mb, c, (r * rng.uniform(1, 1.8), r * 0.45, r * rng.uniform(1, 1.8)), M["ember"].name, seg=8, rings=4)


def arches(mb, M, centres, r, half_w):
    """Dark wheel arches on the body's sides round each wheel."""
    seg = 10
    for c in centres:
        s = 1 if c[0] > 0 else -1
        x = s * (half_w + 0.004)
        outer, inner = [], []
        for k in range(seg + 1):
            a = math.pi * k / seg
            outer.append(mb.vert((x, c[1] + (r + 0.06) * math.sin(a), c[2] + (r + 0.06) * math.cos(a))))
            inner.append(mb.vert((x, c[1] + r * math.sin(a), c[2] + r * math.cos(a))))
        for k in range(seg):
            mb.face([outer[k], outer[k + 1], inner[k + 1], inner[k]], M["trim"].name, smooth=False, outward=(s, 0, 0))
        # The dark well behind the wheel.
        ci = mb.vert((x, c[1], c[2]))
        for k in range(seg):
            mb.face([inner[k], inner[k + 1], ci], M["under"].name, smooth=False, outward=(s, 0, 0))


def bus(M, burnt, rng):
    mb = al.MeshBuilder()
    P, G, T, S = M["paint"].name, M["glass"].name, M["trim"].name, M["stripe"].name
    W = 1.25
    body = [(-5.25, 1.2, 0.4, 3.0), (-5.2, 1.25, 0.35, 3.08), (5.15, 1.25, 0.35, 3.08), (5.25, 1.2, 0.4, 3.0)]
    stations = [(z, rounded_rect(w, y0, y1, 0.18, breaks=(1.35, 1.55, 1.7, 2.65))) for z, w, y0, y1 in body]

    def body_mat(i, k, mid):
        y = mid[1]
        if y < 0.36:
            return M["under"].name
        if abs(mid[0]) > 1.2 and 1.35 <= y <= 1.55:
            return S
        if abs(mid[0]) > 1.2 and 1.7 <= y <= 2.65 and i == 1:
            return G
        return P
    loft_profile(mb, stations, body_mat, cap_mats=(P, P))
    # Window pillars down the sides, the windscreen and the destination sign at the front, the
    # rear window at the back, doors on the right.
    for z in np.arange(-4.4, 4.6, 1.25):
        for s in (-1, 1):
            al.box(mb, (s * 1.255, 2.175, float(z)), (0.02, 0.96, 0.14), P)
    al.box(mb, (0, 1.95, 5.26), (2.2, 1.35, 0.02), G)
    al.box(mb, (0, 2.87, 5.26), (1.6, 0.26, 0.02), M["sign"].name)
    al.box(mb, (0, 2.3, -5.26), (1.9, 0.8, 0.02), G)
    for z in (3.9, -0.6):
        al.box(mb, (1.257, 1.35, z), (0.02, 2.0, 1.1), G)
        al.box(mb, (1.259, 1.35, z), (0.02, 2.0, 0.05), T)
    if not burnt:
        for s in (-1, 1):
            al.box(mb, (s * 0.9, 0.85, 5.26), (0.36, 0.2, 0.04), M["lamp"].name)
            al.box(mb, (s * 0.95, 0.9, -5.26), (0.3, 0.3, 0.04), M["tail"].name)
            al.box(mb, (s * 1.33, 2.4, 4.9), (0.12, 0.25, 0.08), T)  # mirrors
        al.box(mb, (0, 0.55, 5.28), (2.4, 0.3, 0.08), T)
        al.box(mb, (0, 0.55, -5.28), (2.4, 0.3, 0.08), T)
        al.box(mb, (0, 3.15, -1.5), (1.6, 0.18, 2.2), T)  # roof air conditioning
    else:
        al.box(mb, (0, 3.09, 1.5), (1.6, 0.03, 3.0), M["under"].name)  # burnt-through roof
        embers(mb, M, rng, (0.0, 3.0, 1.5), (0.7, 1.3))
    wheels = [("WheelFL", (-1.07, 0.5, 3.6)), ("WheelFR", (1.07, 0.5, 3.6)),
              ("WheelRL", (-1.07, 0.5, -3.4)), ("WheelRR", (1.07, 0.5, -3.4))]
    arches(mb, M, [w[1] for w in wheels], 0.55, W)
    return mb, {"wheels": wheels, "diameter": 1.0, "width": 0.35}


def van(M, burnt, rng):
    mb = al.MeshBuilder()
    P, G, T, S = M["paint"].name, M["glass"].name, M["trim"].name, M["stripe"].name
    W = 1.0
    profile = [(-2.5, 0.96, 0.4, 2.2), (-2.46, 1.0, 0.32, 2.28), (1.25, 1.0, 0.32, 2.28), (1.9, 1.0, 0.32, 1.42),
               (2.42, 0.98, 0.34, 1.2), (2.5, 0.94, 0.4, 1.0)]
    stations = [(z, rounded_rect(w, y0, y1, 0.14, breaks=(1.05, 1.35, 1.45, 1.95))) for z, w, y0, y1 in profile]

    def body_mat(i, k, mid):
        y = mid[1]
        if y < 0.33:
            return M["under"].name
        if abs(mid[0]) > 0.95 and 1.05 <= y <= 1.35 and i <= 1:
            return S
        if i == 2 and y > 1.45:
            return G  # windscreen
        if i == 2 and abs(mid[0]) > 0.95 and 1.45 <= y <= 1.95:
            return G  # cab side windows
        return P
    loft_profile(mb, stations, body_mat)
    al.box(mb, (0, 1.3, -2.51), (0.02, 1.7, 0.02), T)  # rear doors' split
    for s in (-1, 1):
        al.box(mb, (s * 1.005, 1.3, 1.2), (0.02, 1.5, 0.02), T)  # cab door line
    if not burnt:
        for s in (-1, 1):
            al.box(mb, (s * 0.7, 0.88, 2.5), (0.36, 0.16, 0.06), M["lamp"].name)
            al.box(mb, (s * 0.88, 1.0, -2.52), (0.16, 0.4, 0.04), M["tail"].name)
            al.box(mb, (s * 1.06, 1.75, 1.3), (0.1, 0.22, 0.12), T)  # mirrors, on the doors' front edges
            al.box(mb, (s * 1.02, 1.7, 1.3), (0.06, 0.04, 0.04), T)
        al.box(mb, (0, 0.7, 2.49), (0.9, 0.22, 0.04), M["grille"].name)
        al.box(mb, (0, 0.45, 2.52), (1.96, 0.16, 0.08), T)
        al.box(mb, (0, 0.45, -2.52), (1.96, 0.16, 0.08), T)
    else:
        al.box(mb, (0, 2.29, -0.4), (1.6, 0.02, 2.8), M["under"].name)
        embers(mb, M, rng, (0.0, 1.2, 1.7), (0.7, 0.5))
    wheels = [("WheelFL", (-0.86, 0.4, 1.7)), ("WheelFR", (0.86, 0.4, 1.7)),
              ("WheelRL", (-0.86, 0.4, -1.6)), ("WheelRR", (0.86, 0.4, -1.6))]
    arches(mb, M, [w[1] for w in wheels], 0.44, W)
    return mb, {"wheels": wheels, "diameter": 0.8, "width": 0.28}


def helicopter(M, burnt, rng):
    mb = al.MeshBuilder()
    P, G, T = M["paint"].name, M["glass"].name, M["trim"].name
    S = M["stripe"].name
    # Pod: elliptical sections from the nose back to where the tail boom starts.
    pod = [(3.55, 0.15, 0.2, 1.25), (3.4, 0.5, 0.55, 1.3), (3.0, 0.8, 0.78, 1.4), (2.2, 1.0, 0.95, 1.5),
           (1.0, 1.0, 1.0, 1.55), (-0.4, 0.95, 0.95, 1.6), (-1.2, 0.7, 0.7, 1.75), (-1.7, 0.35, 0.35, 1.9)]
    seg = 16

    def ell(rx, ry, yc):
        return [(rx * math.sin(TAU * k / seg), yc - ry * math.cos(TAU * k / seg)) for k in range(seg)]

    def pod_mat(i, k, mid):
        # The cockpit glazing wraps the front half above the floor line.
        if i <= 2 and mid[1] > 1.05:
            return G
        if i == 3 and mid[1] > 1.5:
            return G
        if abs(mid[1] - 1.2) < 0.12 and i >= 3:
            return S
        return P
    loft_profile(mb, [(z, ell(rx, ry, yc)) for z, rx, ry, yc in pod], pod_mat)
    boom = [(-1.6, 0.28, 0.28, 1.85), (-5.3, 0.13, 0.16, 2.05)]
    loft_profile(mb, [(z, ell(rx, ry, yc)) for z, rx, ry, yc in boom], lambda i, k, m: P)
    al.box(mb, (0, 2.45, -5.35), (0.08, 1.1, 0.55), P, rot=Matrix.Rotation(math.radians(-18), 3, "X"))  # fin
    al.box(mb, (0, 2.0, -4.7), (1.2, 0.05, 0.35), P)  # tail plane
    al.box(mb, (0, 2.62, 0.5), (0.5, 0.3, 1.4), P)  # engine cowling
    al.box(mb, (0, 2.85, 0.6), (0.16, 0.3, 0.16), T)  # mast
    for s in (-1, 1):  # skids and struts
        al.loft(mb, [((s * 0.95, 0.07, -1.4), 0.05, 0.05), ((s * 0.95, 0.07, 2.2), 0.05, 0.05), ((s * 0.95, 0.25, 2.6), 0.05, 0.05)],
                T, seg=8)
        for z in (1.4, -0.6):
            al.box(mb, (s * 0.8, 0.35, z), (0.07, 0.6, 0.07), T, rot=Matrix.Rotation(math.radians(-s * 20), 3, "Z"))
    if not burnt:
        al.box(mb, (0, 0.63, 3.1), (0.2, 0.08, 0.06), M["lamp"].name)
        al.box(mb, (0, 2.45, -5.66), (0.06, 0.08, 0.06), M["tail"].name)
    else:
        embers(mb, M, rng, (0.0, 2.1, 1.8), (0.6, 1.0))
    return mb, {"rotor": (0, 3.0, 0.6), "tail_rotor": (0.12, 2.5, -5.6)}


def rotor_mesh(M, radius, blades, chord, burnt, axis="Y"):
    """A rotor hub with its blades, turning about `axis` at its own origin (a MeshBuilder)."""
    mb = al.MeshBuilder()
    T = M["trim"].name
    al.box(mb, (0, 0, 0), (0.25, 0.12, 0.25) if axis == "Y" else (0.1, 0.16, 0.16), T)
    for b in range(blades):
        a = TAU * b / blades + 0.4
        length = radius if not burnt else radius * (0.25 + 0.15 * b)
        droop = 0.0 if not burnt else -0.25
        if axis == "Y":
            rot = Matrix.Rotation(a, 3, "Y") @ Matrix.Rotation(droop, 3, "Z")
            al.box(mb, rot @ Vector((length / 2, 0, 0)), (length, 0.04, chord), T, rot=rot)
        else:
            rot = Matrix.Rotation(a, 3, "X")
            al.box(mb, rot @ Vector((0, length / 2, 0)), (0.03, length, chord), T, rot=rot)
    return mb


KINDS = {
    "car": (car, (0.62, 0.04, 0.03), None),
    "bus": (bus, (0.85, 0.52, 0.02), (0.7, 0.08, 0.04)),
    "van": (van, (0.8, 0.81, 0.82), (0.02, 0.32, 0.2)),
    "helicopter": (helicopter, (0.03, 0.12, 0.35), (0.9, 0.9, 0.9)),
}
HELI_STRETCH = 1.15
WHEEL_DIAMETER = {"car": 0.76, "bus": 1.0, "van": 0.8}  # m, as the vehicle builders above give them
ATLAS_MATERIAL = "Body"  # the one material of every vehicle and wreck
# px per UV unit of the atlases (less where they would not fit in 1024 px): the vehicles' own textures
# are made at 256; the wrecks' soot is noise, which PNG hardly shrinks, and at 256 it would take a bus
# wreck to 3 MB; at 128 a texel is still 8 mm of a car's paint.
TEXELS_PER_UV = {False: 256, True: 128}
SIZES = {"car": (1.9, 1.55, 4.2), "bus": (2.5, 3.1, 10.5), "van": (2.0, 2.3, 5.0), "helicopter": (2.2, 3.0, 11.0)}


def crumple(obj, rng, amount, dent_centre, dent_radius, dent_depth):
    """Dents a wreck's body: a random jitter of its corners and one deep dent (Blender axes)."""
    c = al.to_blender(dent_centre)
    for v in obj.data.vertices:
        d = (v.co - c).length
        v.co += Vector((rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1))) * amount
        if d < dent_radius:
            v.co.z -= dent_depth * (1 - d / dent_radius) ** 2


def build(kind, burnt, out, preview_dir):
    al.reset_scene()
    fn, paint, stripe = KINDS[kind]
    M = materials(paint, burnt, stripe)
    rng = random.Random(sorted(KINDS).index(kind) * 2 + int(burnt))  # the same dents every run
    mb, parts = fn(M, burnt, rng)
    # The moving parts are built first so that all of them share the body's atlas: one material a file.
    wheel_mb = wheel_mesh(parts["diameter"], parts["width"], M, burnt) if "wheels" in parts else None
    rotor_mbs = (rotor_mesh(M, 5.0, 4, 0.32, burnt), rotor_mesh(M, 0.7, 2, 0.14, burnt, axis="X")) if "rotor" in parts else ()
    looks = al.bake_atlas([b for b in (mb, wheel_mb, *rotor_mbs) if b is not None], M, ATLAS_MATERIAL,
                          texels_per_uv=TEXELS_PER_UV[burnt])
    name = kind.capitalize() + ("Wreck" if burnt else "")
    root = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(root)
    body = mb.build("Body", looks)
    body.parent = root
    objs = [root, body]
    if kind == "helicopter":  # drawn 15 % short; stretched to the prefab's 11 m nose to tail
        for v in body.data.vertices:
            v.co.y *= HELI_STRETCH
        parts = {k: (p[0], p[1], p[2] * HELI_STRETCH) for k, p in parts.items()}
    if burnt:
        w, h, l = SIZES[kind]
        crumple(body, rng, 0.015, (0.3, h, l * 0.2), max(w, 1.5) * 0.7, 0.18)
        # Sagged on its rims, a little down at one corner.
        root.rotation_euler = Matrix.Rotation(math.radians(1.5), 3, "X").to_euler()
    if "wheels" in parts:
        wm = wheel_mb.build("Wheel", looks)
        bpy.data.objects.remove(wm)  # keep its mesh data; every wheel node shares it
        data = bpy.data.meshes["Wheel"]
        sag = 0.12 if burnt else 0.0
        for wname, c in parts["wheels"]:
            o = bpy.data.objects.new(wname, data)
            bpy.context.scene.collection.objects.link(o)
            o.parent = root
            o.location = al.to_blender((c[0], c[1] - sag, c[2]))
            if c[0] < 0:  # the outer face looks outwards on the left too
                o.rotation_euler = (0, 0, math.pi)
            objs.append(o)
        if burnt:
            body.location = al.to_blender((0, -sag, 0))
    if "rotor" in parts:
        r = rotor_mbs[0].build("RotorMesh", looks)
        bpy.data.objects.remove(r)
        o = bpy.data.objects.new("Rotor", bpy.data.meshes["RotorMesh"])
        bpy.context.scene.collection.objects.link(o)
        o.parent = root
        o.location = al.to_blender(parts["rotor"])
        objs.append(o)
        t = rotor_mbs[1].build("TailRotorMesh", looks)
        bpy.data.objects.remove(t)
        o = bpy.data.objects.new("TailRotor", bpy.data.meshes["TailRotorMesh"])
        bpy.context.scene.collection.objects.link(o)
        o.parent = root
        o.location = al.to_blender(parts["tail_rotor"])
        objs.append(o)
    path = os.path.abspath(os.path.join(out, kind + ("_wreck" if burnt else "") + ".glb"))
    al.export_glb(path, objs)
    check(path, kind, burnt)
    if preview_dir:
        w, h, l = SIZES[kind]
        al.preview_setup((0, h * 0.4, 0), max(l, 5) * 1.5, 0.0, size=(560, 360), yaw_deg=40, pitch_deg=18)
        ground = bpy.data.objects.new("Ground", bpy.data.meshes.new("Ground"))
        ground.data.from_pydata([(-30, -30, 0), (30, -30, 0), (30, 30, 0), (-30, 30, 0)], [], [(0, 1, 2, 3)])
        ground.data.materials.append(al.material("GroundGrey", (0.3, 0.31, 0.33), 0, 0.9))
        bpy.context.scene.collection.objects.link(ground)
        al.render(os.path.join(preview_dir, os.path.basename(path).replace(".glb", ".png")))


def check(path, kind, burnt):
    doc, _ = al.read_glb(path)
    size = os.path.getsize(path)
    if size > 1024 * 1024:
        al.fail("%s: %d bytes, more than 1 MB" % (path, size))
    used = {p.get("material") for m in doc["meshes"] for p in m["primitives"]}
    if [m.get("name") for m in doc.get("materials", [])] != [ATLAS_MATERIAL] or used != {0}:
        al.fail("%s: materials %s, want only %s" % (path, [m.get("name") for m in doc.get("materials", [])], ATLAS_MATERIAL))
    names = [n.get("name") for n in doc["nodes"]]
    want = ["Rotor", "TailRotor"] if kind == "helicopter" else ["WheelFL", "WheelFR", "WheelRL", "WheelRR"]
    for w in want:
        if w not in names:
            al.fail("%s: no node %s" % (path, w))
    # Moving parts sit on their axles: front wheels ahead (+Z), left wheels at +X in the file (glTF's
    # right-handed axes; the game's left), tyres touching the ground; the rotor above the cabin.
    nodes = {n.get("name"): n for n in doc["nodes"]}
    for w in want:
        t = nodes[w].get("translation", [0, 0, 0])
        if w.startswith("Wheel"):
            front, left = w[5] == "F", w[6] == "L"
            if (t[2] > 0) != front or (t[0] > 0) != left:
                al.fail("%s: %s at %s is on the wrong corner" % (path, w, t))
            d = WHEEL_DIAMETER[kind]
            if not burnt and abs(t[1] - d / 2) > 0.01:
                al.fail("%s: %s's axle at %.3f m, want %.3f (on the ground)" % (path, w, t[1], d / 2))
        elif w == "Rotor" and t[1] < 2.5:
            al.fail("%s: rotor at %.2f m" % (path, t[1]))
    # Extent of the body mesh in the file, about the root (the wrecks sag and tilt a little).
    body = [n for n in doc["nodes"] if n.get("name") == "Body"][0]
    acc_lo, acc_hi = al.position_bounds({"meshes": [doc["meshes"][body["mesh"]]], "accessors": doc["accessors"]})
    w, h, l = SIZES[kind]
    got = (acc_hi[0] - acc_lo[0], acc_hi[1], acc_hi[2] - acc_lo[2])
    tol = 0.12 * (1 if not burnt else 2)
    if kind != "helicopter" and (abs(got[0] - w) > tol + 0.3 or abs(got[2] - l) > tol + 0.05):  # mirrors stick out
        al.fail("%s: body %.2f x %.2f m, want %.2f x %.2f" % (path, got[0], got[2], w, l))
    if abs(got[1] - h) > 0.35:
        al.fail("%s: body %.2f m tall, want %.2f" % (path, got[1], h))
    if acc_lo[1] < -0.3:
        al.fail("%s: body reaches %.2f m below the ground" % (path, acc_lo[1]))
    print("checked %s: %d bytes, body %.2f x %.2f x %.2f m" % (path, size, got[0], got[1], got[2]))


def main():
    ap = argparse.ArgumentParser(prog="make_vehicle_glb.py", description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "models", "vehicles"))
    ap.add_argument("--only", action="append", choices=sorted(KINDS))
    ap.add_argument("--preview", help="directory for preview renders")
    args = ap.parse_args(al.script_args())
    for kind in args.only or list(KINDS):
        for burnt in (False, True):
            build(kind, burnt, args.out, args.preview)


if __name__ == "__main__":
    main()
