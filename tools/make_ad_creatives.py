#!/usr/bin/env python3
"""Makes the house-ads creatives of the local ad networks: pictures of the game's heroes over the
city at night, with the game's name and a call to play. Writes PNG files into assets/ads/ (or the
folder given with --out). Pure Python: a small canvas, filled shapes and a 5x7 block font.

    tools/make_ad_creatives.py [--out assets/ads]

Files (sizes in pixels):
    interstitial_hero.png    960x540  the caped hero throwing lightning     (primary interstitial)
    interstitial_hammer.png  960x540  the hero with the hammer              (primary interstitial)
    rewarded_hero.png        960x540  "watch and win"                       (rewarded formats)
    appopen_hero.png         540x960  upright, for app-open ads
    banner_top.png           640x100  the top banner
    banner_rect.png          600x500  the 300x250 loading banner, at twice its size
    darvo_interstitial.png   960x540  the secondary network's interstitial
"""

import argparse
import math
import os
import struct
import zlib

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    " ": ["00000"] * 7,
}

SKY_TOP = (12, 14, 40)
SKY_LOW = (60, 40, 110)
SUIT = (30, 70, 200)
SUIT_DARK = (20, 45, 140)
CAPE = (200, 30, 40)
SKIN = (240, 196, 150)
HAIR = (60, 40, 20)
BOLT = (255, 230, 60)
STEEL = (170, 175, 185)
WOOD = (120, 80, 40)
WHITE = (255, 255, 255)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = bytearray(w * h * 3)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 3
            self.px[i:i + 3] = bytes(c)

    def gradient(self, top, low):
        for y in range(self.h):
            t = y / max(1, self.h - 1)
            c = bytes(int(top[k] + (low[k] - top[k]) * t) for k in range(3))
            row = c * self.w
            self.px[y * self.w * 3:(y + 1) * self.w * 3] = row

    def rect(self, x0, y0, x1, y1, c):
        x0, x1 = max(0, int(x0)), min(self.w, int(x1))
        y0, y1 = max(0, int(y0)), min(self.h, int(y1))
        if x1 <= x0:
            return
        row = bytes(c) * (x1 - x0)
        for y in range(y0, y1):
            i = (y * self.w + x0) * 3
            self.px[i:i + len(row)] = row

    def circle(self, cx, cy, r, c):
        for y in range(int(cy - r), int(cy + r) + 1):
            dy = y - cy
            if abs(dy) > r:
                continue
            dx = math.sqrt(r * r - dy * dy)
            self.rect(cx - dx, y, cx + dx + 1, y + 1, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                self.rect(round(a), y, round(b), y + 1, c)

    def text(self, s, x, y, scale, c, shadow=(0, 0, 0)):
        for ox, oy, col in ((scale // 3 + 1, scale // 3 + 1, shadow), (0, 0, c)):
            cx = x
            for ch in s:
                glyph = FONT[ch]
                for gy, line in enumerate(glyph):
                    for gx, bit in enumerate(line):
                        if bit == "1":
                            self.rect(cx + gx * scale + ox, y + gy * scale + oy, cx + (gx + 1) * scale + ox,
                                      y + (gy + 1) * scale + oy, col)
                cx += 6 * scale

    @staticmethod
    def text_width(s, scale):
        return len(s) * 6 * scale - scale

    def centred_text(self, s, y, scale, c, cx=None):
        cx = self.w / 2 if cx is None else cx
        self.text(s, int(cx - self.text_width(s, scale) / 2), y, scale, c)

    def png(self, path):
        raw = b"".join(b"\x00" + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def skyline(cv, base, seed, unit):
    """Tower blocks along the bottom, with lit windows; deterministic from `seed`."""
    x = 0
    n = seed
    while x < cv.w:
        n = (n * 1103515245 + 12345) & 0x7FFFFFFF
        bw = unit * (3 + n % 4)
        bh = unit * (6 + (n >> 8) % 14)
        shade = 18 + (n >> 4) % 20
        cv.rect(x, base - bh, x + bw, base, (shade, shade, shade + 18))
        for wy in range(int(base - bh + unit), int(base - unit), int(unit * 1.5)):
            for wx in range(int(x + unit * 0.6), int(x + bw - unit * 0.6), int(unit * 1.2)):
                n = (n * 1103515245 + 12345) & 0x7FFFFFFF
                if n % 3 == 0:
                    cv.rect(wx, wy, wx + unit * 0.5, wy + unit * 0.6, (250, 210, 110))
        x += bw + unit * 0.3


def bolt(cv, x, y, s):
    cv.polygon([(x, y), (x + 1.6 * s, y), (x + 0.9 * s, y + 1.6 * s), (x + 1.9 * s, y + 1.6 * s),
                (x + 0.2 * s, y + 4 * s), (x + 0.7 * s, y + 2.2 * s), (x - 0.3 * s, y + 2.2 * s)], BOLT)


def hero(cv, cx, cy, s, caped=True, holding="bolt"):
    """The hero flying up and to the right, one fist raised. `s` is the head's radius."""
    if caped:
        cv.polygon([(cx - 0.9 * s, cy + 1.2 * s), (cx + 0.9 * s, cy + 1.2 * s), (cx + 2.6 * s, cy + 7.5 * s),
                    (cx - 3.4 * s, cy + 8.2 * s)], CAPE)
    # legs
    cv.polygon([(cx - 1.0 * s, cy + 4.6 * s), (cx - 0.1 * s, cy + 4.6 * s), (cx - 0.9 * s, cy + 8.8 * s),
                (cx - 2.0 * s, cy + 8.6 * s)], SUIT_DARK)
    cv.polygon([(cx + 0.1 * s, cy + 4.6 * s), (cx + 1.0 * s, cy + 4.6 * s), (cx + 1.4 * s, cy + 8.6 * s),
                (cx + 0.4 * s, cy + 8.8 * s)], SUIT_DARK)
    # body
    cv.polygon([(cx - 1.3 * s, cy + 1.1 * s), (cx + 1.3 * s, cy + 1.1 * s), (cx + 1.0 * s, cy + 4.8 * s),
                (cx - 1.0 * s, cy + 4.8 * s)], SUIT)
    cv.polygon([(cx - 0.5 * s, cy + 2.0 * s), (cx + 0.5 * s, cy + 2.0 * s), (cx, cy + 3.0 * s)], BOLT)
    cv.rect(cx - 1.0 * s, cy + 4.1 * s, cx + 1.0 * s, cy + 4.6 * s, BOLT)  # belt
    # arms: left down, right raised
    cv.polygon([(cx - 1.3 * s, cy + 1.3 * s), (cx - 0.8 * s, cy + 1.7 * s), (cx - 1.9 * s, cy + 4.3 * s),
                (cx - 2.5 * s, cy + 4.0 * s)], SUIT)
    cv.polygon([(cx + 1.0 * s, cy + 1.2 * s), (cx + 1.4 * s, cy + 1.8 * s), (cx + 2.9 * s, cy - 1.4 * s),
                (cx + 2.4 * s, cy - 1.8 * s)], SUIT)
    cv.circle(cx + 2.7 * s, cy - 1.9 * s, 0.5 * s, SKIN)
    if holding == "bolt":
        bolt(cv, cx + 2.6 * s, cy - 6.4 * s, 1.1 * s)
    elif holding == "hammer":
        cv.polygon([(cx + 2.5 * s, cy - 1.6 * s), (cx + 2.9 * s, cy - 1.8 * s), (cx + 4.3 * s, cy - 5.0 * s),
                    (cx + 3.9 * s, cy - 5.2 * s)], WOOD)
        cv.polygon([(cx + 2.9 * s, cy - 5.4 * s), (cx + 4.7 * s, cy - 6.4 * s), (cx + 5.5 * s, cy - 4.8 * s),
                    (cx + 3.7 * s, cy - 3.8 * s)], STEEL)
    # head
    cv.circle(cx, cy, s, SKIN)
    cv.polygon([(cx - s, cy - 0.2 * s), (cx - 0.8 * s, cy - 0.9 * s), (cx + 0.2 * s, cy - 1.1 * s),
                (cx + s, cy - 0.5 * s), (cx + s, cy - 0.1 * s)], HAIR)
    cv.rect(cx + 0.2 * s, cy - 0.05 * s, cx + 0.45 * s, cy + 0.2 * s, (30, 30, 30))
    cv.rect(cx - 0.45 * s, cy - 0.05 * s, cx - 0.2 * s, cy + 0.2 * s, (30, 30, 30))


def button(cv, label, cx, y, scale, colour):
    w = cv.text_width(label, scale) + scale * 6
    h = scale * 11
    cv.rect(cx - w / 2, y, cx + w / 2, y + h, colour)
    cv.rect(cx - w / 2, y + h - scale, cx + w / 2, y + h, tuple(int(v * 0.6) for v in colour))
    cv.centred_text(label, int(y + scale * 2), scale, WHITE, cx)


def wide(title, tagline, label, caped, holding, seed, sky=(SKY_TOP, SKY_LOW), accent=(230, 60, 40)):
    cv = Canvas(960, 540)
    cv.gradient(*sky)
    skyline(cv, 540, seed, 18)
    hero(cv, 230, 190, 32, caped, holding)
    cv.centred_text(title, 100, min(8, 540 // (6 * len(title))), BOLT, 660)
    cv.centred_text(tagline, 200, 5, WHITE, 660)
    button(cv, label, 660, 300, 6, accent)
    return cv


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "assets", "ads"))
    out = ap.parse_args().out
    os.makedirs(out, exist_ok=True)

    made = {
        "interstitial_hero.png": wide("STORM CITY", "THROW LIGHTNING", "PLAY NOW", True, "bolt", 7),
        "interstitial_hammer.png": wide("STORM CITY", "THE HAMMER RETURNS", "PLAY FREE", False, "hammer", 11),
        "rewarded_hero.png": wide("WATCH AND WIN", "SAVE THE CITY", "KEEP WATCHING", True, "bolt", 5,
                                  ((8, 30, 30), (20, 110, 90)), (40, 150, 60)),
        "darvo_interstitial.png": wide("DARVO GAMES", "MORE HEROES", "GET IT", True, "hammer", 3,
                                       ((40, 10, 30), (140, 40, 60)), (220, 120, 20)),
    }

    tall = Canvas(540, 960)
    tall.gradient(SKY_TOP, SKY_LOW)
    skyline(tall, 960, 13, 16)
    tall.centred_text("STORM", 70, 14, BOLT)
    tall.centred_text("CITY", 190, 14, BOLT)
    hero(tall, 220, 430, 40, True, "bolt")
    button(tall, "PLAY NOW", 270, 800, 7, (230, 60, 40))
    made["appopen_hero.png"] = tall

    top = Canvas(640, 100)
    top.gradient(SKY_TOP, SKY_LOW)
    skyline(top, 100, 21, 5)
    hero(top, 60, 22, 7, True, "bolt")
    top.text("STORM CITY", 120, 22, 6, BOLT)
    button(top, "PLAY", 560, 28, 4, (230, 60, 40))
    made["banner_top.png"] = top

    rect = Canvas(600, 500)
    rect.gradient(SKY_TOP, SKY_LOW)
    skyline(rect, 500, 17, 12)
    hero(rect, 170, 170, 26, True, "bolt")
    rect.centred_text("STORM", 80, 9, BOLT, 430)
    rect.centred_text("CITY", 160, 9, BOLT, 430)
    button(rect, "PLAY NOW", 300, 390, 6, (230, 60, 40))
    made["banner_rect.png"] = rect

    for name, cv in made.items():
        cv.png(os.path.join(out, name))
        print(os.path.join(out, name), cv.w, "x", cv.h)


if __name__ == "__main__":
    main()
