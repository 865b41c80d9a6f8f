#!/usr/bin/env python3
"""Writes the pictures of the menu and gameplay panels into assets/textures/ (128 x 128 RGBA):

    ui_phone.png         the ringing phone of the phone-call panel: a white handset with call waves
    ui_star_filled.png   a gold star of the completion panel
    ui_star_empty.png    the same star, not yet earned: a dark face with a gold rim
    ui_reward_coins.png  the daily rewards: a gold coin with the city's bolt on it,
    ui_reward_gem.png    a blue gem,
    ui_reward_bolt.png   an energy bolt on a violet disc

    python3 tools/make_ui_pictures.py            # write the pictures
    python3 tools/make_ui_pictures.py --check    # exit 1 if a committed picture differs from this script

Each is a list of flat shapes drawn back to front with 4 x 4 supersampling, written with the
standard library only (zlib), so the same bytes come out on every machine.
"""

import argparse
import math
import pathlib
import sys

from picturelib import inside, png

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "textures"
SIZE = 128

# ---- Shapes: each is a test of a point of the unit square (x right, y down) ---------------------


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1, a0=0.0, a1=360.0):
    """Between radii r0 and r1, from angle a0 to a1 (degrees clockwise from +x on screen)."""
    def test(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r0 <= d <= r1:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return a0 <= a <= a1 if a0 <= a1 else (a >= a0 or a <= a1)
    return test


def polygon(points):
    return lambda x, y: inside(points, x, y)


def capsule(x0, y0, x1, y1, r):
    """A thick segment with round ends."""
    def test(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= r
    return test


def star(cx, cy, outer, inner):
    pts = []
    for k in range(10):
        a = math.radians(-90 + k * 36)
        r = outer if k % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def scaled(points, cx, cy, s):
    return [(cx + (x - 0.5) * s, cy + (y - 0.5) * s) for x, y in points]


BOLT = [(0.60, 0.10), (0.30, 0.52), (0.47, 0.52), (0.36, 0.90), (0.72, 0.42), (0.54, 0.42), (0.68, 0.10)]

WHITE = (255, 255, 255)
GOLD = (255, 200, 40)
GOLD_DARK = (196, 128, 16)
GOLD_LIGHT = (255, 232, 140)
SHADOW = (20, 24, 40)


def phone():
    # A handset curved like the phone icons everyone knows: the grip an arc round a point at the top
    # right, the ear and mouth pieces bulging from its ends towards that point, and two call
    # waves in the corner beyond them.
    cx, cy, r = 0.70, 0.30, 0.42
    def end(angle, inward):
        a = math.radians(angle)
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        return x, y, x + (cx - x) * inward, y + (cy - y) * inward
    ex0, ey0, ex1, ey1 = end(172, 0.30)
    mx0, my0, mx1, my1 = end(98, 0.30)
    return [
        (ring(cx, cy, r - 0.075, r + 0.075, 96, 174), WHITE),     # the grip
        (capsule(ex0, ey0, ex1, ey1, 0.095), WHITE),              # ear piece
        (capsule(mx0, my0, mx1, my1, 0.095), WHITE),              # mouth piece
        (ring(0.56, 0.44, 0.22, 0.275, 285, 345), WHITE),        # call waves
        (ring(0.56, 0.44, 0.33, 0.385, 288, 342), WHITE),
    ]


def star_picture(filled):
    outer = [(star(0.5, 0.53, 0.47, 0.20), GOLD_DARK if filled else GOLD)]
    if filled:
        return outer + [(star(0.5, 0.53, 0.39, 0.165), GOLD),
                        (polygon([(0.5, 0.2), (0.40, 0.42), (0.5, 0.38)]), GOLD_LIGHT)]
    return outer + [(star(0.5, 0.53, 0.39, 0.165), (48, 56, 82))]


def coins():
    return [
        (circle(0.5, 0.5, 0.44), GOLD_DARK),
        (circle(0.5, 0.5, 0.38), GOLD),
        (ring(0.5, 0.5, 0.30, 0.33), GOLD_DARK),
        (polygon(scaled(BOLT, 0.5, 0.5, 0.5)), (255, 244, 196)),
    ]


def gem():
    top, crown, girdle, tip = 0.16, 0.36, 0.40, 0.88
    return [
        (polygon([(0.28, top), (0.72, top), (0.92, crown), (0.5, tip), (0.08, crown)]), (30, 90, 200)),
        (polygon([(0.28, top), (0.72, top), (0.62, crown), (0.38, crown)]), (150, 210, 255)),
        (polygon([(0.08, crown), (0.38, crown), (0.5, tip)]), (70, 150, 240)),
        (polygon([(0.62, crown), (0.92, crown), (0.5, tip)]), (20, 70, 170)),
        (polygon([(0.38, crown), (0.62, crown), (0.5, tip)]), (100, 180, 250)),
        (polygon([(0.33, 0.20), (0.45, 0.20), (0.36, girdle - 0.06)]), (230, 245, 255)),
    ]


def energy():
    return [
        (circle(0.5, 0.5, 0.44), (92, 60, 190)),
        (circle(0.5, 0.5, 0.38), (130, 100, 240)),
        (polygon(scaled(BOLT, 0.5, 0.5, 0.72)), (255, 214, 40)),
    ]


PICTURES = {
    "ui_phone": phone(),
    "ui_star_filled": star_picture(True),
    "ui_star_empty": star_picture(False),
    "ui_reward_coins": coins(),
    "ui_reward_gem": gem(),
    "ui_reward_bolt": energy(),
}


def colour_at(shapes):
    """The colour at a point: the last of `shapes` (tests with their colours) that holds it."""
    def at(u, v):
        for test, rgb in reversed(shapes):
            if test(u, v):
                return (*rgb, 255)
        return (0, 0, 0, 0)
    return at


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare with the committed pictures instead of writing")
    args = parser.parse_args()
    stale = []
    for name, shapes in PICTURES.items():
        path = OUT / f"{name}.png"
        data = png(colour_at(shapes), SIZE)
        if args.check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(path)
        else:
            path.write_bytes(data)
            print(f"wrote {path.relative_to(ROOT)}")
    if stale:
        print("pictures differ from tools/make_ui_pictures.py: " + ", ".join(str(p.relative_to(ROOT)) for p in stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
