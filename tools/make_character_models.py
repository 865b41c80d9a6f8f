#!/usr/bin/env python3
"""Writes the jointed character models: assets/prefabs/HeroModel.json, HeroModelCaped.json,
GangsterModel.json and DummyModel.json.

Each model is a tree of joints (empty objects the pose component turns) with the meshes hanging
below them, so that a limb swings about its shoulder, elbow, hip or knee. Joint names are the
ones HumanoidPose looks for (src/platform/anim/HumanoidPose.h). The figure is 1.8 m tall with
its feet at y = 0 and faces +Z; a mesh of the built-in shapes is 1 m across at scale 1 (the
capsule and the cylinder are 2 m tall).

    tools/make_character_models.py [--out assets/prefabs]
"""

import argparse
import json
import os

HERO = {
    "suit": [0.1, 0.24, 0.62],
    "trim": [0.95, 0.76, 0.2],
    "skin": [0.93, 0.76, 0.62],
    "hair": [0.12, 0.09, 0.07],
    "boots": [0.08, 0.08, 0.12],
    "legs": [0.1, 0.24, 0.62],
    "eyes": [0.1, 0.12, 0.2],
    "cape": [0.78, 0.08, 0.1],
}
GANGSTER = {
    "suit": [0.17, 0.17, 0.19],   # jacket
    "trim": [0.32, 0.2, 0.12],    # belt
    "skin": [0.74, 0.55, 0.42],
    "hair": [0.05, 0.05, 0.06],   # beanie
    "boots": [0.06, 0.05, 0.05],
    "legs": [0.1, 0.11, 0.14],    # trousers
    "eyes": [0.04, 0.04, 0.05],   # sunglasses
    "metal": [0.12, 0.12, 0.13],
    "wood": [0.3, 0.19, 0.1],
}
DUMMY = {
    "suit": [0.78, 0.68, 0.52],
    "trim": [0.62, 0.52, 0.38],
    "skin": [0.78, 0.68, 0.52],
    "boots": [0.62, 0.52, 0.38],
    "legs": [0.78, 0.68, 0.52],
}


def r3(v):
    return [round(x, 4) for x in v]


def mesh(name, shape, color, position, scale, rotation=None):
    o = {"name": name, "position": r3(position), "scale": r3(scale),
         "components": [{"type": "MeshFilter", "mesh": shape},
                        {"type": "MeshRenderer", "color": color}]}
    if rotation:
        o["rotation"] = rotation
    return o


def joint(name, position, children, rotation=None):
    o = {"name": name, "position": r3(position)}
    if rotation:
        o["rotation"] = rotation
    o["children"] = children
    return o


def arm(side, c):
    """Shoulder joint at the top of the upper arm; the arm hangs along -Y, a little outwards."""
    s = -1 if side == "Left" else 1
    return joint(side + "Shoulder", [s * 0.31, 0.17, 0], [
        mesh(side + "UpperArmMesh", "Capsule", c["suit"], [0, -0.14, 0], [0.13, 0.17, 0.13]),
        joint(side + "Arm", [0, -0.29, 0], [
            mesh(side + "ForearmMesh", "Capsule", c["suit"], [0, -0.13, 0], [0.12, 0.15, 0.12]),
            joint(side + "Hand", [0, -0.27, 0], [
                mesh(side + "HandMesh", "Sphere", c["skin"], [0, -0.05, 0], [0.12, 0.12, 0.12]),
            ] + (c.get("_rightHand", []) if side == "Right" else [])),
        ]),
    ], rotation=[0, 0, s * 8])


def leg(side, c):
    s = -1 if side == "Left" else 1
    return joint(side + "Hip", [s * 0.12, -0.05, 0], [
        mesh(side + "ThighMesh", "Capsule", c["legs"], [0, -0.2, 0], [0.17, 0.23, 0.17]),
        joint(side + "Leg", [0, -0.42, 0], [
            mesh(side + "ShinMesh", "Capsule", c["legs"], [0, -0.17, 0], [0.16, 0.2, 0.16]),
            joint(side + "Foot", [0, -0.36, 0], [
                mesh(side + "BootMesh", "Box", c["boots"], [0, -0.02, 0.03], [0.16, 0.2, 0.26]),
            ]),
        ]),
    ])


def head(c, kind):
    parts = [mesh("HeadMesh", "Sphere", c["skin"], [0, 0.12, 0], [0.25, 0.27, 0.25])]
    if kind == "hero":
        parts.append(mesh("Hair", "Sphere", c["hair"], [0, 0.18, -0.02], [0.26, 0.17, 0.26]))
        for s, n in ((-1, "LeftEye"), (1, "RightEye")):
            parts.append(mesh(n, "Sphere", c["eyes"], [s * 0.048, 0.135, 0.112], [0.035, 0.035, 0.02]))
    elif kind == "gangster":
        parts.append(mesh("Beanie", "Sphere", c["hair"], [0, 0.2, -0.005], [0.262, 0.15, 0.262]))
        parts.append(mesh("Sunglasses", "Box", c["eyes"], [0, 0.135, 0.112], [0.17, 0.04, 0.03]))
    return parts


def rifle(c):
    """A rifle along the forearm (the hand's -Y), grip in the hand, stock towards the elbow."""
    return [joint("Rifle", [0, -0.05, 0.04], [
        mesh("RifleBody", "Box", c["metal"], [0, -0.12, 0], [0.05, 0.62, 0.09]),
        mesh("RifleStock", "Box", c["wood"], [0, 0.24, -0.01], [0.05, 0.2, 0.11]),
        mesh("RifleMagazine", "Box", c["metal"], [0, -0.08, -0.08], [0.04, 0.08, 0.12]),
        mesh("RifleBarrel", "Cylinder", c["metal"], [0, -0.5, 0.01], [0.025, 0.1, 0.025]),
    ])]


def cape(c):
    """Hangs from the shoulders in two pieces so that it can billow."""
    return [
        mesh("CapeCollar", "Box", c["cape"], [0, 0.21, -0.12], [0.5, 0.06, 0.12]),
        joint("Cape", [0, 0.19, -0.145], [
            mesh("CapeUpper", "Box", c["cape"], [0, -0.25, 0], [0.56, 0.52, 0.035]),
            joint("CapeTip", [0, -0.5, 0], [
                mesh("CapeLower", "Box", c["cape"], [0, -0.23, 0], [0.6, 0.48, 0.035]),
            ]),
        ], rotation=[8, 0, 0]),
    ]


def figure(name, c, kind, with_cape=False):
    chest = [mesh("ChestMesh", "Box", c["suit"], [0, 0.06, 0], [0.5, 0.26, 0.3])]
    if kind == "hero":
        chest.append(mesh("Emblem", "Box", c["trim"], [0, 0.07, 0.155], [0.16, 0.14, 0.02], rotation=[0, 0, 45]))
    if kind == "gangster":
        chest.append(mesh("Collar", "Box", c["suit"], [0, 0.19, -0.02], [0.3, 0.06, 0.2]))
    neck = joint("Neck", [0, 0.22, 0], [
        mesh("NeckMesh", "Cylinder", c["skin"], [0, 0.04, 0], [0.1, 0.05, 0.1]),
        joint("Head", [0, 0.06, 0], head(c, kind)),
    ])
    chest += [neck, arm("Left", c), arm("Right", c)]
    if with_cape:
        chest += cape(c)
    hips = joint("Hips", [0, 0.95, 0], [
        mesh("Belt", "Box", c["trim"], [0, -0.02, 0], [0.45, 0.07, 0.29]),
        mesh("PelvisMesh", "Box", c["legs"], [0, -0.07, 0], [0.4, 0.16, 0.25]),
        joint("Spine", [0, 0.07, 0], [
            mesh("TorsoMesh", "Capsule", c["suit"], [0, 0.16, 0], [0.44, 0.32, 0.27]),
            joint("Chest", [0, 0.24, 0], chest),
        ]),
        leg("Left", c),
        leg("Right", c),
    ])
    return {"object": {"name": name, "children": [hips]}}


def write(out, name, doc):
    path = os.path.join(out, name + ".json")
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    print("wrote", path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "assets", "prefabs"))
    args = ap.parse_args()
    gangster = dict(GANGSTER)
    gangster["_rightHand"] = rifle(GANGSTER)
    write(args.out, "HeroModel", figure("HeroModel", HERO, "hero"))
    write(args.out, "HeroModelCaped", figure("HeroModelCaped", HERO, "hero", with_cape=True))
    write(args.out, "GangsterModel", figure("GangsterModel", gangster, "gangster"))
    write(args.out, "DummyModel", figure("DummyModel", DUMMY, "dummy"))


if __name__ == "__main__":
    main()
