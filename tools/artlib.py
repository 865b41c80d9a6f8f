"""Helpers shared by the Blender content scripts (tools/make_character_glb.py,
tools/make_vehicle_glb.py, tools/make_city_art.py): mesh building in the game's axes, procedural
textures, PBR materials, glTF export and a reader that checks what was written.

Geometry is given in the game's axes (+X right, +Y up, +Z forward, metres) and turned into
Blender's (+Z up, the model facing -Y) on the way in, so that the exported glTF file has +Y up and
faces +Z. glTF is right-handed: a figure's left side ends up at +X in the file, as for any glTF
asset; the game's left-handed world takes x -> -x when it loads one.

Runs inside Blender only (bpy, mathutils; numpy comes with Debian's python3-numpy, which Blender's
glTF exporter needs too).
"""

import json
import math
import os
import struct
import sys

import bpy
import bmesh
import numpy as np
from mathutils import Matrix, Vector

# Game axes -> Blender axes: x_b = -x_g, y_b = -z_g, z_b = y_g (a reflection: the game's world is
# left-handed, Blender's right-handed). Rotations go across as C R C^T.
C3 = Matrix(((-1, 0, 0), (0, 0, -1), (0, 1, 0)))


def to_blender(p):
    return Vector((-p[0], -p[2], p[1]))


def script_args():
    """The arguments after Blender's own `--`."""
    return sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)
    for coll in (bpy.data.meshes, bpy.data.materials, bpy.data.images, bpy.data.actions, bpy.data.armatures):
        for block in list(coll):
            coll.remove(block)


# ---- Mesh building ---------------------------------------------------------------------------------

class MeshBuilder:
    """Collects vertices (game axes), faces, UVs, material slots and per-vertex bone weights; becomes
    one Blender mesh object. Faces are wound counter-clockwise seen from outside in Blender's axes."""

    def __init__(self):
        self.verts = []
        self.faces = []      # (vertex indices, material index, uvs per corner)
        self.weights = []    # per vertex: {bone: weight}
        self.materials = []  # material names in slot order
        self.smooth = []     # per face

    def material(self, name):
        if name not in self.materials:
            self.materials.append(name)
        return self.materials.index(name)

    def vert(self, p, weights=None):
        self.verts.append(to_blender(p))
        self.weights.append(dict(weights or {}))
        return len(self.verts) - 1

    def face(self, idx, mat, uvs=None, smooth=True, flip=False, outward=None):
        """`outward` (a game-space direction) winds the face so that its normal points along it."""
        idx = list(idx)
        uvs = list(uvs) if uvs else [(0, 0)] * len(idx)
        if outward is not None:
            v0, v1, v2 = (self.verts[i] for i in idx[:3])
            flip = (v1 - v0).cross(v2 - v0).dot(to_blender(outward)) < 0
        if flip:
            idx.reverse()
            uvs.reverse()
        self.faces.append((idx, self.material(mat), uvs))
        self.smooth.append(smooth)

    def build(self, name, material_lookup):
        me = bpy.data.meshes.new(name)
        me.from_pydata([tuple(v) for v in self.verts], [], [f[0] for f in self.faces])
        me.validate(clean_customdata=False)
        for m in self.materials:
            me.materials.append(material_lookup[m])
        uv = me.uv_layers.new(name="UVMap")
        for poly, (idx, mat, uvs), sm in zip(me.polygons, self.faces, self.smooth):
            poly.material_index = mat
            poly.use_smooth = sm
            for li, corner_uv in zip(poly.loop_indices, uvs):
                uv.data[li].uv = corner_uv
        me.update()
        obj = bpy.data.objects.new(name, me)
        bpy.context.scene.collection.objects.link(obj)
        return obj


def _frame_for(direction):
    """Two unit vectors perpendicular to `direction` (game axes): `side` ~ +X, `up2` ~ +Z."""
    d = Vector(direction).normalized()
    ref = Vector((1, 0, 0)) if abs(d.x) < 0.9 else Vector((0, 0, 1))
    a = (ref - d * ref.dot(d)).normalized()
    b = d.cross(a).normalized()
    if b.z < 0 and abs(d.y) > 0.5:
        b = -b
    return a, b


def loft(mb, rings, mat, seg=16, weights=None, cap_start=True, cap_end=True, uv_scale=2.0,
         mats=None, face_mat=None):
    """A tube through `rings`: each (centre, rx, rz) with centre a game-space point; the cross
    section is an ellipse perpendicular to the path, rx along the side axis and rz along the other.
    `weights(i, centre)` gives a ring's bone weights; `mats(i)` a material per segment between
    ring i and i+1 (default `mat`); `face_mat(i, k)` one per face (k round the ring, a quarter of
    the way round is the front of a path along +Y), or None for the segment's. UVs: u around, v = metres along the path x uv_scale."""
    centres = [Vector(r[0]) for r in rings]
    n = len(rings)
    dist = [0.0]
    for i in range(1, n):
        dist.append(dist[-1] + (centres[i] - centres[i - 1]).length)
    idx = []
    for i, (_, rx, rz) in enumerate(rings):
        c = centres[i]
        d = centres[min(i + 1, n - 1)] - centres[max(i - 1, 0)]
        a, b = _frame_for(d)
        w = weights(i, c) if weights else None
        row = []
        for k in range(seg):
            t = 2 * math.pi * k / seg
            p = c + a * (rx * math.cos(t)) + b * (rz * math.sin(t))
            row.append(mb.vert(p, w))
        idx.append(row)
    # Direction sense: faces must point outwards; test with the first segment.
    flip = _needs_flip(mb, idx, centres)
    for i in range(n - 1):
        m_seg = mats(i) if mats else mat
        for k in range(seg):
            k2 = (k + 1) % seg
            m = (face_mat(i, k) if face_mat else None) or m_seg
            quad = [idx[i][k], idx[i][k2], idx[i + 1][k2], idx[i + 1][k]]
            uvs = [(k / seg, dist[i] * uv_scale), ((k + 1) / seg, dist[i] * uv_scale),
                   ((k + 1) / seg, dist[i + 1] * uv_scale), (k / seg, dist[i + 1] * uv_scale)]
            mb.face(quad, m, uvs, flip=flip)
    for end, do in ((0, cap_start), (n - 1, cap_end)):
        if not do:
            continue
        c = centres[end]
        w = weights(end, c) if weights else None
        ci = mb.vert(c, w)
        m = (mats(max(0, end - 1)) if mats else mat)
        for k in range(seg):
            k2 = (k + 1) % seg
            tri = [idx[end][k], idx[end][k2], ci] if end == n - 1 else [idx[end][k2], idx[end][k], ci]
            mb.face(tri, m, [(0.5, 0.5)] * 3, flip=flip)


def _needs_flip(mb, idx, centres):
    if len(idx) < 2:
        return False
    v0, v1, v2 = mb.verts[idx[0][0]], mb.verts[idx[0][1]], mb.verts[idx[1][1]]
    normal = (v1 - v0).cross(v2 - v0)
    outward = v0 - to_blender(centres[0])
    return normal.dot(outward) < 0


def ellipsoid(mb, centre, radii, mat, weights=None, seg=16, rings=10, rot=None, uv_rect=(0, 0, 1, 1),
              cut_below=None):
    """An ellipsoid (game axes). `rot` turns it (a mathutils Matrix 3x3 in game axes). A planar UV
    projection onto the XY face fills `uv_rect`. `cut_below` (a local y in -1..1) leaves out the
    part below it (a cap, a dome)."""
    c = Vector(centre)
    rows = []
    lat0 = -math.pi / 2 if cut_below is None else math.asin(max(-1, min(1, cut_below)))
    for j in range(rings + 1):
        lat = lat0 + (math.pi / 2 - lat0) * j / rings
        row = []
        for k in range(seg):
            lon = 2 * math.pi * k / seg
            local = Vector((math.cos(lat) * math.sin(lon) * radii[0], math.sin(lat) * radii[1],
                            math.cos(lat) * math.cos(lon) * radii[2]))
            if rot:
                local = rot @ local
            p = c + local
            u = uv_rect[0] + (local.x / (2 * radii[0]) + 0.5) * (uv_rect[2] - uv_rect[0])
            v = uv_rect[1] + (local.y / (2 * radii[1]) + 0.5) * (uv_rect[3] - uv_rect[1])
            row.append((mb.vert(p, weights), (u, v)))
        rows.append(row)
    for j in range(rings):
        for k in range(seg):
            k2 = (k + 1) % seg
            a, b, cc, d = rows[j][k], rows[j][k2], rows[j + 1][k2], rows[j + 1][k]
            if j == 0 and cut_below is None:
                mb.face([a[0], cc[0], d[0]], mat, [a[1], cc[1], d[1]], flip=True)
            elif j == rings - 1:
                mb.face([a[0], b[0], d[0]], mat, [a[1], b[1], d[1]], flip=True)
            else:
                mb.face([a[0], b[0], cc[0], d[0]], mat, [a[1], b[1], cc[1], d[1]], flip=True)
    if cut_below is not None:  # close the cut with a flat disc
        ci = mb.vert(c + (rot @ Vector((0, cut_below * radii[1], 0)) if rot else Vector((0, cut_below * radii[1], 0))), weights)
        for k in range(seg):
            k2 = (k + 1) % seg
            mb.face([rows[0][k][0], rows[0][k2][0], ci], mat, [(0.5, 0.5)] * 3)


def box(mb, centre, size, mat, weights=None, rot=None, uv_scale=1.0, smooth=False):
    """A box (game axes) with per-face planar UVs in metres x uv_scale."""
    c = Vector(centre)
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    corners = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                local = Vector((sx * hx, sy * hy, sz * hz))
                corners.append(c + (rot @ local if rot else local))
    ids = [mb.vert(p, weights) for p in corners]
    # index = (sx>0)*4 + (sy>0)*2 + (sz>0)
    quads = [((0, 1, 3, 2), (size[2], size[1])), ((4, 6, 7, 5), (size[2], size[1])),  # -x, +x
             ((0, 4, 5, 1), (size[0], size[2])), ((2, 3, 7, 6), (size[0], size[2])),  # -y, +y
             ((0, 2, 6, 4), (size[0], size[1])), ((1, 5, 7, 3), (size[0], size[1]))]  # -z, +z
    for q, (w, h) in quads:
        w *= uv_scale
        h *= uv_scale
        mb.face([ids[i] for i in q], mat, [(0, 0), (w, 0), (w, h), (0, h)], smooth=smooth, flip=True)


# ---- Textures ----------------------------------------------------------------------------------------

def grid(size):
    """Pixel centre coordinates u, v in 0..1 (v up), arrays of shape (size, size)."""
    t = (np.arange(size) + 0.5) / size
    return np.meshgrid(t, t)


def inside_polygon(u, v, poly):
    """Even-odd test of every pixel against a polygon [(u, v), ...] in 0..1."""
    inside = np.zeros(u.shape, dtype=bool)
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        crosses = ((y1 > v) != (y2 > v))
        with np.errstate(divide="ignore", invalid="ignore"):
            xint = x1 + (v - y1) * (x2 - x1) / (y2 - y1 + 1e-12)
        inside ^= crosses & (u < xint)
    return inside


def value_noise(size, cells, seed, octaves=4):
    """Tileable fractal value noise in 0..1, shape (size, size)."""
    rng = np.random.default_rng(seed)
    out = np.zeros((size, size))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        n = cells * (2 ** o)
        lattice = rng.random((n, n))
        t = np.arange(size) * n / size
        i0 = np.floor(t).astype(int) % n
        i1 = (i0 + 1) % n
        f = t - np.floor(t)
        f = f * f * (3 - 2 * f)
        rows = lattice[i0][:, i0] * (1 - f)[None, :] + lattice[i0][:, i1] * f[None, :]
        rows2 = lattice[i1][:, i0] * (1 - f)[None, :] + lattice[i1][:, i1] * f[None, :]
        out += amp * (rows * (1 - f)[:, None] + rows2 * f[:, None])
        total += amp
        amp *= 0.5
    return out / total


def normal_from_height(h, strength):
    """A tangent-space normal map (0..1 RGB) from a tileable height field."""
    dx = (np.roll(h, -1, axis=1) - np.roll(h, 1, axis=1)) * strength
    dy = (np.roll(h, -1, axis=0) - np.roll(h, 1, axis=0)) * strength
    n = np.stack([-dx, -dy, np.ones_like(h)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    return n * 0.5 + 0.5


def make_image(name, rgb, alpha=None, colour=True):
    """A packed PNG image from an (h, w, 3) array in 0..1, row 0 at the bottom (Blender's order)."""
    h, w = rgb.shape[:2]
    img = bpy.data.images.new(name, w, h, alpha=alpha is not None)
    # Before the pixels go in: a byte image stores float pixels through its colour space, so a
    # normal map set while still sRGB would come out bent. Colour images take linear values.
    if not colour:
        img.colorspace_settings.name = "Non-Color"
    a = alpha if alpha is not None else np.ones((h, w))
    px = np.concatenate([np.clip(rgb, 0, 1), np.clip(a, 0, 1)[..., None]], axis=-1).astype(np.float32)
    img.pixels.foreach_set(px.ravel())
    img.file_format = "PNG"
    img.pack()
    return img


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.filepath_raw = path
    img.file_format = "PNG"
    img.save()


# ---- Materials ---------------------------------------------------------------------------------------

def material(name, base, metallic=0.0, roughness=0.6, base_tex=None, normal_tex=None, normal_strength=1.0,
             emissive=None, emissive_tex=None, double_sided=False, orm_tex=None):
    """A glTF metallic-roughness material through the Principled BSDF, so that the exporter writes
    base colour, metallic, roughness, normal and emissive as they are given here."""
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    m.use_backface_culling = not double_sided
    nt = m.node_tree
    bsdf = nt.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*base, 1.0)
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    if base_tex is not None:
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = base_tex
        nt.links.new(t.outputs["Color"], bsdf.inputs["Base Color"])
    if orm_tex is not None:  # occlusion (R), roughness (G), metallic (B) in one image, as glTF keeps them
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = orm_tex
        sep = nt.nodes.new("ShaderNodeSeparateColor")
        nt.links.new(t.outputs["Color"], sep.inputs["Color"])
        nt.links.new(sep.outputs["Green"], bsdf.inputs["Roughness"])
        nt.links.new(sep.outputs["Blue"], bsdf.inputs["Metallic"])
    if normal_tex is not None:
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = normal_tex
        nm = nt.nodes.new("ShaderNodeNormalMap")
        nm.inputs["Strength"].default_value = normal_strength
        nt.links.new(t.outputs["Color"], nm.inputs["Color"])
        nt.links.new(nm.outputs["Normal"], bsdf.inputs["Normal"])
    if emissive_tex is not None:
        t = nt.nodes.new("ShaderNodeTexImage")
        t.image = emissive_tex
        nt.links.new(t.outputs["Color"], bsdf.inputs["Emission"])
        bsdf.inputs["Emission Strength"].default_value = 1.0
    elif emissive is not None:
        bsdf.inputs["Emission"].default_value = (*emissive, 1.0)
        bsdf.inputs["Emission Strength"].default_value = 1.0
    return m


# ---- One material per model: the looks baked into atlases --------------------------------------------

ATLAS_MAX = 1024         # px: the largest atlas side
TEXELS_PER_UV = 512      # px per unit of UV: the density the figures' own textures were made at (the default)
FLAT_TILE = 16           # px: the tile of a material without textures; its UVs all go to the centre
GUTTER = 4               # px round a textured tile, carrying on its texture, so filtering never reaches a neighbour


def _srgb(c):
    """A linear colour factor as a colour image's pixel holds it: the images store what is shown (sRGB)."""
    c = np.clip(c, 0, 1)
    return np.where(c <= 0.0031308, c * 12.92, 1.055 * np.power(c, 1 / 2.4) - 0.055)


def _look(mat):
    """What a material made by artlib.material draws: its colours (linear factors), numbers and images
    (float arrays of the pixels as stored, row 0 at v = 0), read back from its Principled BSDF."""
    nt = mat.node_tree
    bsdf = nt.nodes["Principled BSDF"]

    def linked(socket):
        if not socket.is_linked:
            return None
        node = socket.links[0].from_node
        if node.type == "NORMAL_MAP":
            return linked(node.inputs["Color"]), node.inputs["Strength"].default_value
        return node.image

    def pixels(img):
        w, h = img.size
        return np.array(img.pixels[:], dtype=np.float32).reshape(h, w, 4)[..., :3]

    look = {"base": np.array(bsdf.inputs["Base Color"].default_value[:3]), "metallic": bsdf.inputs["Metallic"].default_value,
            "roughness": bsdf.inputs["Roughness"].default_value, "base_tex": None, "normal_tex": None, "normal_strength": 1.0,
            "emission": np.zeros(3), "emission_tex": None, "double_sided": not mat.use_backface_culling}
    img = linked(bsdf.inputs["Base Color"])
    if img is not None:
        look["base_tex"] = pixels(img)
    nrm = linked(bsdf.inputs["Normal"])
    if nrm is not None:
        look["normal_tex"], look["normal_strength"] = pixels(nrm[0]), nrm[1]
    img = linked(bsdf.inputs["Emission"])
    strength = bsdf.inputs["Emission Strength"].default_value
    if img is not None:
        look["emission_tex"] = pixels(img) * strength
    else:
        look["emission"] = np.array(bsdf.inputs["Emission"].default_value[:3]) * strength
    return look


def _sample(img, u, v):
    """Bilinear samples of a tiling image at UVs (arrays), wrapping round as a repeating texture does."""
    h, w = img.shape[:2]
    x = u * w - 0.5
    y = v * h - 0.5
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    fx, fy = (x - x0)[..., None], (y - y0)[..., None]
    x0, y0 = x0 % w, y0 % h
    x1, y1 = (x0 + 1) % w, (y0 + 1) % h
    top = img[y0, x0] * (1 - fx) + img[y0, x1] * fx
    bottom = img[y1, x0] * (1 - fx) + img[y1, x1] * fx
    return top * (1 - fy) + bottom * fy


def _pack(sizes, side):
    """Shelf packing of (w, h) tiles into a square of `side` px: the corner of each, or None if they do not fit."""
    order = sorted(range(len(sizes)), key=lambda i: -sizes[i][1])
    at = [None] * len(sizes)
    x = y = shelf = 0
    for i in order:
        w, h = sizes[i]
        if x + w > side:
            x, y, shelf = 0, y + shelf, 0
        if w > side or y + h > side:
            return None
        at[i] = (x, y)
        x += w
        shelf = max(shelf, h)
    return at


def bake_atlas(mbs, M, body_name, keep=(), texels_per_uv=TEXELS_PER_UV):
    """Draws a model with one material: every material of the MeshBuilder `mbs` (or of each in a list of
    them, which then share the atlas) but those named in `keep` becomes a tile of four atlases (base colour;
    occlusion-roughness-metallic; normal, its strength baked in; emission, when anything glows; the second
    and the last at half the side), and its faces' UVs move into that tile. A textured material's tile holds
    its texture repeated over the UVs its faces use, at `texels_per_uv` px per UV unit if the atlas has room
    (less if not). Returns the new materials by name."""
    mbs = mbs if isinstance(mbs, (list, tuple)) else [mbs]
    mats = {m.name: m for m in M.values()}
    names = []
    for mb in mbs:
        names += [n for n in mb.materials if n not in keep and n not in names]
    looks = {n: _look(mats[n]) for n in names}
    uvs_of = {n: [c for mb in mbs for idx, mi, uvs in mb.faces if mb.materials[mi] == n for c in uvs] for n in names}
    textured = {n for n in names if any(looks[n][k] is not None for k in ("base_tex", "normal_tex", "emission_tex"))}
    bounds = {}
    for n in textured:
        uv = np.array(uvs_of[n], dtype=np.float64)
        bounds[n] = (uv.min(axis=0), uv.max(axis=0))

    # The densest packing that fits: the textures' own density if it can, less if not.
    density, side, at = texels_per_uv, None, None
    while at is None:
        sizes = []
        for n in names:
            if n in textured:
                lo, hi = bounds[n]
                sizes.append(tuple(int(math.ceil(max(hi[k] - lo[k], 1e-3) * density)) + 2 * GUTTER for k in (0, 1)))
            else:
                sizes.append((FLAT_TILE, FLAT_TILE))
        for s in (256, 512, ATLAS_MAX):
            at = _pack(sizes, s)
            if at is not None:
                side = s
                break
        if at is None:
            density *= 0.9

    base = np.zeros((side, side, 3))
    orm = np.zeros((side, side, 3))
    normal = np.zeros((side, side, 3))
    normal[:] = (0.5, 0.5, 1.0)
    emit = np.zeros((side, side, 3))
    tile_of = {}
    for n, (x0, y0), (w, h) in zip(names, at, sizes):
        L = looks[n]
        tile = (slice(y0, y0 + h), slice(x0, x0 + w))
        # Without a metallic-roughness map the renderer lights the base colour in full; with one it keeps
        # 1 - metallic / 2 of it. The colour (as shown, sRGB) is raised to make up for that, and where it
        # cannot go that high (a bright gold) the metal is lowered instead: the colour is kept exactly, the
        # highlight gets weaker.
        def metal_for(col, m=L["metallic"]):
            return np.minimum(m, 2 * (1 - col.max(axis=-1, keepdims=True)))
        if n in textured:
            lo, hi = bounds[n]
            i, j = np.meshgrid(np.arange(w), np.arange(h))
            u = lo[0] + (i + 0.5 - GUTTER) / density
            v = lo[1] + (j + 0.5 - GUTTER) / density
            col = _sample(L["base_tex"], u, v) if L["base_tex"] is not None else np.broadcast_to(_srgb(L["base"]), (h, w, 3))
            m = metal_for(col)
            base[tile] = np.clip(col / (1 - 0.5 * m), 0, 1)
            if L["normal_tex"] is not None:
                t = _sample(L["normal_tex"], u, v) * 2 - 1
                t[..., :2] *= L["normal_strength"]
                t /= np.linalg.norm(t, axis=-1, keepdims=True) + 1e-9
                normal[tile] = t * 0.5 + 0.5
            emit[tile] = _sample(L["emission_tex"], u, v) if L["emission_tex"] is not None else _srgb(L["emission"])
            tile_of[n] = lambda uv, lo=lo, x0=x0, y0=y0: ((x0 + GUTTER + (uv[0] - lo[0]) * density) / side,
                                                           (y0 + GUTTER + (uv[1] - lo[1]) * density) / side)
        else:
            col = _srgb(L["base"])[None, None, :]
            m = metal_for(col)
            base[tile] = np.clip(col / (1 - 0.5 * m), 0, 1)
            emit[tile] = _srgb(L["emission"])
            centre = ((x0 + FLAT_TILE / 2) / side, (y0 + FLAT_TILE / 2) / side)
            tile_of[n] = lambda uv, c=centre: c
        orm[tile] = np.concatenate(np.broadcast_arrays(np.ones((h, w, 1)), np.full((h, w, 1), L["roughness"]), m), axis=-1)
        if L["double_sided"]:
            fail("%s: %s is double-sided; keep it out of the atlas" % (body_name, n))

    for mb in mbs:
        for f, (idx, mi, uvs) in enumerate(mb.faces):
            n = mb.materials[mi]
            if n in tile_of:
                mb.faces[f] = (idx, mi, [tile_of[n](uv) for uv in uvs])
        # One slot for the atlas, then the kept ones, in the order they came.
        slots = [body_name] + [n for n in mb.materials if n in keep]
        remap = [slots.index(n if n in keep else body_name) for n in mb.materials]
        mb.faces = [(idx, remap[mi], uvs) for idx, mi, uvs in mb.faces]
        mb.materials = slots
    # Metal, roughness and glow change only from part to part: half the atlas's side holds them (every tile
    # keeps whole texels of its own inside), a quarter of the memory.
    def half(img):
        return 0.25 * (img[0::2, 0::2] + img[1::2, 0::2] + img[0::2, 1::2] + img[1::2, 1::2])

    prefix = body_name
    body = material(body_name, (1, 1, 1), 1.0, 1.0,
                    base_tex=make_image(prefix + "BaseColour", base),
                    orm_tex=make_image(prefix + "ORM", half(orm), colour=False),
                    normal_tex=make_image(prefix + "Normal", normal, colour=False),
                    emissive_tex=make_image(prefix + "Emission", half(emit)) if emit.max() > 0 else None)
    print("%s: %d materials in a %d px atlas at %.0f px per UV unit; kept %s" % (body_name, len(names), side, density,
                                                                                 list(keep)))
    out = {body_name: body}
    out.update({n: mats[n] for n in keep})
    return out


# ---- Export and check -------------------------------------------------------------------------------

def export_glb(path, objects, animations=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.object.select_all(action="DESELECT")
    for o in objects:
        o.select_set(True)
    kwargs = dict(filepath=path, export_format="GLB", use_selection=True, export_yup=True,
                  export_apply=False, export_texcoords=True, export_normals=True, export_materials="EXPORT",
                  export_image_format="AUTO", export_cameras=False, export_lights=False,
                  export_animations=animations, export_skins=animations, export_morph=False)
    if animations:
        kwargs.update(export_frame_range=False, export_force_sampling=True, export_nla_strips=True,
                      export_def_bones=False, export_optimize_animation_size=True)
    bpy.ops.export_scene.gltf(**kwargs)
    return os.path.getsize(path)


def read_glb(path):
    """The JSON chunk and the binary chunk of a .glb file."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, length = struct.unpack_from("<III", data, 0)
    if magic != 0x46546C67 or version != 2 or length != len(data):
        raise ValueError(path + ": not a glTF 2.0 binary file")
    off, doc, binary = 12, None, b""
    while off < length:
        clen, ctype = struct.unpack_from("<II", data, off)
        chunk = data[off + 8: off + 8 + clen]
        if ctype == 0x4E4F534A:
            doc = json.loads(chunk)
        elif ctype == 0x004E4942:
            binary = chunk
        off += 8 + clen
    return doc, binary


def accessor_values(doc, binary, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    comps = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[acc["type"]]
    fmt = {5126: "f", 5125: "I", 5123: "H", 5121: "B"}[acc["componentType"]]
    size = struct.calcsize(fmt)
    stride = view.get("byteStride", comps * size)
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    out = []
    for i in range(acc["count"]):
        out.append(struct.unpack_from("<" + fmt * comps, binary, start + i * stride))
    return out


def position_bounds(doc):
    """Min and max of every POSITION accessor (the meshes' own coordinates)."""
    lo, hi = [1e9] * 3, [-1e9] * 3
    for mesh in doc.get("meshes", []):
        for prim in mesh["primitives"]:
            acc = doc["accessors"][prim["attributes"]["POSITION"]]
            lo = [min(a, b) for a, b in zip(lo, acc["min"])]
            hi = [max(a, b) for a, b in zip(hi, acc["max"])]
    return lo, hi


def fail(msg):
    print("ERROR: " + msg, file=sys.stderr)
    sys.exit(1)


# ---- Preview rendering ---------------------------------------------------------------------------------

def preview_setup(target, distance, height, size=(480, 640), yaw_deg=35, pitch_deg=10, lens=50):
    """A camera looking at `target` (game axes) from the front-left, a sun and a sky; Cycles on the
    CPU so that it renders without a display."""
    scene = bpy.context.scene
    scene.render.engine = "CYCLES"
    scene.cycles.device = "CPU"
    scene.cycles.samples = 24
    scene.cycles.use_denoising = False
    scene.render.resolution_x, scene.render.resolution_y = size
    scene.render.film_transparent = False
    world = bpy.data.worlds.new("Sky")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.55, 0.68, 0.85, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.9
    scene.world = world
    sun = bpy.data.objects.new("Sun", bpy.data.lights.new("Sun", "SUN"))
    sun.data.energy = 3.5
    sun.rotation_euler = (math.radians(50), 0, math.radians(-30))
    scene.collection.objects.link(sun)
    yaw, pitch = math.radians(yaw_deg), math.radians(pitch_deg)
    eye = Vector(target) + Vector((math.sin(yaw) * math.cos(pitch), math.sin(pitch), math.cos(yaw) * math.cos(pitch))) * distance
    eye.y += height
    cam = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
    cam.data.lens = lens
    cam.location = to_blender(eye)
    direction = to_blender(target) - cam.location
    cam.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
    scene.collection.objects.link(cam)
    scene.camera = cam
    return cam


def render(path):
    bpy.context.scene.render.filepath = path
    bpy.ops.render.render(write_still=True)


def contact_sheet(paths, out, columns=4):
    """Puts preview renders of one size side by side in one PNG, to look at them together."""
    imgs = [bpy.data.images.load(p) for p in paths]
    w, h = imgs[0].size
    rows = (len(imgs) + columns - 1) // columns
    sheet = np.zeros((rows * h, columns * w, 4), dtype=np.float32)
    for k, img in enumerate(imgs):
        px = np.empty(w * h * 4, dtype=np.float32)
        img.pixels.foreach_get(px)
        r, c = rows - 1 - k // columns, k % columns
        sheet[r * h:(r + 1) * h, c * w:(c + 1) * w] = px.reshape(h, w, 4)
    out_img = bpy.data.images.new("Sheet", columns * w, rows * h, alpha=True)
    out_img.pixels.foreach_set(sheet.ravel())
    save_png(out_img, out)


def _trs(node):
    """A node's local matrix (4x4 mathutils) from its TRS or matrix."""
    if "matrix" in node:
        m = node["matrix"]
        return Matrix([m[0:4], m[4:8], m[8:12], m[12:16]]).transposed()
    t = Vector(node.get("translation", [0, 0, 0]))
    x, y, z, w = node.get("rotation", [0, 0, 0, 1])
    from mathutils import Quaternion
    r = Quaternion((w, x, y, z)).to_matrix().to_4x4()
    s = node.get("scale", [1, 1, 1])
    sm = Matrix.Diagonal((s[0], s[1], s[2], 1))
    return Matrix.Translation(t) @ r @ sm


def global_matrices(doc):
    """Every node's rest matrix in the scene's space."""
    out = {}

    def walk(i, parent):
        m = parent @ _trs(doc["nodes"][i])
        out[i] = m
        for c in doc["nodes"][i].get("children", []):
            walk(c, m)
    for root in doc["scenes"][doc.get("scene", 0)]["nodes"]:
        walk(root, Matrix.Identity(4))
    return out


def check_bind_pose(path, doc, binary, tolerance=1e-3):
    """Each joint's rest matrix times its inverse bind matrix is the skinned mesh node's matrix: the
    file's skin draws the mesh as it was modelled when no clip plays."""
    g = global_matrices(doc)
    for skin in doc.get("skins", []):
        ibm = accessor_values(doc, binary, skin["inverseBindMatrices"])
        mesh_node = [i for i, n in enumerate(doc["nodes"]) if n.get("skin") is not None][0]
        want = g[mesh_node]
        for j, m in zip(skin["joints"], ibm):
            inv = Matrix([m[0:4], m[4:8], m[8:12], m[12:16]]).transposed()
            got = g[j] @ inv
            err = max(abs(got[r][c] - want[r][c]) for r in range(4) for c in range(4))
            if err > tolerance:
                fail("%s: joint %s does not match its inverse bind matrix (off by %.4f)" % (path, doc["nodes"][j]["name"], err))
