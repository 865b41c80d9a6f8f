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
import sys

from picturelib import inside, png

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
        data = png(colour_at, size)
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
