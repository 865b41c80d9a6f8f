"""Builds the city's surfaces and building parts:

assets/textures/ (tileable unless said otherwise; PNG: colour maps sRGB, normal and ORM maps linear)
  street_asphalt.png, street_asphalt_normal.png   bare asphalt, one tile = 4 x 4 m
  street_lanes.png                                a 14 m carriageway, 14 m of it along the street:
                                                  four 3.5 m lanes, edge lines, dashed lane lines
                                                  (3 m paint, 4 m gap), a double yellow centre line;
                                                  tiles along the street (v)
  street_crossing.png                             the same carriageway with a zebra crossing and stop
                                                  lines (one tile at a crossing, not repeated)
  pavement.png, pavement_normal.png               0.6 m paving slabs, one tile = 2.4 x 2.4 m
  facade_{glass,brick,concrete,render}.png, _normal.png, _orm.png
                                                  wall textures, one tile = 6 x 6 m: two bays of
                                                  3 m, two floors of 3 m, windows in each; ORM is
                                                  glTF's occlusion (R), roughness (G), metallic (B)
  shopfront.png, shopfront_orm.png                a street-level front, 8 x 4 m: two shop windows, a
                                                  door, a sign band; repeats along a street
  roof_gravel.png                                 flat roof, one tile = 4 x 4 m
  (the city's materials, assets/materials/, draw its boxes with these, repeated by their size)
assets/models/buildings/
  facade_{glass,brick,concrete,render}.glb        a 6 x 6 m wall module (origin at its bottom
                                                  centre, facing +Z) with that material
  shopfront.glb                                   an 8 x 4 m front with its awning over the windows
  roof_ac.glb, roof_tank.glb, roof_antenna.glb, roof_hut.glb
                                                  roof details standing on y = 0: an air
                                                  conditioning unit, a water tank on legs, an
                                                  aerial mast, the stair hut with its door

    blender -b -P tools/make_city_art.py -- [--textures assets/textures]
                                            [--buildings assets/models/buildings] [--preview DIR]
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402
from mathutils import Matrix, Vector  # noqa: E402

import artlib as al  # noqa: E402

TAU = 2 * math.pi


def tile_grid(size_px, metres_w, metres_h=None):
    """Pixel centres in metres (x across, y up), for a tile `metres_w` wide."""
    metres_h = metres_h or metres_w
    u, v = al.grid(size_px)
    return u * metres_w, v * metres_h


def rect(x, y, x0, y0, x1, y1):
    return (x >= x0) & (x < x1) & (y >= y0) & (y < y1)


# ---- Streets -----------------------------------------------------------------------------------------

def asphalt(size, metres, seed):
    x, y = tile_grid(size, metres)
    fine = al.value_noise(size, int(metres * 16), seed=seed, octaves=2)
    coarse = al.value_noise(size, 4, seed=seed + 1, octaves=3)
    speck = (al.value_noise(size, int(metres * 40), seed=seed + 2, octaves=1) > 0.78).astype(float)
    tone = 0.05 + 0.025 * coarse + 0.02 * fine + 0.03 * speck
    rgb = np.stack([tone, tone * 1.02, tone * 1.06], axis=-1)
    height = 0.6 * fine + 0.4 * speck
    return rgb, height


def street_textures(out):
    rgb, h = asphalt(512, 4.0, seed=1)
    al.save_png(al.make_image("Asphalt", rgb), os.path.join(out, "street_asphalt.png"))
    al.save_png(al.make_image("AsphaltNormal", al.normal_from_height(h, 1.2), colour=False),
                os.path.join(out, "street_asphalt_normal.png"))

    size = 1024
    x, y = tile_grid(size, 14.0)  # x across the carriageway, y along it
    base, _ = asphalt(size, 14.0, seed=4)
    wear = al.value_noise(size, 28, seed=7, octaves=3)
    white = np.array([0.75, 0.75, 0.72])
    yellow = np.array([0.8, 0.55, 0.06])

    def paint(img, mask, colour):
        worn = mask & (wear > 0.25)  # paint rubbed off in spots
        img[worn] = colour * (0.85 + 0.15 * wear[worn][:, None])
        return img

    lanes = base.copy()
    for edge in (0.3, 13.55):
        lanes = paint(lanes, rect(x, y, edge, 0, edge + 0.15, 14), white)
    for lx in (3.5, 10.5):
        dash = (np.mod(y, 7.0) < 3.0)
        lanes = paint(lanes, rect(x, y, lx - 0.075, 0, lx + 0.075, 14) & dash, white)
    for cx in (6.84, 7.04):
        lanes = paint(lanes, rect(x, y, cx, 0, cx + 0.12, 14), yellow)
    al.save_png(al.make_image("Lanes", lanes), os.path.join(out, "street_lanes.png"))

    crossing = base.copy()
    for edge in (0.3, 13.55):
        crossing = paint(crossing, rect(x, y, edge, 0, edge + 0.15, 14), white)
    zebra = (np.mod(x - 0.55, 1.0) < 0.5) & rect(x, y, 0.55, 5.0, 13.45, 9.0)
    crossing = paint(crossing, zebra, white)
    crossing = paint(crossing, rect(x, y, 0.45, 3.9, 6.95, 4.3), white)   # stop line, one direction
    crossing = paint(crossing, rect(x, y, 7.05, 9.7, 13.55, 10.1), white)  # and the other
    al.save_png(al.make_image("Crossing", crossing), os.path.join(out, "street_crossing.png"))

    # Pavement: 0.6 m slabs, each its own shade, dark joints.
    size = 512
    x, y = tile_grid(size, 2.4)
    ix, iy = np.floor(x / 0.6).astype(int), np.floor(y / 0.6).astype(int)
    rng = np.random.default_rng(5)
    shade = rng.uniform(0.85, 1.1, (4, 4))[iy % 4, ix % 4]
    joint = (np.mod(x, 0.6) < 0.012) | (np.mod(y, 0.6) < 0.012)
    grain = al.value_noise(size, 48, seed=6, octaves=2)
    tone = 0.3 * shade * (0.9 + 0.2 * grain)
    tone[joint] = 0.08
    rgb = np.stack([tone, tone * 0.98, tone * 0.94], axis=-1)
    height = np.where(joint, 0.0, 1.0) + 0.1 * grain
    al.save_png(al.make_image("Pavement", rgb), os.path.join(out, "pavement.png"))
    al.save_png(al.make_image("PavementNormal", al.normal_from_height(height, 1.5), colour=False),
                os.path.join(out, "pavement_normal.png"))


# ---- Facades -------------------------------------------------------------------------------------------

SIZE = 512
TILE = 6.0  # m; two bays of 3 m by two floors of 3 m


def window_layer(x, y, rgb, orm, height, frame_colour, w=1.5, h=1.7, sill=0.85, cross=True, seed=0):
    """Punched windows, one per 3 m bay and floor: a frame, dark glass catching a little sky,
    blinds drawn to different heights; recessed in the height map."""
    bx, fy = np.mod(x, 3.0), np.mod(y, 3.0)
    bay, floor = np.floor(x / 3.0).astype(int), np.floor(y / 3.0).astype(int)
    x0, x1 = 1.5 - w / 2, 1.5 + w / 2
    frame = rect(bx, fy, x0 - 0.08, sill - 0.08, x1 + 0.08, sill + h + 0.08)
    glass = rect(bx, fy, x0, sill, x1, sill + h)
    rng = np.random.default_rng(seed)
    blinds = rng.uniform(0.0, 0.7, (2, 2))[floor % 2, bay % 2]
    sky = 0.04 + 0.12 * np.clip((fy - sill) / h, 0, 1)
    g = np.stack([sky * 0.8, sky * 0.95, sky * 1.25], axis=-1)
    blind = glass & ((sill + h - fy) < blinds * h)
    g[blind] = np.array([0.55, 0.5, 0.42])
    rgb[frame] = frame_colour
    rgb[glass] = g[glass]
    orm[frame] = (1, 0.45, 0.0)
    orm[glass] = (1, 0.05, 0.0)
    orm[blind] = (1, 0.7, 0.0)
    height[frame] = 0.6
    height[glass] = 0.0
    if cross:
        bar = glass & ((np.abs(bx - 1.5) < 0.03) | (np.abs(fy - (sill + h * 0.62)) < 0.03))
        rgb[bar] = frame_colour
        orm[bar] = (1, 0.45, 0.0)
        height[bar] = 0.5
    sill_mask = rect(bx, fy, x0 - 0.14, sill - 0.14, x1 + 0.14, sill - 0.06)
    rgb[sill_mask] = np.array([0.6, 0.58, 0.55])
    height[sill_mask] = 1.2
    return glass


def facade(style):
    x, y = tile_grid(SIZE, TILE)
    rgb = np.zeros((SIZE, SIZE, 3))
    orm = np.zeros((SIZE, SIZE, 3))
    orm[..., 0] = 1
    height = np.ones((SIZE, SIZE))
    grain = al.value_noise(SIZE, 24, seed={"glass": 1, "brick": 2, "concrete": 3, "render": 4}[style], octaves=3)
    if style == "brick":
        course = np.floor(y / 0.075).astype(int)
        bx = np.mod(x + (course % 2) * 0.125, 0.25)
        mortar = (np.mod(y, 0.075) < 0.012) | (bx < 0.012)
        rng = np.random.default_rng(2)
        tint = rng.uniform(0.8, 1.15, (80, 24))[course % 80, np.floor((x + (course % 2) * 0.125) / 0.25).astype(int) % 24]
        rgb[:] = np.array([0.32, 0.11, 0.06])[None, None, :] * tint[..., None] * (0.9 + 0.2 * grain[..., None])
        rgb[mortar] = np.array([0.42, 0.4, 0.37])
        orm[..., 1] = 0.85
        height = np.where(mortar, 0.75, 1.0) + 0.05 * grain
        window_layer(x, y, rgb, orm, height, np.array([0.8, 0.8, 0.76]), seed=1)
        lintel = rect(np.mod(x, 3.0), np.mod(y, 3.0), 0.6, 2.62, 2.4, 2.8)
        rgb[lintel] = np.array([0.5, 0.47, 0.42])
    elif style == "concrete":
        rgb[:] = np.array([0.3, 0.3, 0.29])[None, None, :] * (0.88 + 0.24 * grain[..., None])
        joints = (np.mod(x, 1.5) < 0.02) | (np.mod(y, 3.0) < 0.03)
        rgb[joints] *= 0.55
        orm[..., 1] = 0.9
        height = np.where(joints, 0.8, 1.0) + 0.05 * grain
        # Ribbon windows: one long band a floor, split by thin mullions.
        fy = np.mod(y, 3.0)
        band = (fy > 0.9) & (fy < 2.5)
        sky = 0.04 + 0.12 * np.clip((fy - 0.9) / 1.6, 0, 1)
        rgb[band] = np.stack([sky * 0.8, sky * 0.95, sky * 1.25], axis=-1)[band]
        orm[band] = (1, 0.05, 0.0)
        height[band] = 0.0
        mull = band & (np.mod(x, 1.5) < 0.05)
        rgb[mull] = 0.08
        orm[mull] = (1, 0.4, 0.9)
        height[mull] = 0.4
    elif style == "render":
        rgb[:] = np.array([0.62, 0.5, 0.32])[None, None, :] * (0.92 + 0.14 * grain[..., None])
        orm[..., 1] = 0.8
        height = 1.0 + 0.04 * grain
        cornice = np.mod(y, 3.0) < 0.18
        rgb[cornice] = np.array([0.75, 0.72, 0.66])
        height[cornice] = 1.3
        window_layer(x, y, rgb, orm, height, np.array([0.95, 0.95, 0.92]), w=1.2, h=1.9, sill=0.7, seed=3)
        # Green shutters beside each window.
        bx, fy = np.mod(x, 3.0), np.mod(y, 3.0)
        shutter = (rect(bx, fy, 0.38, 0.62, 0.86, 2.68) | rect(bx, fy, 2.14, 0.62, 2.62, 2.68))
        slats = np.mod(fy, 0.08) < 0.02
        rgb[shutter] = np.array([0.04, 0.16, 0.09])
        rgb[shutter & slats] = np.array([0.02, 0.08, 0.05])
        orm[shutter] = (1, 0.6, 0.0)
        height[shutter] = 1.25
    else:  # glass curtain wall
        fy = np.mod(y, 3.0)
        spandrel = fy < 0.7
        tint = 0.5 + 0.5 * np.clip((np.mod(y, 6.0) / 6.0), 0, 1)
        rgb[:] = np.stack([0.03 + 0.05 * tint, 0.07 + 0.08 * tint, 0.11 + 0.12 * tint], axis=-1)
        rgb[spandrel] = np.array([0.06, 0.08, 0.1])
        orm[:] = (1, 0.04, 0.85)
        orm[spandrel] = (1, 0.35, 0.6)
        height[:] = 0.2
        mull = (np.mod(x, 1.5) < 0.06) | (np.mod(y, 3.0) < 0.06) | (np.abs(fy - 0.7) < 0.03)
        rgb[mull] = np.array([0.5, 0.52, 0.55])
        orm[mull] = (1, 0.3, 1.0)
        height[mull] = 1.0
    return rgb, orm, al.normal_from_height(height, 2.5)


def shopfront():
    """8 x 4 m, 1024 x 512: stone piers, two shop windows, a door between them, a sign band."""
    W, H, px, py = 8.0, 4.0, 1024, 512
    t = (np.arange(px) + 0.5) / px * W
    s = (np.arange(py) + 0.5) / py * H
    x, y = np.meshgrid(t, s)
    grain = al.value_noise(px, 32, seed=8, octaves=2)[:py, :]
    rgb = np.zeros((py, px, 3))
    rgb[:] = np.array([0.45, 0.42, 0.38])[None, None, :] * (0.9 + 0.2 * grain[..., None])
    orm = np.zeros((py, px, 3))
    orm[:] = (1, 0.7, 0.0)
    sign = rect(x, y, 0.3, 3.15, 7.7, 3.75)
    rgb[sign] = np.array([0.45, 0.04, 0.03])
    letters = sign & (np.sin(TAU * 3.2 * x) > 0.1) & (np.abs(y - 3.45) < 0.16) & rect(x, y, 1.5, 0, 6.5, 9) \
        & ~(np.mod(x * 3.2, 1.0) > 0.8)
    rgb[letters] = np.array([0.95, 0.85, 0.6])
    for x0, x1 in ((0.4, 3.3), (4.7, 7.6)):
        win = rect(x, y, x0, 0.5, x1, 2.9)
        frame = rect(x, y, x0 - 0.06, 0.44, x1 + 0.06, 2.96) & ~win
        g = 0.05 + 0.15 * (y - 0.5) / 2.4
        rgb[win] = np.stack([g * 0.9, g, g * 1.2], axis=-1)[win]
        goods = win & (y < 1.3) & (np.sin(TAU * 1.3 * x) > -0.3)
        rgb[goods] = np.array([0.5, 0.3, 0.15]) * (0.7 + 0.6 * grain[goods][:, None])
        rgb[frame] = np.array([0.08, 0.08, 0.09])
        orm[win] = (1, 0.05, 0.0)
        orm[frame] = (1, 0.35, 0.9)
    door = rect(x, y, 3.55, 0.0, 4.45, 2.6)
    rgb[door] = np.array([0.1, 0.06, 0.04])
    pane = rect(x, y, 3.7, 1.0, 4.3, 2.45)
    rgb[pane] = np.array([0.05, 0.07, 0.09])
    orm[door] = (1, 0.5, 0.0)
    orm[pane] = (1, 0.05, 0.0)
    handle = rect(x, y, 4.3, 1.05, 4.36, 1.2)
    rgb[handle] = np.array([0.8, 0.7, 0.4])
    orm[handle] = (1, 0.3, 1.0)
    return rgb, orm


def roof_gravel():
    n = al.value_noise(SIZE, 96, seed=12, octaves=2)
    c = al.value_noise(SIZE, 6, seed=13, octaves=2)
    tone = 0.12 + 0.08 * n + 0.04 * c
    return np.stack([tone, tone * 0.98, tone * 0.95], axis=-1)


# ---- Building modules ----------------------------------------------------------------------------------

def image_material(name, rgb_path, orm_path=None, normal_path=None, double_sided=False):
    base = bpy.data.images.load(rgb_path)
    base.pack()
    orm = nrm = None
    if orm_path:
        orm = bpy.data.images.load(orm_path)
        orm.colorspace_settings.name = "Non-Color"
        orm.pack()
    if normal_path:
        nrm = bpy.data.images.load(normal_path)
        nrm.colorspace_settings.name = "Non-Color"
        nrm.pack()
    return al.material(name, (1, 1, 1), 0.0, 1.0, base_tex=base, orm_tex=orm, normal_tex=nrm, double_sided=double_sided)


def quad(mb, corners, mat, uvs, outward):
    ids = [mb.vert(c) for c in corners]
    mb.face(ids, mat, uvs, smooth=False, outward=outward)


def export_module(name, mb, mats, out):
    obj = mb.build(name, {m.name: m for m in mats})
    path = os.path.join(out, name + ".glb")
    size = al.export_glb(path, [obj])
    doc, _ = al.read_glb(path)
    lo, hi = al.position_bounds(doc)
    if lo[1] < -1e-3:
        al.fail("%s: reaches below y = 0 (%.3f)" % (path, lo[1]))
    print("wrote %s: %d bytes, %.2f x %.2f x %.2f m" % (path, size, hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]))
    bpy.data.objects.remove(obj)
    return path


def modules(tdir, bdir):
    for style in ("glass", "brick", "concrete", "render"):
        m = image_material("Facade_" + style, *(os.path.join(tdir, "facade_%s%s.png" % (style, k)) for k in ("", "_orm", "_normal")))
        mb = al.MeshBuilder()
        quad(mb, [(-3, 0, 0), (3, 0, 0), (3, 6, 0), (-3, 6, 0)], m.name, [(0, 0), (1, 0), (1, 1), (0, 1)], (0, 0, 1))
        export_module("facade_" + style, mb, [m], bdir)

    shop = image_material("Shopfront", os.path.join(tdir, "shopfront.png"), os.path.join(tdir, "shopfront_orm.png"))
    awning = al.material("Awning", (0.5, 0.05, 0.04), 0.0, 0.8, double_sided=True)
    trim = al.material("Trim", (0.08, 0.08, 0.09), 0.6, 0.4)
    mb = al.MeshBuilder()
    quad(mb, [(-4, 0, 0), (4, 0, 0), (4, 4, 0), (-4, 4, 0)], shop.name, [(0, 0), (1, 0), (1, 1), (0, 1)], (0, 0, 1))
    for x0, x1 in ((-3.6, -0.7), (0.7, 3.6)):  # awnings over the two windows, sloping out
        quad(mb, [(x0, 3.05, 0), (x1, 3.05, 0), (x1, 2.7, 1.1), (x0, 2.7, 1.1)], awning.name,
             [(0, 0), (1, 0), (1, 1), (0, 1)], (0, 1, 0.3))
        al.box(mb, ((x0 + x1) / 2, 2.62, 1.1), (x1 - x0, 0.16, 0.03), awning.name)
    al.box(mb, (0, 3.9, 0.1), (8.0, 0.12, 0.2), trim.name)
    export_module("shopfront", mb, [shop, awning, trim], bdir)

    metal = al.material("Metal", (0.45, 0.46, 0.47), 0.8, 0.45)
    dark = al.material("Dark", (0.04, 0.04, 0.045), 0.2, 0.6)
    wood = al.material("TankWood", (0.28, 0.16, 0.08), 0.0, 0.8)
    wall = al.material("HutWall", (0.35, 0.34, 0.32), 0.0, 0.85)
    door = al.material("HutDoor", (0.12, 0.2, 0.3), 0.4, 0.5)
    red = al.material("Beacon", (0.8, 0.05, 0.03), 0.0, 0.4, emissive=(1.0, 0.08, 0.04))

    mb = al.MeshBuilder()  # air conditioning: a box with a fan grille on top and fins down the sides
    al.box(mb, (0, 0.6, 0), (2.2, 1.1, 1.6), metal.name)
    al.box(mb, (0, 0.025, 0), (2.3, 0.05, 1.7), dark.name)
    for x in (-0.5, 0.5):
        al.loft(mb, [((x, 1.15, 0), 0.42, 0.42), ((x, 1.2, 0), 0.4, 0.4)], dark.name, seg=20)
    for k in range(9):
        al.box(mb, (-0.8 + 0.2 * k, 0.6, 0.81), (0.05, 0.9, 0.02), dark.name)
    export_module("roof_ac", mb, [metal, dark], bdir)

    mb = al.MeshBuilder()  # water tank on legs, conical roof
    for sx in (-1, 1):
        for sz in (-1, 1):
            al.box(mb, (sx * 1.0, 1.0, sz * 1.0), (0.12, 2.0, 0.12), dark.name)
    al.box(mb, (0, 2.0, 0), (2.4, 0.1, 2.4), dark.name)
    al.loft(mb, [((0, 2.05, 0), 1.4, 1.4), ((0, 4.3, 0), 1.4, 1.4)], wood.name, seg=20, cap_start=True, cap_end=False)
    al.loft(mb, [((0, 4.3, 0), 1.48, 1.48), ((0, 5.1, 0), 0.05, 0.05)], dark.name, seg=20, cap_start=True, cap_end=True)
    for y in (2.6, 3.5):
        al.loft(mb, [((0, y, 0), 1.43, 1.43), ((0, y + 0.06, 0), 1.43, 1.43)], metal.name, seg=20, cap_start=False, cap_end=False)
    export_module("roof_tank", mb, [dark, wood, metal], bdir)

    mb = al.MeshBuilder()  # aerial mast with cross bars and a red beacon
    al.box(mb, (0, 0.1, 0), (0.6, 0.2, 0.6), dark.name)
    al.loft(mb, [((0, 0.2, 0), 0.08, 0.08), ((0, 10.0, 0), 0.04, 0.04)], metal.name, seg=8)
    for y, w in ((4.0, 1.6), (6.5, 1.2), (8.5, 0.8)):
        al.box(mb, (0, y, 0), (w, 0.05, 0.05), metal.name)
    al.ellipsoid(mb, (0, 10.1, 0), (0.15, 0.15, 0.15), red.name, seg=10, rings=6)
    export_module("roof_antenna", mb, [dark, metal, red], bdir)

    mb = al.MeshBuilder()  # stair hut: walls, a flat roof with an overhang, a door to the front
    al.box(mb, (0, 1.4, 0), (3.0, 2.8, 2.4), wall.name)
    al.box(mb, (0, 2.88, 0), (3.3, 0.16, 2.7), dark.name)
    al.box(mb, (0.5, 1.05, 1.21), (0.95, 2.1, 0.04), door.name)
    al.box(mb, (0.85, 1.05, 1.24), (0.06, 0.06, 0.05), metal.name)
    al.box(mb, (-0.8, 2.3, 1.21), (0.6, 0.3, 0.04), dark.name)  # a vent
    export_module("roof_hut", mb, [wall, dark, door, metal], bdir)


# ---- Preview: a corner of a street ----------------------------------------------------------------------

def preview(tdir, bdir, outdir):
    al.reset_scene()
    mats = {s: image_material("F" + s, *(os.path.join(tdir, "facade_%s%s.png" % (s, k)) for k in ("", "_orm", "_normal")))
            for s in ("glass", "brick", "concrete", "render")}
    shop = image_material("Shop", os.path.join(tdir, "shopfront.png"), os.path.join(tdir, "shopfront_orm.png"))
    lanes = image_material("Lanes", os.path.join(tdir, "street_lanes.png"), None, os.path.join(tdir, "street_asphalt_normal.png"))
    cross = image_material("Cross", os.path.join(tdir, "street_crossing.png"))
    pave = image_material("Pave", os.path.join(tdir, "pavement.png"), None, os.path.join(tdir, "pavement_normal.png"))
    roof = image_material("Roof", os.path.join(tdir, "roof_gravel.png"))
    mb = al.MeshBuilder()
    # The street along Z (x from -7 to 7), a crossing tile, then pavements and buildings on +X.
    quad(mb, [(-7, 0, -28), (7, 0, -28), (7, 0, 0), (-7, 0, 0)], lanes.name, [(0, 0), (1, 0), (1, 2), (0, 2)], (0, 1, 0))
    quad(mb, [(-7, 0, 0), (7, 0, 0), (7, 0, 14), (-7, 0, 14)], cross.name, [(0, 0), (1, 0), (1, 1), (0, 1)], (0, 1, 0))
    quad(mb, [(7, 0.15, -28), (11, 0.15, -28), (11, 0.15, 14), (7, 0.15, 14)], pave.name,
         [(0, 0), (4 / 2.4, 0), (4 / 2.4, 42 / 2.4), (0, 42 / 2.4)], (0, 1, 0))
    x0 = 11.0
    for k, (style, h, z0, z1) in enumerate((("brick", 18, -28, -10), ("glass", 36, -10, 6), ("render", 12, 6, 14))):
        depth = 14.0
        # The front (facing -X, towards the street), shopfront at the bottom 4 m.
        quad(mb, [(x0, 4, z1), (x0, 4, z0), (x0, h, z0), (x0, h, z1)], mats[style].name,
             [(0, 4 / 6), ((z1 - z0) / 6, 4 / 6), ((z1 - z0) / 6, h / 6), (0, h / 6)], (-1, 0, 0))
        quad(mb, [(x0, 0.15, z1), (x0, 0.15, z0), (x0, 4, z0), (x0, 4, z1)], shop.name,
             [(0, 0), ((z1 - z0) / 8, 0), ((z1 - z0) / 8, 1), (0, 1)], (-1, 0, 0))
        quad(mb, [(x0, h, z0), (x0 + depth, h, z0), (x0 + depth, h, z1), (x0, h, z1)], roof.name,
             [(0, 0), (depth / 4, 0), (depth / 4, (z1 - z0) / 4), (0, (z1 - z0) / 4)], (0, 1, 0))
        if z1 == 14:
            quad(mb, [(x0, 0.15, 14), (x0 + depth, 0.15, 14), (x0 + depth, h, 14), (x0, h, 14)], mats[style].name,
                 [(0, 0), (depth / 6, 0), (depth / 6, h / 6), (0, h / 6)], (0, 0, 1))
    mb.build("Street", {m.name: m for m in list(mats.values()) + [shop, lanes, cross, pave, roof]})
    al.preview_setup((6, 8, -6), 44, 0, size=(800, 560), yaw_deg=-52, pitch_deg=14, lens=35)
    al.render(os.path.join(outdir, "street_corner.png"))


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    ap = argparse.ArgumentParser(prog="make_city_art.py", description=__doc__.splitlines()[0])
    ap.add_argument("--textures", default=os.path.join(root, "textures"))
    ap.add_argument("--buildings", default=os.path.join(root, "models", "buildings"))
    ap.add_argument("--preview", help="directory for a preview render")
    args = ap.parse_args(al.script_args())
    tdir, bdir = os.path.abspath(args.textures), os.path.abspath(args.buildings)
    al.reset_scene()
    street_textures(tdir)
    for style in ("glass", "brick", "concrete", "render"):
        rgb, orm, nrm = facade(style)
        al.save_png(al.make_image("facade_" + style, rgb), os.path.join(tdir, "facade_%s.png" % style))
        al.save_png(al.make_image("facade_%s_orm" % style, orm, colour=False), os.path.join(tdir, "facade_%s_orm.png" % style))
        al.save_png(al.make_image("facade_%s_normal" % style, nrm, colour=False), os.path.join(tdir, "facade_%s_normal.png" % style))
    rgb, orm = shopfront()
    al.save_png(al.make_image("shopfront", rgb), os.path.join(tdir, "shopfront.png"))
    al.save_png(al.make_image("shopfront_orm", orm, colour=False), os.path.join(tdir, "shopfront_orm.png"))
    al.save_png(al.make_image("roof_gravel", roof_gravel()), os.path.join(tdir, "roof_gravel.png"))
    al.reset_scene()
    modules(tdir, bdir)
    if args.preview:
        preview(tdir, bdir, args.preview)


if __name__ == "__main__":
    main()
