#!/usr/bin/env python3
"""Makes the street paint models of assets/models/streets/:

  crossing.glb   the markings of one crossing over a 14 m carriageway, 14 m along it, centred on
                 the origin at y = 0 and facing up: the edge lines, a zebra of thirteen 0.5 m
                 stripes 4 m long across the middle, and a stop line 0.4 m deep on each side,
                 before the zebra for traffic keeping to the right (x across the street, z along
                 it; the stop line on the +x half lies at z < 0, the one on the -x half at z > 0)

The markings are flat quads of one plain paint material, so the asphalt under them is the street's
own and the paint stays sharp down a street at any texture filtering (a crossing drawn as a texture
over the whole carriageway needed anisotropic filtering to keep its stripes, which a software or
low-end GPU pays for on every pixel of the street). All crossings are one instanced draw call.

    tools/make_street_models.py              # writes the files (the same bytes each time)
    tools/make_street_models.py --check      # exits 1 when a committed file differs

Written directly as glTF 2.0 binaries (no modelling tool needed for flat quads). Like every model
the game reads, the file's X axis is the mirror of the game's (the importer mirrors X back), and
triangles wind counter-clockwise seen from the front, as glTF has them."""

import argparse
import json
import struct
import sys
from pathlib import Path

STREET = 14.0  # m, kerb to kerb, and the crossing's length along the street
LINE_WHITE = (0.78, 0.78, 0.75)  # as shown on the screen (sRGB), the colour of the street's lines

# Rectangles in metres on the tile: (x0, z0, x1, z1), x across from the tile's -x edge, z along
# from its -z edge (the same layout as the crossing texture had).
EDGES = [(0.30, 0.0, 0.45, STREET), (13.55, 0.0, 13.70, STREET)]
ZEBRA = [(0.55 + k, 5.0, 1.05 + k, 9.0) for k in range(13)]
STOP_LINES = [(0.45, 9.7, 6.95, 10.1), (7.05, 3.9, 13.55, 4.3)]


def linear(c):
    """An sRGB channel as glTF's linear colour factor."""
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def quads_mesh(rects):
    """Positions, normals and indices of the rectangles as up-facing quads, centred on the tile,
    in the game's axes; the file has them with x mirrored."""
    positions, normals, indices = [], [], []
    for x0, z0, x1, z1 in rects:
        base = len(positions)
        for x, z in ((x0, z0), (x1, z0), (x1, z1), (x0, z1)):
            positions.append((STREET / 2 - x, 0.0, z - STREET / 2))
            normals.append((0.0, 1.0, 0.0))
        # Counter-clockwise seen from above in the file's (mirrored) axes: glTF's front faces up.
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return positions, normals, indices


def glb(name, material, rects):
    positions, normals, indices = quads_mesh(rects)
    pos_bytes = b"".join(struct.pack("<3f", *p) for p in positions)
    nrm_bytes = b"".join(struct.pack("<3f", *n) for n in normals)
    idx_bytes = b"".join(struct.pack("<H", i) for i in indices)
    idx_bytes += b"\0" * (-len(idx_bytes) % 4)
    binary = pos_bytes + nrm_bytes + idx_bytes
    lo = [min(p[k] for p in positions) for k in range(3)]
    hi = [max(p[k] for p in positions) for k in range(3)]
    doc = {
        "asset": {"version": "2.0", "generator": "tools/make_street_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": name, "mesh": 0}],
        "meshes": [{"name": name, "primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2,
                                                  "material": 0}]}],
        "materials": [{"name": material,
                       "pbrMetallicRoughness": {"baseColorFactor": [round(linear(c), 4) for c in LINE_WHITE] + [1.0],
                                                "metallicFactor": 0.0, "roughnessFactor": 0.8}}],
        "buffers": [{"byteLength": len(binary)}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": 0, "byteLength": len(pos_bytes), "target": 34962},
            {"buffer": 0, "byteOffset": len(pos_bytes), "byteLength": len(nrm_bytes), "target": 34962},
            {"buffer": 0, "byteOffset": len(pos_bytes) + len(nrm_bytes), "byteLength": 2 * len(indices),
             "target": 34963},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": len(positions), "type": "VEC3", "min": lo, "max": hi},
            {"bufferView": 1, "componentType": 5126, "count": len(normals), "type": "VEC3"},
            {"bufferView": 2, "componentType": 5123, "count": len(indices), "type": "SCALAR"},
        ],
    }
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    chunks = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(binary), 0x004E4942) + binary
    return struct.pack("<III", 0x46546C67, 2, 12 + len(chunks)) + chunks


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", type=Path, default=Path(__file__).resolve().parent.parent / "assets/models/streets")
    ap.add_argument("--check", action="store_true", help="compare with the files instead of writing them")
    args = ap.parse_args()
    files = {"crossing.glb": glb("Crossing", "Paint", EDGES + ZEBRA + STOP_LINES)}
    stale = []
    for file, data in files.items():
        path = args.out / file
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(str(path))
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        print(f"wrote {path} ({len(data)} bytes)")
    if stale:
        print("out of date (run tools/make_street_models.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
