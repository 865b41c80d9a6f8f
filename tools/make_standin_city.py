#!/usr/bin/env python3
"""Makes the stand-in city of the story cut-scene: a grid of blocks with towers of varied
height and colour, streets and a park, as the template assets/prefabs/StandInCity.json.

    tools/make_standin_city.py            # writes the template (deterministic for a seed)
    tools/make_standin_city.py --seed 7   # another city

The gameplay city has its own generator; this one only has to look like a city from the air."""

import argparse
import json
import random
from pathlib import Path

BLOCKS = 6          # blocks per side
BLOCK = 40.0        # metres, block edge
STREET = 14.0       # metres, street width between blocks
PALETTE = [          # facade colours: concrete, sandstone, glass blues, brick
    [0.62, 0.64, 0.68], [0.72, 0.68, 0.58], [0.36, 0.48, 0.62], [0.44, 0.56, 0.70],
    [0.58, 0.36, 0.30], [0.80, 0.80, 0.78], [0.30, 0.34, 0.42],
]


def box(name, pos, size, color):
    return {"name": name, "position": pos, "scale": size,
            "components": [{"type": "MeshFilter", "mesh": "Box"},
                           {"type": "MeshRenderer", "color": color}]}


def make(seed):
    rng = random.Random(seed)
    pitch = BLOCK + STREET
    extent = BLOCKS * pitch
    half = extent / 2
    children = [
        {"name": "Ground", "position": [0, 0, 0], "scale": [extent + 200, 1, extent + 200],
         "components": [{"type": "MeshFilter", "mesh": "Plane"},
                        {"type": "MeshRenderer", "color": [0.20, 0.21, 0.23], "castShadows": False}]},
    ]
    park = (BLOCKS // 2 - 1, BLOCKS // 2)
    for bx in range(BLOCKS):
        for bz in range(BLOCKS):
            cx = -half + STREET / 2 + bx * pitch + BLOCK / 2
            cz = -half + STREET / 2 + bz * pitch + BLOCK / 2
            name = f"Block_{bx}_{bz}"
            parts = [box("Sidewalk", [0, 0.15, 0], [BLOCK + 3, 0.3, BLOCK + 3], [0.55, 0.55, 0.53])]
            if (bx, bz) == park:
                parts.append(box("Lawn", [0, 0.35, 0], [BLOCK, 0.1, BLOCK], [0.28, 0.52, 0.26]))
                for t in range(6):
                    tx, tz = rng.uniform(-15, 15), rng.uniform(-15, 15)
                    parts.append(box(f"Tree{t}", [tx, 3.5, tz], [3.5, 5, 3.5], [0.18, 0.42, 0.20]))
            else:
                lots = rng.choice([1, 2, 4])
                size = BLOCK / (2 if lots == 4 else 1)
                for lot in range(lots):
                    if lots == 1:
                        ox, oz, w, d = 0, 0, BLOCK * 0.8, BLOCK * 0.8
                    elif lots == 2:
                        ox, oz, w, d = (-BLOCK / 4 if lot == 0 else BLOCK / 4), 0, BLOCK * 0.42, BLOCK * 0.8
                    else:
                        ox = -BLOCK / 4 if lot % 2 == 0 else BLOCK / 4
                        oz = -BLOCK / 4 if lot < 2 else BLOCK / 4
                        w = d = size * 0.8
                    centre = abs(cx) + abs(cz) < extent * 0.35
                    h = rng.uniform(30, 90) if centre else rng.uniform(10, 40)
                    color = rng.choice(PALETTE)
                    parts.append(box(f"Tower{lot}", [ox, h / 2 + 0.3, oz], [w, h, d], color))
                    # a darker crown so the skyline reads from the air
                    parts.append(box(f"Roof{lot}", [ox, h + 0.8, oz], [w * 0.7, 1.0, d * 0.7],
                                     [c * 0.6 for c in color]))
            children.append({"name": name, "position": [round(cx, 2), 0, round(cz, 2)], "children": parts})
    return {"object": {"name": "StandInCity", "children": children}}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=1979)
    parser.add_argument("--out", type=Path,
                        default=Path(__file__).resolve().parent.parent / "assets/prefabs/StandInCity.json")
    args = parser.parse_args()
    doc = make(args.seed)

    def rounded(o):
        if isinstance(o, float):
            return round(o, 2)
        if isinstance(o, list):
            return [rounded(x) for x in o]
        if isinstance(o, dict):
            return {k: rounded(v) for k, v in o.items()}
        return o

    args.out.write_text(json.dumps(rounded(doc), indent=1) + "\n")
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
