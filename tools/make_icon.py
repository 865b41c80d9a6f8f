#!/usr/bin/env python3
"""Writes the game's icon: packaging/linux/stormcity.png (256 x 256 RGBA), and the Android
launcher icons under android/app/src/main/res/mipmap-*/ic_launcher.png.

    python3 tools/make_icon.py            # write the icons
    python3 tools/make_icon.py --check    # exit 1 if a committed icon differs from this script

A yellow lightning bolt over a storm-blue disc with a thin light rim, drawn with 4 x 4
supersampling and written with the standard library only (zlib), so the same bytes come out on
every machine.
"""

import argparse
import pathlib
import struct
import sys
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
DESKTOP = ROOT / "packaging" / "linux" / "stormcity.png"
# Android's launcher sizes, pixels: mdpi 48 up to xxxhdpi 192.
ANDROID = {"mdpi": 48, "hdpi": 72, "xhdpi": 96, "xxhdpi": 144, "xxxhdpi": 192}

# The bolt, in units of the icon's side (0..1, y down): a zigzag from the top right to the
# bottom left.
BOLT = [(0.60, 0.10), (0.30, 0.52), (0.47, 0.52), (0.36, 0.90), (0.72, 0.42), (0.54, 0.42), (0.68, 0.10)]

BACKGROUND_IN = (40, 62, 120)   # the disc's centre
BACKGROUND_OUT = (14, 20, 48)   # its edge
RIM = (170, 200, 255)
BOLT_COLOUR = (255, 214, 40)


def inside(polygon, x, y):
    """Even-odd rule."""
    hit = False
    n = len(polygon)
    for i in range(n):
        x0, y0 = polygon[i]
        x1, y1 = polygon[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def colour_at(u, v):
    """RGBA (0..255 floats) at a point of the unit square."""
    dx, dy = u - 0.5, v - 0.5
    r = (dx * dx + dy * dy) ** 0.5
    if r > 0.48:
        return (0.0, 0.0, 0.0, 0.0)
    if inside(BOLT, u, v):
        return (*BOLT_COLOUR, 255.0)
    if r > 0.455:
        return (*RIM, 255.0)
    t = r / 0.455
    return tuple(a + (b - a) * t for a, b in zip(BACKGROUND_IN, BACKGROUND_OUT)) + (255.0,)


def render(size, samples=4):
    rows = []
    for y in range(size):
        row = bytearray([0])  # PNG filter: none
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((x + (sx + 0.5) / samples) / size, (y + (sy + 0.5) / samples) / size)
                    # Colours weighted by their coverage, so the rim blends into transparency.
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            alpha = acc[3] / (samples * samples)
            rgb = [round(a / acc[3]) if acc[3] > 0 else 0 for a in acc[:3]]
            row += bytes(rgb + [round(alpha)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(render(size), 9)) +
            chunk(b"IEND", b""))


def targets():
    yield DESKTOP, 256
    for density, size in ANDROID.items():
        yield ROOT / "android" / "app" / "src" / "main" / "res" / f"mipmap-{density}" / "ic_launcher.png", size


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare with the committed icons instead of writing")
    args = parser.parse_args()
    stale = []
    for path, size in targets():
        data = png(size)
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(path)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
    if stale:
        print("icons differ from tools/make_icon.py: " + ", ".join(str(p.relative_to(ROOT)) for p in stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
