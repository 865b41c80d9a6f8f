#!/usr/bin/env python3
"""Makes the gameplay city: a 6 x 6 grid of blocks with streets, raised sidewalks, crossings and
lane markings, towers of varied height and colour, a park, street lights, invisible boundary walls,
the player's spawn point, four mission locations, traffic waypoint routes with the vehicles that
drive them (cars, vans and buses on the streets, helicopters on two high loops), looping-car routes,
parked vehicles and the navigation surface, as the template assets/prefabs/City.json.

    tools/make_city.py                 # writes the template (deterministic for a seed)
    tools/make_city.py --seed 7        # another city on the same street plan
    tools/make_city.py --out /tmp/x.json
    tools/make_city.py --bakeable      # buildings ready for baking (tools/bake_city.sh)

Only the buildings, trees and roof details change with the seed; streets, spawn point, mission
locations, routes and the vehicles parked on the streets and squares are the same for every seed, so
missions placed on them keep working. The helicopters on roofs and in the park go where the seed's
city leaves room for them.

Parked vehicles are instances of the templates of tools/make_vehicle_prefabs.py (kinematic bodies, so
the navigation mesh does not see them): in the kerb lanes that no traffic route or looping car uses,
a few on and beside each mission location's square, and helicopters on roofs near two of the
locations and in the park. Every one is checked against the city's shapes and lanes as it is placed.

Place the template at the origin with no rotation: the street surface is then at y = -14.5 (the
route line's fixed height), and the looping cars' target points, whose local positions are read as
world positions, are where they are drawn."""

import argparse
import json
import math
import random
import zlib
from pathlib import Path

# ---- Street plan (metres) -----------------------------------------------------------------------
BLOCKS = 6            # blocks per side
BLOCK = 56.0          # block edge, sidewalk included
STREET = 14.0         # carriageway between kerbs: two lanes each way
LANE = 3.5            # lane width
PITCH = BLOCK + STREET
SIDEWALK = 4.0        # kerb to building line
MARGIN = 20.0         # paved strip between the outer ring road and the boundary
STREETS = BLOCKS + 1  # street lines per axis, the outer two forming a ring road
RING = (STREETS - 1) / 2 * PITCH            # centre line of the ring road, 210
INSIDE = RING + STREET / 2 + MARGIN         # inner face of the boundary walls, 237
EXIT_STREETS = (2, 4)  # streets that run on through the margin to the boundary (traffic teleports there)

# ---- Heights (metres) ---------------------------------------------------------------------------
STREET_Y = -14.5      # street surface: where people walk across and cars drive
KERB = 0.15           # sidewalk height over the street; below the agents' 0.45 m climb
WALK_Y = STREET_Y + KERB
SQUARE_Y = WALK_Y + 0.02  # the paving of the open squares, where the mission locations are
STREET_SLAB = 0.3     # thickness of the street slab
GROUND_Y = STREET_Y - STREET_SLAB  # top of the ground slab under everything
WALL_TOP = 300.0      # boundary walls stop flyers too; the tallest tower is 80 m
MARK = 0.02           # lane markings stand this far proud of the asphalt (no depth fighting)

# Navigation mesh: a person 2 m tall, 0.5 m round, who steps up kerbs (0.15 m) and park lawns
# but not a 0.6 m planter.
NAV_SETTINGS = {"cellSize": 0.3, "cellHeight": 0.2, "agentHeight": 2.0, "agentRadius": 0.5,
                "agentMaxClimb": 0.45, "agentMaxSlope": 45.0, "tileSize": 48.0}

# ---- Colours ------------------------------------------------------------------------------------
FACADES = [  # concrete, sandstone, glass blues, brick, white render, slate, terracotta, ochre
    [0.62, 0.64, 0.68], [0.72, 0.68, 0.58], [0.36, 0.48, 0.62], [0.44, 0.56, 0.70],
    [0.58, 0.36, 0.30], [0.80, 0.80, 0.78], [0.30, 0.34, 0.42], [0.66, 0.44, 0.34],
    [0.76, 0.64, 0.42], [0.48, 0.52, 0.50],
]
# The facade material each of FACADES draws with, and its tint (the textures carry their own
# colours: the tint only shifts them).
FACADE_STYLES = [
    ("Facade_Concrete", [1.0, 1.0, 1.0]), ("Facade_Render", [1.0, 0.96, 0.88]),
    ("Facade_Glass", [0.85, 0.95, 1.0]), ("Facade_Glass", [1.0, 1.0, 1.0]),
    ("Facade_Brick", [1.0, 1.0, 1.0]), ("Facade_Render", [0.86, 0.86, 0.84]),
    ("Facade_Concrete", [0.66, 0.7, 0.78]), ("Facade_Brick", [1.0, 0.86, 0.8]),
    ("Facade_Render", [1.0, 0.84, 0.7]), ("Facade_Concrete", [0.84, 0.88, 0.86]),
]
ROOF_TINT = [1.0, 1.0, 1.0]
PAVING_TINT = [1.0, 1.0, 1.0]     # the pavement texture as it is
PLAZA_TINT = [1.0, 0.94, 0.84]    # the squares' paving, warmer
PARK_PATH = [0.66, 0.60, 0.50]
LAWN = [0.28, 0.50, 0.24]
HEDGE = [0.16, 0.34, 0.17]
SURROUNDINGS = [0.34, 0.38, 0.27]
WHITE_PAINT = [0.90, 0.90, 0.86]
# Street paint as the crossing texture has it, a little worn.
LINE_WHITE = [0.78, 0.78, 0.75]
YELLOW_PAINT = [0.85, 0.6, 0.1]
TRUNK = [0.36, 0.25, 0.16]
CROWNS = [[0.18, 0.42, 0.20], [0.22, 0.48, 0.18], [0.14, 0.36, 0.18], [0.30, 0.46, 0.16]]
POLE = [0.24, 0.26, 0.29]
LAMP = [1.0, 0.95, 0.72]     # the brightest colour in the city: reads as a lit lamp
ROOF_GREY = [0.40, 0.41, 0.42]
BRONZE = [0.55, 0.40, 0.22]
BARRIER_RED = [0.78, 0.12, 0.10]


def street_centre(i):
    return (i - (STREETS - 1) / 2) * PITCH


def block_centre(j):
    return (j - (BLOCKS - 1) / 2) * PITCH


# ---- Objects ------------------------------------------------------------------------------------

def node(name, pos=None, rot=None, scale=None, components=None, children=None, **extra):
    o = {"name": name}
    o.update(extra)
    if pos is not None:
        o["position"] = list(pos)
    if rot is not None:
        o["rotation"] = list(rot)
    if scale is not None:
        o["scale"] = list(scale)
    if components:
        o["components"] = components
    if children is not None:
        o["children"] = children
    return o


def renderer(mesh, color, shadows=True, material=None):
    """A mesh drawn with `material` (assets/materials/, see MATERIALS) tinted by `color`, or with
    the plain lit white tinted by it."""
    r = {"type": "MeshRenderer", "color": list(color)}
    if material:
        r["materials"] = [material]
    if not shadows:
        r["castShadows"] = False
    return [{"type": "MeshFilter", "mesh": mesh}, r]


BOX_COLLIDER = {"type": "BoxCollider"}
# The built-in cylinder is 1 m across and 2 m tall; its collider is the box around it.
CYLINDER_COLLIDER = {"type": "BoxCollider", "size": [1, 2, 1]}


def box(name, centre, size, color, collider=True, shadows=True, material=None):
    comps = renderer("Box", color, shadows, material)
    if collider:
        comps.append(dict(BOX_COLLIDER))
    return node(name, centre, scale=size, components=comps)


def slab(name, x, z, top, size_x, size_z, thickness, color, collider=True, material=None):
    """A horizontal box whose top face is at `top`."""
    return box(name, [x, top - thickness / 2, z], [size_x, thickness, size_z], color, collider, shadows=False,
               material=material)


def unseen(o):
    """`o` with its collider only: a model drawn beside it shows the shape."""
    o["components"] = [c for c in o["components"] if c["type"] not in ("MeshFilter", "MeshRenderer")]
    return o


def model(name, asset, position, yaw=0, scale=None):
    """A model of assets/models/ (its nodes are built as children when it wakes)."""
    return node(name, position, rot=[0, yaw, 0] if yaw else None, scale=scale,
                components=[{"type": "ModelInstance", "model": asset}])


def turn_for(name, choices):
    """A turn for a roof detail picked by its name: the seed's random sequence stays untouched,
    so the city's shapes (and its navigation mesh) stay what they were."""
    return choices[zlib.crc32(name.encode()) % len(choices)]


def cylinder(name, x, bottom, z, diameter, height, color, collider=True):
    comps = renderer("Cylinder", color)
    if collider:
        comps.append(dict(CYLINDER_COLLIDER))
    return node(name, [x, bottom + height / 2, z], scale=[diameter, height / 2, diameter], components=comps)


def sphere(name, centre, diameter, color):
    return node(name, centre, scale=[diameter, diameter, diameter], components=renderer("Sphere", color))


def tree(name, x, z, ground, rng):
    height = rng.uniform(2.6, 3.6)
    crown = rng.uniform(3.6, 5.2)
    color = rng.choice(CROWNS)
    return node(name, [x, ground, z], children=[
        cylinder("Trunk", 0, 0, 0, 0.45, height, TRUNK),
        sphere("Crown", [0, height + crown * 0.35, 0], crown, color),
    ])


def street_light(name, x, z, yaw):
    """A pole at (x, z) on the sidewalk whose arm reaches over the street along `yaw`."""
    height = 7.0
    return node(name, [x, WALK_Y, z], rot=[0, yaw, 0], children=[
        cylinder("Pole", 0, 0, 0, 0.2, height, POLE),
        box("Arm", [0, height - 0.1, 0.8], [0.12, 0.12, 1.7], POLE, collider=False),
        box("Lamp", [0, height - 0.25, 1.5], [0.45, 0.14, 0.9], LAMP, collider=False, shadows=False),
    ])


# ---- Blocks -------------------------------------------------------------------------------------

def building(name, x, z, w, d, h, color, rng, shopfront):
    """A tower standing on the sidewalk level: its body, a roof cap, a shopfront band at street
    level and sometimes roof details. Coordinates are the block's. `color` is one of FACADES: the
    body draws with that colour's facade material and tint, windows and all, repeated by its size."""
    style, tint = FACADE_STYLES[FACADES.index(color)]
    parts = [box(name, [x, WALK_Y + h / 2, z], [w, h, d], tint, material=style)]
    roof = WALK_Y + h
    parts.append(box(name + "_Roof", [x, roof + 0.15, z], [w - 0.6, 0.3, d - 0.6], ROOF_TINT, material="Roof_Gravel"))
    if shopfront:
        parts.append(box(name + "_Shops", [x, WALK_Y + 2.0, z], [w + 0.4, 4.0, d + 0.4], [1, 1, 1],
                         material="Shopfront"))
    top = roof + 0.3
    if rng.random() < 0.55:
        taken = []

        def free_spot(sx, sz):
            for _ in range(12):
                px = x + rng.uniform(-(w - sx) / 2 + 1.0, (w - sx) / 2 - 1.0)
                pz = z + rng.uniform(-(d - sz) / 2 + 1.0, (d - sz) / 2 - 1.0)
                if all(abs(px - qx) > (sx + qs[0]) / 2 + 0.8 or abs(pz - qz) > (sz + qs[1]) / 2 + 0.8
                       for qx, qz, qs in taken):
                    taken.append((px, pz, (sx, sz)))
                    return px, pz
            return None

        if w > 14 and d > 14 and rng.random() < 0.5:
            pw, pd, ph = w * rng.uniform(0.35, 0.5), d * rng.uniform(0.35, 0.5), rng.uniform(3.0, 5.0)
            spot = free_spot(pw, pd)
            if spot:
                parts.append(box(name + "_Penthouse", [spot[0], top + ph / 2, spot[1]], [pw, ph, pd],
                                 [min(1.0, c * 1.08) for c in tint], material=style))
                # Its roof, gravel as the main one (drawn only: the penthouse's box carries the hero).
                parts.append(box(name + "_PenthouseCap", [spot[0], top + ph + 0.01, spot[1]], [pw - 0.2, 0.02, pd - 0.2],
                                 ROOF_TINT, collider=False, shadows=False, material="Roof_Gravel"))
        # The roof details are models; the shapes that stop the hero stay the boxes they had.
        if rng.random() < 0.5:
            spot = free_spot(3.2, 3.2)
            if spot:
                parts.append(unseen(cylinder(name + "_Tank", spot[0], top, spot[1], 3.0, 3.2, [0.46, 0.36, 0.28])))
                # The tank on its legs, 5.1 m tall, brought down to the 3.2 m of its shape.
                parts.append(model(name + "_TankModel", "buildings/roof_tank", [spot[0], top, spot[1]],
                                   turn_for(name + "_Tank", (0, 90, 180, 270)), [1, 3.2 / 5.1, 1]))
        for u in range(rng.randint(1, 3)):
            spot = free_spot(2.2, 1.6)
            if spot:
                parts.append(unseen(box(f"{name}_Vent{u}", [spot[0], top + 0.6, spot[1]], [2.2, 1.2, 1.6], ROOF_GREY)))
                parts.append(model(f"{name}_Vent{u}Model", "buildings/roof_ac", [spot[0], top, spot[1]],
                                   turn_for(f"{name}_Vent{u}", (0, 180))))
        spot = free_spot(1.0, 1.0) if h > 50 and rng.random() < 0.7 else None
        if spot:
            mast = rng.uniform(8, 16)
            parts.append(unseen(cylinder(name + "_Mast", spot[0], top, spot[1], 0.3, mast, POLE)))
            # The aerial (10 m to its red beacon) scaled to the mast's height.
            s = mast / 10.25
            parts.append(model(name + "_MastModel", "buildings/roof_antenna", [spot[0], top, spot[1]],
                               turn_for(name + "_Mast", (0, 45, 90, 135)), [s, s, s]))
    return parts


# With --bakeable, each block's buildings stand in a group "Buildings" and draw with one material
# per colour (materials/Paint_RRGGBB.json) instead of a tint, and a MeshMerger on the block can
# bake them into one object per colour (tools/bake_city.sh; README, "Baking meshes"). PAINTS is
# filled as the blocks are made; main() writes the files.
BAKEABLE = False
PAINTS = {}

# The city's textured materials (assets/materials/<name>.json, written with the template), over
# the textures of tools/make_city_art.py. "_TileWidth"/"_TileHeight" are the metres one repeat of
# a texture covers: every box, however stretched, shows it at its true size, so all the boxes of
# one material are one instanced draw. Facades and pavements are normal-mapped (per pixel, at
# Medium and High); glass and shop windows shine by their ORM map's roughness.
def textured(main, tile_w, tile_h, normal=None, orm=None, specular=0.1, shininess=16, brightness=1.0, anisotropy=1):
    m = {"color": [brightness] * 3, "textures": {"_MainTex": main},
         "floats": {"_TileWidth": tile_w, "_TileHeight": tile_h, "_Specular": specular, "_Shininess": shininess}}
    if anisotropy > 1:
        # The painted lines, thin and seen edge-on down the street, would blur into the asphalt.
        m["floats"]["_Anisotropy"] = anisotropy
    if normal:
        m["textures"]["_BumpMap"] = normal
    if orm:
        m["textures"]["_MetallicGlossMap"] = orm
        m["floats"].update({"_Metallic": 1.0, "_Glossiness": 0.0})
    return m


MATERIALS = {
    # The asphalt, paving, gravel and concrete textures are dark as they are: lifted to sit with
    # the bright city (the crossing's asphalt as the street's).
    "Street_Asphalt": textured("street_asphalt", 4, 4, "street_asphalt_normal", specular=0.05, shininess=8,
                               brightness=2.2),
    "Pavement": textured("pavement", 2.4, 2.4, "pavement_normal", specular=0.05, shininess=8, brightness=1.8),
    "Roof_Gravel": textured("roof_gravel", 4, 4, specular=0.03, shininess=4, brightness=2.0),
    "Shopfront": textured("shopfront", 8, 4, orm="shopfront_orm", specular=0.3, shininess=48),
}
for style in ("Brick", "Concrete", "Glass", "Render"):
    MATERIALS["Facade_" + style] = textured("facade_" + style.lower(), 6, 6, f"facade_{style.lower()}_normal",
                                            f"facade_{style.lower()}_orm", specular=0.3, shininess=48,
                                            brightness=1.6 if style == "Concrete" else 1.0)


def painted(o):
    """`o` and its children with their renderers' tint colour turned into a paint material."""
    for c in o.get("components", []):
        # A baked mesh has one material per sub-mesh and no tints: the facades bake as plain
        # paint of their tint (a baked building loses its textures).
        if c["type"] == "MeshRenderer" and "color" in c:
            c.pop("materials", None)
            rgb = [round(x, 3) for x in c.pop("color")]
            name = "Paint_" + "".join(f"{min(255, round(x * 255)):02x}" for x in rgb)
            PAINTS[name] = rgb
            c["materials"] = [name]
    for child in o.get("children", []):
        painted(child)
    return o


def tower_height(rng, cx, cz):
    """Tall in the centre, low towards the edges: 6 to 80 m."""
    d = math.hypot(cx, cz)
    if d < 110:
        return rng.uniform(32, 80)
    if d < 180:
        return rng.uniform(14, 50)
    return rng.uniform(6, 28)


def building_lots(rng, x0, x1, z0, z1):
    """Footprints (x, z, w, d) filling the rectangle of the block's buildable ground."""
    w, d = x1 - x0, z1 - z0
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    kind = rng.choice(["one", "two", "three", "four"] if min(w, d) > 30 else ["one", "two"])
    gap = rng.uniform(3.0, 6.0)
    along_x = w >= d if kind != "four" else True
    if kind == "one":
        inset = rng.uniform(0, 3)
        return [(cx, cz, w - 2 * inset, d - 2 * inset)]
    if kind in ("two", "three"):
        n = 2 if kind == "two" else 3
        if along_x:
            piece = (w - gap * (n - 1)) / n
            return [(x0 + piece / 2 + i * (piece + gap), cz, piece, d) for i in range(n)]
        piece = (d - gap * (n - 1)) / n
        return [(cx, z0 + piece / 2 + i * (piece + gap), w, piece) for i in range(n)]
    pw, pd = (w - gap) / 2, (d - gap) / 2
    return [(x0 + pw / 2 + i * (pw + gap), z0 + pd / 2 + k * (pd + gap), pw, pd) for i in range(2) for k in range(2)]


def block_lights(half):
    """Two lights a side, 0.6 m from the kerb, arms over the street (block coordinates)."""
    edge = half - 0.6
    lights = []
    for i, along in enumerate((-14.0, 14.0)):
        lights.append(street_light(f"LightN{i}", along, edge, 0))
        lights.append(street_light(f"LightE{i}", edge, -along, 90))
        lights.append(street_light(f"LightS{i}", -along, -edge, 180))
        lights.append(street_light(f"LightW{i}", -edge, along, 270))
    return lights


def make_block(rng, bx, bz, kind, plaza_side):
    cx, cz = block_centre(bx), block_centre(bz)
    half = BLOCK / 2
    core = half - SIDEWALK
    parts = [slab("Sidewalk", 0, 0, WALK_Y, BLOCK, BLOCK, KERB, PAVING_TINT, material="Pavement")]
    towers = []
    if kind == "park":
        quad = core - 2.0  # lawns are split by a 4 m cross of paths
        for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
            lx, lz = sx * (2.0 + quad / 2), sz * (2.0 + quad / 2)
            parts.append(slab(f"Lawn{i}", lx, lz, WALK_Y + 0.06, quad, quad, 0.06, LAWN))
            spots = []
            while len(spots) < 4:
                tx = lx + rng.uniform(-quad / 2 + 2.5, quad / 2 - 2.5)
                tz = lz + rng.uniform(-quad / 2 + 2.5, quad / 2 - 2.5)
                if all(math.hypot(tx - px, tz - pz) > 6 for px, pz in spots):
                    spots.append((tx, tz))
            for t, (tx, tz) in enumerate(spots):
                parts.append(tree(f"Tree{i}_{t}", tx, tz, WALK_Y + 0.06, rng))
        parts.append(slab("Paths", 0, 0, WALK_Y + 0.02, 4.0, 2 * core, 0.02, PARK_PATH))
        parts.append(slab("PathsCross", 0, 0, WALK_Y + 0.03, 2 * core, 4.0, 0.03, PARK_PATH))
        parts.append(box("Plinth", [0, WALK_Y + 0.6, 0], [2.6, 1.2, 2.6], [0.70, 0.68, 0.64]))
        parts.append(node("Statue", [0, WALK_Y + 2.4, 0], scale=[0.9, 1.2, 0.9],
                          components=renderer("Capsule", BRONZE)))
    elif kind == "plaza":
        # Buildings on the outer half; the half towards the middle of the map is an open square.
        if plaza_side > 0:
            lots = building_lots(rng, -core, -1.0, -core, core)
            px0, px1 = 1.0, core
        else:
            lots = building_lots(rng, 1.0, core, -core, core)
            px0, px1 = -core, -1.0
        for i, (x, z, w, d) in enumerate(lots):
            color = rng.choice(FACADES)
            towers += building(f"Tower{i}", x, z, w, d, tower_height(rng, cx, cz), color, rng, rng.random() < 0.6)
        pcx = (px0 + px1) / 2
        parts.append(slab("Square", pcx, 0, SQUARE_Y, px1 - px0, 2 * core, SQUARE_Y - WALK_Y, PLAZA_TINT,
                          material="Pavement"))
        for i, (sx, sz) in enumerate([(-1, -1), (1, -1), (-1, 1), (1, 1)]):
            ox, oz = pcx + sx * ((px1 - px0) / 2 - 3.0), sz * (core - 3.0)
            parts.append(box(f"Planter{i}", [ox, WALK_Y + 0.3, oz], [2.4, 0.6, 2.4], [0.50, 0.47, 0.43]))
            parts.append(tree(f"PlanterTree{i}", ox, oz, WALK_Y + 0.6, rng))
    else:
        for i, (x, z, w, d) in enumerate(building_lots(rng, -core, core, -core, core)):
            color = rng.choice(FACADES)
            towers += building(f"Tower{i}", x, z, w, d, tower_height(rng, cx, cz), color, rng, rng.random() < 0.6)
    parts += block_lights(half)
    name = f"Block_{bx}_{bz}"
    merger = None
    if towers and not BAKEABLE:
        parts[1:1] = towers
    elif towers:
        # The buildings in a group of their own, with the merger that bakes them (in the city's
        # space, so the baked object sits where they stand). The roof models stay out of it: a
        # model's nodes are made as the city loads, so they are not in the file to bake.
        models = [t for t in towers if any(c["type"] == "ModelInstance" for c in t.get("components", []))]
        parts[1:1] = [painted(node("Buildings", children=[t for t in towers if t not in models]))] + models
        merger = [{"type": "MeshMerger", "_mergeObjects": [f"City/Blocks/{name}/Buildings"], "_meshPivot": "City",
                   "_objectName": f"{name}_Buildings"}]
    return node(name, [cx, 0, cz], components=merger, children=parts)


# ---- Streets: slab, markings, margin, walls -----------------------------------------------------

def segments():
    """Street segments between intersections, as (axis, street line, from, to): axis "x" runs along
    X at z = line, axis "z" runs along Z at x = line. Exit streets add the stubs through the margin."""
    out = []
    for i in range(STREETS):
        line = street_centre(i)
        for j in range(BLOCKS):
            a, b = block_centre(j) - BLOCK / 2, block_centre(j) + BLOCK / 2
            out.append(("x", line, a, b))
            out.append(("z", line, a, b))
        if i in EXIT_STREETS:
            for a, b in ((-INSIDE, -RING - STREET / 2), (RING + STREET / 2, INSIDE)):
                out.append(("x", line, a, b))
                out.append(("z", line, a, b))
    return out


def crossing(name, axis, line, a, b, turned=False):
    """A crossing over a street from a to b (STREET long) on its axis: the painted markings of
    tools/make_street_models.py (edge lines, zebra, a stop line each way) just over the asphalt.
    `turned` lays it the other way round (the crossing at the far end of a segment)."""
    along = (a + b) / 2
    yaw = (90 if axis == "x" else 0) + (180 if turned else 0)
    centre = [along, STREET_Y + MARK, line] if axis == "x" else [line, STREET_Y + MARK, along]
    o = model(name, "streets/crossing", centre, yaw=yaw)
    o["components"][0]["castShadows"] = False  # paint on the asphalt
    return o


def marking(name, axis, line, offset, a, b, width, color):
    """A painted strip along a street: from a to b on its axis, `offset` across from its centre.
    Lines are boxes rather than texture: a few centimetres wide and seen edge-on down the street,
    they stay sharp into the distance, and every one joins the city's one instanced box draw."""
    along = (a + b) / 2
    length = b - a
    if axis == "x":
        centre, size = [along, STREET_Y + MARK / 2, line + offset], [length, MARK, width]
    else:
        centre, size = [line + offset, STREET_Y + MARK / 2, along], [width, MARK, length]
    return box(name, centre, size, color, collider=False, shadows=False)


def make_markings():
    """Each street segment between two junctions: a crossing (a 14 m tile of the crossing texture)
    at each end and, between them, the lines that continue the crossing's: edge lines, dashed lane
    lines (3 m paint, 4 m gap) and the double yellow centre line. A stub through the margin has
    lines only, up to the barrier. The junctions are the bare asphalt of the street slab."""
    lines, crossings = [], []
    ring_kerb = RING + STREET / 2
    for n, (axis, line, a, b) in enumerate(segments()):
        stub_south, stub_north = a < -ring_kerb + 0.01, b > ring_kerb - 0.01
        if stub_south or stub_north:
            start, end = a + (0.5 if stub_south else 0.0), b - (3.0 if stub_north else 0.0)
        else:
            crossings.append(crossing(f"Crossing{n}A", axis, line, a, a + STREET, turned=True))
            crossings.append(crossing(f"Crossing{n}B", axis, line, b - STREET, b))
            start, end = a + STREET, b - STREET
        for k, offset in enumerate((-0.1, 0.1)):
            lines.append(marking(f"Centre{n}_{k}", axis, line, offset, start, end, 0.12, YELLOW_PAINT))
        for side in (-1, 1):
            lines.append(marking(f"Edge{n}_{'LR'[side > 0]}", axis, line, side * (STREET / 2 - 0.375), start, end,
                                 0.15, LINE_WHITE))
            k, s = 0, start
            while s + 3.0 <= end + 0.01:
                lines.append(marking(f"Lane{n}_{'LR'[side > 0]}{k}", axis, line, side * LANE, s, s + 3.0, 0.15,
                                     LINE_WHITE))
                k, s = k + 1, s + 7.0
    return node("Markings", children=[node("Lines", children=lines), node("Crossings", children=crossings)])


def make_margin(rng):
    """The paved strip between the ring road and the boundary, with trees, lights, a hedge along
    the edge and barriers where the exit streets end."""
    parts = []
    inner = RING + STREET / 2  # outer kerb of the ring road, 217
    mid = (inner + INSIDE) / 2
    gaps = [street_centre(i) for i in EXIT_STREETS]

    def pieces(lo, hi):
        """Stretches of [lo, hi] that leave the exit streets free."""
        out, at = [], lo
        for g in gaps:
            out.append((at, g - STREET / 2))
            at = g + STREET / 2
        out.append((at, hi))
        return out

    sides = [("N", 0, 1), ("S", 0, -1), ("E", 1, 1), ("W", 1, -1)]
    hedge = 1.5  # thickness; the hedge shows the player where the map ends
    for side, axis, sign in sides:
        # North and south strips (and hedges) run the full width; east and west fit between them.
        lo, hi = (-INSIDE, INSIDE) if axis == 0 else (-inner, inner)
        hlo, hhi = (-INSIDE, INSIDE) if axis == 0 else (-INSIDE + hedge, INSIDE - hedge)
        across = sign * (INSIDE - hedge / 2)
        for k, (a, b) in enumerate(pieces(hlo, hhi)):
            along, length = (a + b) / 2, b - a
            centre = [along, WALK_Y + 0.7, across] if axis == 0 else [across, WALK_Y + 0.7, along]
            size = [length, 1.4, hedge] if axis == 0 else [hedge, 1.4, length]
            parts.append(box(f"Hedge{side}{k}", centre, size, HEDGE))
        for k, (a, b) in enumerate(pieces(lo, hi)):
            along, length = (a + b) / 2, b - a
            if axis == 0:
                parts.append(slab(f"Strip{side}{k}", along, sign * mid, WALK_Y, length, MARGIN, KERB, PAVING_TINT,
                                  material="Pavement"))
            else:
                parts.append(slab(f"Strip{side}{k}", sign * mid, along, WALK_Y, MARGIN, length, KERB, PAVING_TINT,
                                  material="Pavement"))
            # Trees down the middle of the strip and lights at its kerb, both clear of the ends.
            t = a + 12.0
            n = 0
            while t < b - 8.0:
                if abs(t) < INSIDE - 20.0:
                    x, z = (t, sign * mid) if axis == 0 else (sign * mid, t)
                    parts.append(tree(f"Tree{side}{k}_{n}", x, z, WALK_Y, rng))
                    lx, lz = (t + 6.0, sign * (inner + 0.6)) if axis == 0 else (sign * (inner + 0.6), t + 6.0)
                    yaw = (180 if sign > 0 else 0) if axis == 0 else (270 if sign > 0 else 90)
                    if abs(t + 6.0) < inner - 8.0:
                        parts.append(street_light(f"Light{side}{k}_{n}", lx, lz, yaw))
                    n += 1
                t += 24.0
    # Red and white barriers across the exit streets, just inside the boundary.
    for g in gaps:
        for side, axis, sign in sides:
            for k in range(7):
                along = g - STREET / 2 + 1.0 + k * 2.0
                color = BARRIER_RED if k % 2 == 0 else WHITE_PAINT
                across = sign * (INSIDE - 0.6)
                centre = [along, STREET_Y + 0.55, across] if axis == 0 else [across, STREET_Y + 0.55, along]
                size = [2.0, 1.1, 0.4] if axis == 0 else [0.4, 1.1, 2.0]
                parts.append(box(f"Barrier{side}{int(g)}_{k}", centre, size, color))
    return node("Margin", children=parts)


def make_walls():
    """Invisible walls round the map on the "Ignore Raycast" layer: they stop bodies but not the
    camera's or the weapons' rays."""
    walls = []
    thick = 2.0
    height = WALL_TOP - GROUND_Y
    y = GROUND_Y + height / 2
    span = 2 * (INSIDE + thick)
    for name, centre, size in (("North", [0, y, INSIDE + thick / 2], [span, height, thick]),
                               ("South", [0, y, -INSIDE - thick / 2], [span, height, thick]),
                               ("East", [INSIDE + thick / 2, y, 0], [thick, height, span]),
                               ("West", [-INSIDE - thick / 2, y, 0], [thick, height, span])):
        walls.append(node(name, centre, scale=size, components=[dict(BOX_COLLIDER)], layer=2))
    return node("Boundary", children=walls)


# ---- Traffic ------------------------------------------------------------------------------------

def right_of(dx, dz):
    """The right-hand side of a heading on the ground (left-handed axes, +Y up)."""
    return dz, -dx


def yaw_of(dx, dz):
    return math.degrees(math.atan2(dx, dz)) % 360.0


def loop_corners(x0, x1, z0, z1, clockwise, offset):
    """Lane corners of a loop round the rectangle of street centre lines, driving on the right:
    clockwise (right turns) keeps the inside on the right, so its lane is `offset` inside the
    rectangle; anticlockwise keeps it on the left, `offset` outside."""
    grow = -offset if clockwise else offset
    a0, a1, b0, b1 = x0 - grow, x1 + grow, z0 - grow, z1 + grow
    corners = [(a0, b0), (a0, b1), (a1, b1), (a1, b0)]  # west side northwards first: clockwise seen from above
    return corners if clockwise else corners[::-1]


def subdivide(points, closed, spacing):
    """Waypoints along a polyline: every corner, and evenly between, at most `spacing` apart."""
    out = []
    n = len(points)
    for i in range(n if closed else n - 1):
        (ax, az), (bx, bz) = points[i], points[(i + 1) % n]
        pieces = max(1, math.ceil(math.hypot(bx - ax, bz - az) / spacing - 1e-9))
        for k in range(pieces):
            out.append((ax + (bx - ax) * k / pieces, az + (bz - az) * k / pieces))
    if not closed:
        out.append(points[-1])
    return out


def chain(name, points, closed, y=STREET_Y):
    """Waypoint objects with their headings, at height y; links are added by link_chains."""
    nodes = []
    n = len(points)
    for i, (x, z) in enumerate(points):
        if closed:
            (px, pz), (qx, qz) = points[i - 1], points[(i + 1) % n]
        else:
            (px, pz) = points[max(i - 1, 0)]
            (qx, qz) = points[min(i + 1, n - 1)]
        # The heading through the node: along its lane, halfway round at a corner.
        dx, dz = qx - px, qz - pz
        nodes.append({"name": f"W{i:02d}", "position": [x, y, z], "rotation": [0, yaw_of(dx, dz), 0]})
    return {"name": name, "nodes": nodes, "closed": closed}


# The lines along the north-south exit streets (metres on the z axis): each starts just inside
# the ring road, crosses the city and the ring road at the far side and ends in the margin short
# of the boundary, where its vehicles jump to the start of the parallel line. The start is clear
# of the junction behind it, so nothing queues where vehicles land, and nothing drives beside an
# end, where a vehicle turns towards its jump for a frame.
LINE_START = 200.0
LINE_END = INSIDE - 8.0  # a bus's nose stays short of the barrier
# Blocks with a loop of traffic round them; none inside a looping car's route, so they share no lane.
BLOCK_LOOPS = [(0, 0), (2, 1), (5, 3), (3, 3), (1, 5), (4, 5)]
# The loops keep to the kerb side of the kerb lane: a car turning a corner swings its tail 2.3 m
# out from where it turns, and a bus passing in the lane beside (a line) reaches 1.25 m to its side
# of its lane, so in the middle of the kerb lane the two would touch. 0.4 m from the kerb.
LOOP_LANE = LANE / 2 + LANE + 0.4
# Looping cars' routes: the south-west block of each 2 x 2 group they drive round.
CAR_ROUTES = [(0, 3), (3, 0), (2, 4)]
# Junctions, where lanes cross at grade: a route's stop line lies STOP_LINE before the first lane
# it crosses there (a bus waiting at it keeps its nose 2.75 m short of that lane's centre) and it
# leaves the junction JUNCTION_EXIT past the last (a bus's tail is as far past it). Crossings
# nearer each other than JUNCTION_REACH are one junction.
STOP_LINE = 8.0
JUNCTION_EXIT = 8.0
JUNCTION_REACH = 12.0
MIN_NODE_GAP = 5.0  # m between waypoints of a route


def make_traffic():
    """The traffic routes, as polylines of waypoints; the lines that end in a jump, by name, with
    the line each jumps to; and the junctions where routes cross, with their centres."""
    routes = []
    spacing = 16.0
    inner_lane = LANE / 2          # 1.75 m: the lane beside the centre line
    # Loops round single blocks, clockwise in the kerb lane.
    for bx, bz in BLOCK_LOOPS:
        x0, x1 = street_centre(bx), street_centre(bx + 1)
        z0, z1 = street_centre(bz), street_centre(bz + 1)
        pts = subdivide(loop_corners(x0, x1, z0, z1, True, LOOP_LANE), True, spacing)
        routes.append({"name": f"BlockLoop_{bx}_{bz}", "pts": pts, "closed": True})
    # The ring road both ways, in the lanes beside the centre line.
    for clockwise in (True, False):
        pts = subdivide(loop_corners(-RING, RING, -RING, RING, clockwise, inner_lane), True, spacing)
        routes.append({"name": "Ring" + ("Clockwise" if clockwise else "Anticlockwise"), "pts": pts, "closed": True})
    # Lines up and down the map on the north-south exit streets, across the ring road at grade at
    # its far side: a vehicle reaching the end jumps to the start of the parallel line.
    lines = []
    for i in EXIT_STREETS:
        c = street_centre(i)
        for heading, dz in (("North", 1), ("South", -1)):
            rx, _ = right_of(0, dz)
            ox = c + rx * inner_lane
            pts = [(ox, -dz * LINE_START), (ox, dz * LINE_END)]
            line = {"name": f"Line{heading}_{i}", "pts": subdivide(pts, False, spacing), "closed": False,
                    "heading": heading}
            lines.append(line)
    routes += lines
    junctions = add_junctions(routes)
    chains = []
    for r in routes:
        ch = chain(r["name"], r["pts"], r["closed"])
        for nd, junction in zip(ch["nodes"], r["junctions"]):
            if junction:
                nd["junction"] = junction
        if "heading" in r:
            ch["heading"] = r["heading"]
        chains.append(ch)
    # High routes for the helicopters: loops over the roofs (the tallest tower with its mast stays
    # under 100 m), one each way at its own height so that they never meet.
    for name, half, height, clockwise in (("SkyLoopClockwise", 150.0, SKY_HEIGHTS[0], True),
                                          ("SkyLoopAnticlockwise", 120.0, SKY_HEIGHTS[1], False)):
        pts = subdivide(loop_corners(-half, half, -half, half, clockwise, 0.0), True, 20.0)
        ch = chain(name, pts, True, STREET_Y + height)
        ch["air"] = True
        chains.append(ch)
    by_heading = {}
    for ch in chains:
        if "heading" in ch:
            by_heading.setdefault(ch["heading"], []).append(ch)
    teleports = {}
    for group in by_heading.values():
        for k, ch in enumerate(group):
            teleports[ch["name"]] = group[(k + 1) % len(group)]["name"]
    return chains, teleports, junctions


def route_segments(r):
    pts = r["pts"]
    n = len(pts)
    return [(pts[k], pts[(k + 1) % n]) for k in range(n if r["closed"] else n - 1)]


def segment_crossing(a, b, c, d):
    """Where segment ab crosses segment cd at more than about 45 degrees: the fractions along
    each, or None."""
    rx, rz = b[0] - a[0], b[1] - a[1]
    sx, sz = d[0] - c[0], d[1] - c[1]
    den = rx * sz - rz * sx
    if abs(den) < 0.7 * math.hypot(rx, rz) * math.hypot(sx, sz):
        return None  # (nearly) parallel: lanes beside each other
    qx, qz = c[0] - a[0], c[1] - a[1]
    t = (qx * sz - qz * sx) / den
    u = (qx * rz - qz * rx) / den
    return (t, u) if 0.0 <= t <= 1.0 and 0.0 <= u <= 1.0 else None


def add_junctions(routes):
    """Finds where the ground routes cross at grade, groups the crossings into junctions, and
    gives each route through a junction a stop line and an exit there: waypoints inserted on its
    polyline, every waypoint from the stop line up to the exit marked with the junction (in
    r["junctions"], one name or None a waypoint). Returns the junctions as (name, x, z)."""
    for r in routes:
        pts = r["pts"]
        along = [0.0]
        for a, b in route_segments(r):
            along.append(along[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        r["along"] = along  # at each point; closed routes end with the length of the loop
    hits = []  # (x, z, {route index: distance along})
    for i, ri in enumerate(routes):
        for j in range(i + 1, len(routes)):
            rj = routes[j]
            for k, (a, b) in enumerate(route_segments(ri)):
                for m, (c, d) in enumerate(route_segments(rj)):
                    hit = segment_crossing(a, b, c, d)
                    if hit is None:
                        continue
                    t, u = hit
                    x, z = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
                    hits.append((x, z, {i: ri["along"][k] + t * (ri["along"][k + 1] - ri["along"][k]),
                                        j: rj["along"][m] + u * (rj["along"][m + 1] - rj["along"][m])}))
    # Crossings near each other are one junction.
    group = list(range(len(hits)))
    def root_of(h):
        while group[h] != h:
            h = group[h]
        return h
    for h in range(len(hits)):
        for g in range(h):
            if math.hypot(hits[h][0] - hits[g][0], hits[h][1] - hits[g][1]) < JUNCTION_REACH:
                group[root_of(h)] = root_of(g)
    clusters = {}
    for h in range(len(hits)):
        clusters.setdefault(root_of(h), []).append(hits[h])
    junctions = []
    spans = {i: [] for i in range(len(routes))}  # per route: (from, to, junction name)
    for n, members in enumerate(sorted(clusters.values(), key=lambda m: (round(m[0][0]), round(m[0][1])))):
        name = f"Junction{n}"
        junctions.append((name, sum(h[0] for h in members) / len(members), sum(h[1] for h in members) / len(members)))
        per_route = {}
        for _, _, alongs in members:
            for i, d in alongs.items():
                per_route.setdefault(i, []).append(d)
        for i, ds in per_route.items():
            spans[i].append((min(ds) - STOP_LINE, max(ds) + JUNCTION_EXIT, name))
    for i, r in enumerate(routes):
        pts, along, total = r["pts"], r["along"], r["along"][-1]
        cuts = sorted(spans[i])
        for lo, hi, name in cuts:
            if lo < 0 or hi > total:
                raise SystemExit(f"{r['name']}: the junction {name} runs past the start of the route")
        def corner(k):
            if not r["closed"] and k in (0, len(pts) - 1):
                return True
            (ax, az), (bx, bz), (cx, cz) = pts[k - 1], pts[k], pts[(k + 1) % len(pts)]
            return abs((bx - ax) * (cz - bz) - (bz - az) * (cx - bx)) > 1e-6
        def point_at(d):
            for k, (a, b) in enumerate(route_segments(r)):
                if along[k] <= d <= along[k + 1]:
                    f = (d - along[k]) / (along[k + 1] - along[k])
                    return (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
            raise ValueError(d)
        marks = [(lo, name) for lo, _, name in cuts] + [(hi, None) for _, hi, _ in cuts]
        out = []  # (distance along, point, is a stop line or exit)
        for k, p in enumerate(pts):
            near = [d for d, _ in marks if abs(d - along[k]) < MIN_NODE_GAP]
            if near and corner(k):
                raise SystemExit(f"{r['name']}: a junction's stop line or exit falls on a corner")
            if not near:
                out.append((along[k], p))
        out += [(d, point_at(d)) for d, _ in marks]
        out.sort(key=lambda e: e[0])
        r["pts"] = [p for _, p in out]
        r["junctions"] = [next((name for lo, hi, name in cuts if lo - 1e-6 <= d < hi - 1e-6), None) for d, _ in out]
    return junctions


def traffic_objects(chains, teleports, junctions, root):
    by_name = {c["name"]: c for c in chains}
    def path(c, i):
        return f"{root}/TrafficRoutes/{c['name']}/{c['nodes'][i]['name']}"

    prev = {}
    nexts = {}
    for c in chains:
        n = len(c["nodes"])
        for i in range(n):
            if i + 1 < n:
                nexts[(c["name"], i)] = (c["name"], i + 1)
            elif c["closed"]:
                nexts[(c["name"], i)] = (c["name"], 0)
            else:
                nexts[(c["name"], i)] = (teleports[c["name"]], 0)
    for k, v in nexts.items():
        prev[v] = k
    groups = []
    for c in chains:
        children = []
        for i, nd in enumerate(c["nodes"]):
            nxt, last = nexts[(c["name"], i)], prev[(c["name"], i)]
            teleport = not c["closed"] and i == len(c["nodes"]) - 1
            comp = {"type": "TrafficWayPoint", "isTeleport": teleport,
                    "nextWayPoint": path(by_name[nxt[0]], nxt[1]),
                    "lastWayPoint": path(by_name[last[0]], last[1])}
            if "junction" in nd:
                comp["junction"] = f"{root}/TrafficRoutes/Junctions/{nd['junction']}"
            children.append(node(nd["name"], nd["position"], rot=nd["rotation"], components=[comp]))
        groups.append(node(c["name"], children=children))
    groups.append(node("Junctions", children=[node(name, [x, STREET_Y, z], components=[{"type": "TrafficJunction"}])
                                              for name, x, z in junctions]))
    return node("TrafficRoutes", children=groups)


def make_car_routes():
    """Routes of the looping cars: round 2 x 2 block groups, clockwise in the kerb lane, through
    the lane corners and the middle of each side. The parents stay at the origin so each point's
    local position is its world position."""
    routes = []
    outer_lane = LANE / 2 + LANE
    for r, (i0, k0) in enumerate(CAR_ROUTES):
        x0, x1 = street_centre(i0), street_centre(i0 + 2)
        z0, z1 = street_centre(k0), street_centre(k0 + 2)
        corners = loop_corners(x0, x1, z0, z1, True, outer_lane)
        pts = []
        for k in range(4):
            (ax, az), (bx, bz) = corners[k], corners[(k + 1) % 4]
            pts.append(((ax + bx) / 2, (az + bz) / 2))
            pts.append((bx, bz))
        # Start in the middle of the first side, facing its far corner; T1.. run round and end
        # back at the start, so the loop T1..Tn closes.
        (sx, sz), (fx, fz) = pts[0], pts[1]
        children = [node("Start", [sx, STREET_Y, sz], rot=[0, yaw_of(fx - sx, fz - sz), 0])]
        order = pts[1:] + pts[:1]
        for t, (x, z) in enumerate(order, start=1):
            children.append(node(f"T{t}", [x, STREET_Y, z]))
        routes.append(node(f"Route{r}", [0, 0, 0], rot=[0, 0, 0], children=children))
    return node("AICarRoutes", [0, 0, 0], rot=[0, 0, 0], children=routes)


# ---- Traffic ------------------------------------------------------------------------------------

# Per kind: base speed (m/s, each vehicle drawn within ±SPEED_SPREAD of it) and the distance
# between centres at which it stops behind what is ahead. The stopping distance keeps a gap even
# behind a bus (half a bus, 5.25 m, and its own half length); the trigger volume reaches 6 m past
# the bonnet, so what it meets is always farther than that at first.
TRAFFIC_KINDS = {"Car": (8.0, 8.5), "Van": (7.0, 9.0), "Bus": (6.0, 12.0), "Helicopter": (12.0, 14.0)}
# The kinds on each kind of route. Long vehicles swing wide at a corner, into the lane beside, so
# only cars go round the loops and the ring; vans and buses keep to the straight lines.
TRAFFIC_MIX = {"BlockLoop": [("Car", 1.0)], "Ring": [("Car", 1.0)],
               "Line": [("Car", 0.45), ("Van", 0.25), ("Bus", 0.3)]}
SPEED_SPREAD = 0.4
# Everything on the lines drives at one speed: a faster vehicle would close up behind a slower
# one, and a queue at a line's end would land its vehicles onto each other at the other side.
LINE_SPEED = 7.0
# Metres between vehicles as they start, per kind of route; no vehicle starts within
# JUNCTION_CLEARANCE of a lane that crosses its own.
TRAFFIC_SPACING = {"BlockLoop": 48.0, "Ring": 60.0, "Line": 58.0, "SkyLoop": 250.0}
JUNCTION_CLEARANCE = 10.0
TRAFFIC_SEED = 7      # the traffic does not change with the city's seed
SKY_HEIGHTS = (100.0, 110.0)  # metres over the street of the two helicopter loops
# The right of way between two vehicles that face each other: the lines give way to the rest, and
# everything else settles it by speed, then by which vehicle was made last. Where lanes cross, the
# junctions decide instead (first in goes first).
PRIORITIES = {"Line": 1}
OBSTACLES = {"ground": ["IaCar", "Player", "Enemy"], "air": ["IaCar"]}


def chain_points(c):
    pts = [(n["position"][0], n["position"][2]) for n in c["nodes"]]
    return pts + ([pts[0]] if c["closed"] else [])


def crosses_near(p, heading, chains, own, reach):
    """Whether a lane of another ground route that is not parallel to `heading` passes within
    `reach` of p."""
    for c in chains:
        if c is own or c.get("air"):
            continue
        pts = chain_points(c)
        for a, b in zip(pts, pts[1:]):
            vx, vz = b[0] - a[0], b[1] - a[1]
            length = math.hypot(vx, vz)
            if length < 1e-9 or abs(vx * heading[1] - vz * heading[0]) / length < 0.5:
                continue  # parallel (or nearly): a lane beside this one
            t = min(1.0, max(0.0, ((p[0] - a[0]) * vx + (p[1] - a[1]) * vz) / (length * length)))
            if math.hypot(p[0] - a[0] - t * vx, p[1] - a[1] - t * vz) < reach:
                return True
    return False


def make_traffic_vehicles(chains, root):
    """Vehicles that drive the routes: spread along each one at its spacing, each heading for the
    next node of its lane."""
    rng = random.Random(TRAFFIC_SEED)
    out = []
    counts = {}
    for c in chains:
        family = next(f for f in TRAFFIC_SPACING if c["name"].startswith(f))
        air = c.get("air", False)
        nodes = c["nodes"]
        pts = chain_points(c)
        y = nodes[0]["position"][1]
        lengths = [math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(pts, pts[1:])]
        total = sum(lengths)
        spacing = TRAFFIC_SPACING[family]
        along = rng.uniform(0, spacing / 2)
        last_end = -1e9
        while along < total - (0 if c["closed"] else 12.0):
            mix = TRAFFIC_MIX.get(family, [])
            kind = "Helicopter" if air else rng.choices([k for k, _ in mix], [w for _, w in mix])[0]
            # The segment it starts on, and where on it.
            seg, start = 0, 0.0
            while start + lengths[seg] < along:
                start += lengths[seg]
                seg += 1
            a, b = pts[seg], pts[seg + 1]
            f = (along - start) / lengths[seg]
            x, z = a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f
            heading = ((b[0] - a[0]) / lengths[seg], (b[1] - a[1]) / lengths[seg])
            half = VEHICLES[kind][1] / 2
            # A bus needs its whole length clear of the one before; junctions stay clear.
            if along - half - last_end < 4.0 or "junction" in nodes[seg % len(nodes)] or \
                    (not air and crosses_near((x, z), heading, chains, c, JUNCTION_CLEARANCE + half)):
                along += 6.0
                continue
            speed, stop = TRAFFIC_KINDS[kind]
            counts[kind] = counts.get(kind, 0) + 1
            n = len(nodes)
            prefix = f"{root}/TrafficRoutes/{c['name']}/"
            agent = {"type": "TrafficAgent",
                     "baseSpeed": LINE_SPEED if family == "Line" else round(speed + rng.uniform(-SPEED_SPREAD, SPEED_SPREAD), 2),
                     "distanceAtStop": stop,
                     "rightOfWayPriority": PRIORITIES.get(family, 0),
                     "lastWayPoint": prefix + nodes[seg % n]["name"],
                     "nextWayPoint": prefix + nodes[(seg + 1) % n]["name"],
                     "obstacleTags": OBSTACLES["air" if air else "ground"]}
            out.append({"name": f"{kind}{counts[kind] - 1:03d}", "prefab": f"Vehicle_{kind}",
                        "position": [x, y, z], "rotation": [0, yaw_of(*heading), 0], "components": [agent]})
            last_end = along + half
            along += spacing * rng.uniform(0.8, 1.25)
    return node("TrafficVehicles", children=out)


# ---- Parked vehicles ----------------------------------------------------------------------------

# Footprint across and along, and height, of each kind (metres), from the templates' box colliders;
# a helicopter's footprint is its 10 m rotor disc over its 11 m length.
VEHICLES = {"Car": (1.9, 4.2, 1.55), "Van": (2.0, 5.0, 2.3), "Bus": (2.5, 10.5, 3.1),
            "Helicopter": (10.4, 11.4, 3.0)}
STREET_KINDS = [("Car", 0.6), ("Van", 0.25), ("Bus", 0.15)]
KERB_GAP = 0.35       # between a parked vehicle's side and the kerb
LANE_CLEARANCE = LANE / 2  # least gap from a parked vehicle to the centre line of a driven lane
END_CLEARANCE = 9.0   # kept free at each end of a street segment: crossings and turning traffic
SHAPE_CLEARANCE = 0.3  # least gap to a tree, light, planter, wall or another vehicle
PARKED_TOTAL = 40
PARKING_SEED = 11     # the street and square vehicles do not change with the city's seed
ROOF_HELIPADS = (1, 3)  # mission locations that get a helicopter on a roof nearby
ROOF_HEIGHTS = (8.0, 45.0)  # metres over the street: low enough to be seen from the square


def rotate(x, z, yaw):
    """(x, z) turned by `yaw` degrees about +Y: +Z turns towards +X."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    return x * c + z * s, -x * s + z * c


def world_shapes(root):
    """Boxes (name, min, max) round every solid shape of the city in world space: meshes and box
    colliders. Objects turn only about Y, in quarter turns, and only leaves are scaled."""
    out = []

    def walk(o, origin, yaw):
        pos = o.get("position", [0, 0, 0])
        dx, dz = rotate(pos[0], pos[2], yaw)
        here = [origin[0] + dx, origin[1] + pos[1], origin[2] + dz]
        yaw = (yaw + o.get("rotation", [0, 0, 0])[1]) % 360
        scale = o.get("scale", [1, 1, 1])
        for c in o.get("components", []):
            if c["type"] == "MeshFilter" and c["mesh"] != "Plane":
                tall = 2 if c["mesh"] in ("Cylinder", "Capsule") else 1
                size, centre = [scale[0], scale[1] * tall, scale[2]], here
            elif c["type"] == "BoxCollider" and not c.get("isTrigger"):
                sz, cen = c.get("size", [1, 1, 1]), c.get("center", [0, 0, 0])
                size = [sz[k] * scale[k] for k in range(3)]
                cx, cz = rotate(cen[0] * scale[0], cen[2] * scale[2], yaw)
                centre = [here[0] + cx, here[1] + cen[1] * scale[1], here[2] + cz]
            else:
                continue
            if round(yaw) % 180 == 90:
                size = [size[2], size[1], size[0]]
            out.append((o["name"], [centre[k] - abs(size[k]) / 2 for k in range(3)],
                        [centre[k] + abs(size[k]) / 2 for k in range(3)]))
        for child in o.get("children", []):
            walk(child, here, yaw)

    walk(root, [0, 0, 0], 0)
    return out


def lane_segments(chains, car_routes):
    """The centre lines that traffic drives, as ((x, z), (x, z)) pairs: each waypoint to the next
    (not the jumps of the teleporting lines) and the looping cars' legs."""
    segs = []
    for c in chains:
        if c.get("air"):
            continue  # high over the streets: no lane to keep free
        pts = [(n["position"][0], n["position"][2]) for n in c["nodes"]]
        segs += list(zip(pts, pts[1:] + (pts[:1] if c["closed"] else [])))
    for route in car_routes["children"]:
        pts = [(p["position"][0], p["position"][2]) for p in route["children"]]
        segs.append((pts[0], pts[1]))
        loop = pts[1:]
        segs += list(zip(loop, loop[1:] + loop[:1]))
    return segs


def segment_to_rect(a, b, lo, hi):
    """Distance on the ground from the segment a-b to the rectangle [lo, hi]."""
    def to_rect(px, pz):
        return math.hypot(max(lo[0] - px, 0, px - hi[0]), max(lo[1] - pz, 0, pz - hi[1]))

    def to_segment(px, pz):
        vx, vz = b[0] - a[0], b[1] - a[1]
        t = ((px - a[0]) * vx + (pz - a[1]) * vz) / max(vx * vx + vz * vz, 1e-12)
        t = min(1.0, max(0.0, t))
        return math.hypot(px - a[0] - t * vx, pz - a[1] - t * vz)

    # A segment that crosses the rectangle passes through it: sample it finely enough for a car.
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    steps = max(1, math.ceil(length / 0.25))
    best = min(to_rect(a[0] + (b[0] - a[0]) * k / steps, a[1] + (b[1] - a[1]) * k / steps) for k in range(steps + 1))
    corners = [(lo[0], lo[1]), (lo[0], hi[1]), (hi[0], lo[1]), (hi[0], hi[1])]
    return min(best, min(to_segment(*c) for c in corners))


class Parking:
    """Places vehicles where they fit: standing level on one surface, clear of every shape of the
    city and of the vehicles already placed, and, on the streets, clear of the driven lanes."""

    def __init__(self, shapes, lanes):
        self.shapes = list(shapes)
        self.lanes = lanes
        self.placed = []

    def footprint(self, kind, x, z, yaw):
        across, along, _ = VEHICLES[kind]
        hx, hz = (across / 2, along / 2) if round(yaw) % 180 == 0 else (along / 2, across / 2)
        return (x - hx, z - hz), (x + hx, z + hz)

    def fits(self, kind, x, base, z, yaw, lanes=True):
        lo, hi = self.footprint(kind, x, z, yaw)
        top = base + VEHICLES[kind][2]
        m = SHAPE_CLEARANCE
        for _, smin, smax in self.shapes:
            if smax[1] <= base + 0.05 or smin[1] >= top:
                continue  # the ground it stands on, or over its roof
            if smin[0] < hi[0] + m and smax[0] > lo[0] - m and smin[2] < hi[1] + m and smax[2] > lo[1] - m:
                return False
        for px, pz in ((lo[0], lo[1]), (lo[0], hi[1]), (hi[0], lo[1]), (hi[0], hi[1]), (x, z)):
            under = [smax[1] for _, smin, smax in self.shapes
                     if smin[0] <= px <= smax[0] and smin[2] <= pz <= smax[2] and smax[1] <= base + 0.05]
            if not under or abs(max(under) - base) > 0.08:
                return False  # not standing level on one surface
        if lanes:
            c = LANE_CLEARANCE
            near = [(a, b) for a, b in self.lanes
                    if min(a[0], b[0]) < hi[0] + c and max(a[0], b[0]) > lo[0] - c
                    and min(a[1], b[1]) < hi[1] + c and max(a[1], b[1]) > lo[1] - c]
            if any(segment_to_rect(a, b, lo, hi) < c for a, b in near):
                return False
        return True

    def place(self, kind, x, base, z, yaw, lanes=True):
        if not self.fits(kind, x, base, z, yaw, lanes):
            return False
        lo, hi = self.footprint(kind, x, z, yaw)
        self.shapes.append((kind, [lo[0], base, lo[1]], [hi[0], base + VEHICLES[kind][2], hi[1]]))
        self.placed.append((kind, x, base, z, yaw))
        return True

    def fill_side(self, rng, axis, line, a, b, side, count):
        """Up to `count` vehicles along one kerb of the segment a-b of a street, facing the way the
        traffic on that side drives (on the right)."""
        t = a + END_CLEARANCE + rng.uniform(0.0, 4.0)
        done = 0
        while done < count:
            kind = rng.choices([k for k, _ in STREET_KINDS], [w for _, w in STREET_KINDS])[0]
            across, along, _ = VEHICLES[kind]
            if t + along > b - END_CLEARANCE:
                break
            centre, off = t + along / 2, side * (STREET / 2 - KERB_GAP - across / 2)
            if axis == "z":
                x, z, yaw = line + off, centre, 0 if side > 0 else 180
            else:
                x, z, yaw = centre, line + off, 270 if side > 0 else 90
            if self.place(kind, x, STREET_Y, z, yaw):
                done += 1
            t += along + rng.uniform(1.5, 7.0)
        return done

    def find_spot(self, kind, x0, x1, z0, z1, base, step=1.0):
        """The first spot in the rectangle (scanned from its middle outwards) where `kind` fits."""
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        spots = [(cx + i * step, cz + k * step)
                 for i in range(-int((x1 - x0) / 2 / step), int((x1 - x0) / 2 / step) + 1)
                 for k in range(-int((z1 - z0) / 2 / step), int((z1 - z0) / 2 / step) + 1)]
        spots.sort(key=lambda p: (math.hypot(p[0] - cx, p[1] - cz), p))
        for x, z in spots:
            for yaw in (0, 90):
                if self.fits(kind, x, base, z, yaw, lanes=False):
                    return x, z, yaw
        return None


def street_sides():
    """Every kerb of every street segment between two blocks: (axis, line, a, b, side); side is +1
    or -1, the side of the centre line (+X for streets along Z, +Z for streets along X)."""
    out = []
    for i in range(STREETS):
        for j in range(BLOCKS):
            a, b = block_centre(j) - BLOCK / 2, block_centre(j) + BLOCK / 2
            for axis in ("z", "x"):
                for side in (1, -1):
                    out.append((axis, street_centre(i), a, b, side))
    return out


def sides_of_block(bx, bz, first_axis_x_side):
    """The four kerbs that face block (bx, bz), the one on its `first_axis_x_side` (+1 east, -1
    west) first."""
    x0, x1 = street_centre(bx), street_centre(bx + 1)
    z0, z1 = street_centre(bz), street_centre(bz + 1)
    a_z, b_z = block_centre(bz) - BLOCK / 2, block_centre(bz) + BLOCK / 2
    a_x, b_x = block_centre(bx) - BLOCK / 2, block_centre(bx) + BLOCK / 2
    east, west = ("z", x1, a_z, b_z, -1), ("z", x0, a_z, b_z, 1)
    north, south = ("x", z1, a_x, b_x, -1), ("x", z0, a_x, b_x, 1)
    return [east, west, north, south] if first_axis_x_side > 0 else [west, east, north, south]


def make_parked_vehicles(city, chains, car_routes, locations):
    shapes = world_shapes(city)
    parking = Parking(shapes, lane_segments(chains, car_routes))
    rng = random.Random(PARKING_SEED)
    core = BLOCK / 2 - SIDEWALK
    used = set()
    # Round each mission location: five on the kerbs round its block, those of the street its
    # square opens onto first (where a looping car drives the kerb lane, the other streets take
    # them), and one on the square, at an end away from the gangsters; two there when the streets
    # had no room for all five.
    for n, (bx, bz) in enumerate(PLAZAS):
        opens = 1 if block_centre(bx) < 0 else -1  # the square is on the block's half towards the middle
        left = 5
        for k, side in enumerate(sides_of_block(bx, bz, opens)):
            left -= parking.fill_side(rng, *side, min(left, 3 if k == 0 else 2))
            used.add(side)
        lx, lz = locations[n]
        half_w = (core - 1.0) / 2
        on_square = 2 if left > 0 else 1
        for along in ((15.0, -15.0) if n % 2 == 0 else (-15.0, 15.0)):
            kind = "Van" if n % 2 == 0 else "Car"
            x = lx - opens * (half_w - 2.0 - VEHICLES[kind][0] / 2)
            if on_square and parking.place(kind, x, SQUARE_Y, lz + along, 0 if along > 0 else 180, lanes=False):
                on_square -= 1
    # Helicopters: on the roofs nearest two of the locations, and in the park.
    roofs = [(smin, smax) for name, smin, smax in shapes if name.endswith("_Roof")
             and ROOF_HEIGHTS[0] < smax[1] - STREET_Y < ROOF_HEIGHTS[1]]
    for n in ROOF_HELIPADS:
        lx, lz = locations[n]
        for smin, smax in sorted(roofs, key=lambda r: (math.hypot((r[0][0] + r[1][0]) / 2 - lx,
                                                                  (r[0][2] + r[1][2]) / 2 - lz), r[0])):
            spot = parking.find_spot("Helicopter", smin[0] + 0.5, smax[0] - 0.5, smin[2] + 0.5, smax[2] - 0.5, smax[1])
            if spot:
                parking.place("Helicopter", spot[0], smax[1], spot[1], spot[2], lanes=False)
                break
    px, pz = block_centre(PARK[0]), block_centre(PARK[1])
    for base in (WALK_Y + 0.06, WALK_Y + 0.03, WALK_Y + 0.02):  # lawn, path cross, paths
        spot = parking.find_spot("Helicopter", px - core, px + core, pz - core, pz + core, base)
        if spot:
            parking.place("Helicopter", spot[0], base, spot[1], spot[2], lanes=False)
            break
    # The rest along the other free kerbs, spread over the city.
    others = [s for s in street_sides() if s not in used]
    rng.shuffle(others)
    for side in others:
        if len(parking.placed) >= PARKED_TOTAL:
            break
        parking.fill_side(rng, *side, min(rng.randint(1, 3), PARKED_TOTAL - len(parking.placed)))
    counts = {}
    children = []
    for kind, x, base, z, yaw in parking.placed:
        counts[kind] = counts.get(kind, 0) + 1
        children.append({"name": f"{kind}{counts[kind] - 1:02d}", "prefab": f"Vehicle_{kind}",
                         "position": [x, base, z], "rotation": [0, yaw, 0]})
    return node("ParkedVehicles", children=children)


# ---- The city -----------------------------------------------------------------------------------

PARK = (2, 3)
PLAZAS = [(1, 1), (4, 1), (4, 4), (1, 4)]  # south-west, south-east, north-east, north-west


def make(seed):
    rng = random.Random(seed)
    root = "City"
    children = [
        # Seen beyond the boundary only; nothing can reach it, so it has no collider.
        node("Surroundings", [0, GROUND_Y - 0.02, 0], scale=[4000, 1, 4000],
             components=renderer("Plane", SURROUNDINGS, shadows=False)),
        # Under everything inside the boundary, below the street slab: a floor that never shows.
        node("Ground", [0, GROUND_Y - 1.0, 0], scale=[2 * INSIDE + 16, 2.0, 2 * INSIDE + 16],
             components=[dict(BOX_COLLIDER)]),
        slab("Street", 0, 0, STREET_Y, 2 * INSIDE + 4, 2 * INSIDE + 4, STREET_SLAB, [1, 1, 1],
             material="Street_Asphalt"),
        make_markings(),
    ]
    blocks = []
    for bx in range(BLOCKS):
        for bz in range(BLOCKS):
            kind = "park" if (bx, bz) == PARK else "plaza" if (bx, bz) in PLAZAS else "city"
            blocks.append(make_block(rng, bx, bz, kind, 1 if block_centre(bx) < 0 else -1))
    children.append(node("Blocks", children=blocks))
    children.append(make_margin(rng))
    children.append(make_walls())

    # On the park's east sidewalk, looking north up the middle street.
    park_x = block_centre(PARK[0])
    children.append(node("PlayerSpawn", [park_x + BLOCK / 2 - 2.5, WALK_Y, block_centre(PARK[1])], rot=[0, 0, 0]))
    locations = []
    for n, (bx, bz) in enumerate(PLAZAS):
        side = 1 if block_centre(bx) < 0 else -1
        core = BLOCK / 2 - SIDEWALK
        x = block_centre(bx) + side * (1.0 + core) / 2
        locations.append(node(f"Location{n}", [x, SQUARE_Y, block_centre(bz)]))
    children.append(node("MissionLocations", children=locations))

    chains, teleports, junctions = make_traffic()
    children.append(traffic_objects(chains, teleports, junctions, root))
    car_routes = make_car_routes()
    children.append(car_routes)
    children.append(make_parked_vehicles(node(root, children=children), chains, car_routes,
                                         [(l["position"][0], l["position"][2]) for l in locations]))
    children.append(make_traffic_vehicles(chains, root))
    # Last, so every collider above exists when the surface gathers them as it wakes.
    children.append(node("Navigation", components=[
        {"type": "NavMeshSurface", "cacheFile": "gameplay.navmesh", "layerMask": -1, "settings": NAV_SETTINGS}]))
    return {"object": node(root, [0, 0, 0], rot=[0, 0, 0], children=children)}


def rounded(o):
    if isinstance(o, float):
        r = round(o, 3)
        return int(r) if r == int(r) else r
    if isinstance(o, list):
        return [rounded(x) for x in o]
    if isinstance(o, dict):
        return {k: rounded(v) for k, v in o.items()}
    return o


def dumps(doc):
    """One object a line, children indented under their parent: small, and readable in a diff."""
    def obj(o, depth):
        pad = " " * depth
        head = {k: v for k, v in o.items() if k != "children"}
        text = pad + json.dumps(head, separators=(", ", ": "))
        if "children" not in o:
            return text
        inner = ",\n".join(obj(c, depth + 1) for c in o["children"])
        return text[:-1] + ', "children": [\n' + inner + "\n" + pad + "]}"
    return '{"object":\n' + obj(doc["object"], 1) + "\n}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=2024)
    parser.add_argument("--out", type=Path,
                        default=Path(__file__).resolve().parent.parent / "assets/prefabs/City.json")
    parser.add_argument("--bakeable", action="store_true",
                        help="group each block's buildings, paint them with materials and add the MeshMerger "
                             "that bakes them (see tools/bake_city.sh)")
    args = parser.parse_args()
    global BAKEABLE
    BAKEABLE = args.bakeable
    doc = rounded(make(args.seed))
    args.out.write_text(dumps(doc) + "\n")
    print(f"wrote {args.out}")
    materials = args.out.resolve().parent.parent / "materials"
    materials.mkdir(exist_ok=True)
    for name, m in sorted(MATERIALS.items()):
        (materials / f"{name}.json").write_text(json.dumps(m, indent=1) + "\n")
    print(f"wrote {len(MATERIALS)} materials in {materials}")
    if not PAINTS:
        return
    for name, rgb in sorted(PAINTS.items()):
        (materials / f"{name}.json").write_text(json.dumps({"color": rgb}) + "\n")
    print(f"wrote {len(PAINTS)} paints in {materials}")


if __name__ == "__main__":
    main()
