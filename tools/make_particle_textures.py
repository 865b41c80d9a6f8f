#!/usr/bin/env python3
"""Writes the particle textures into assets/textures/ (RGBA PNG, white with the shape in alpha
unless said otherwise, so each system's colour over life tints them):

  ParticleSoft    a round dot, bright core falling off smoothly (fire, glows, dust)      64 x 64
  ParticleSmoke   a lumpy puff of value noise inside a soft disc (smoke, dust clouds)   128 x 128
  ParticleSpark   a streak along the texture's v axis, hot core, soft ends (sparks)      32 x 128
  ParticleFlare   a star: hot core and four thin rays (flashes, muzzle fire, impacts)   128 x 128
  ParticleRing    a thin soft ring at 80 % of the radius (shock rings on the ground)    128 x 128
  ParticleDebris  jagged chips, grey with dark edges, fully opaque inside (debris)       64 x 64

Pure Python (zlib and struct only); the noise has a fixed seed, so running it again writes the
same bytes.

    tools/make_particle_textures.py [--out assets/textures]
"""

import argparse
import math
import os
import random
import struct
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a) in 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def clamp01(x):
    return 0.0 if x < 0 else 1.0 if x > 1 else x


def smoothstep(a, b, x):
    t = clamp01((x - a) / (b - a))
    return t * t * (3 - 2 * t)


def byte(x):
    return int(round(clamp01(x) * 255))


def image(width, height, shade):
    """shade(u, v) -> (r, g, b, a) in 0..1, u and v in -1..1 over the pixel centres."""
    rows = []
    for y in range(height):
        v = (y + 0.5) / height * 2 - 1
        rows.append([tuple(byte(c) for c in shade((x + 0.5) / width * 2 - 1, v)) for x in range(width)])
    return rows


class ValueNoise:
    """Tiling value noise on a grid of `cells`, smoothly interpolated."""

    def __init__(self, cells, seed):
        rng = random.Random(seed)
        self.cells = cells
        self.grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def at(self, u, v):
        x, y = u * self.cells, v * self.cells
        x0, y0 = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        g = self.grid
        n = self.cells

        def c(i, j):
            return g[j % n][i % n]

        top = c(x0, y0) + (c(x0 + 1, y0) - c(x0, y0)) * fx
        bottom = c(x0, y0 + 1) + (c(x0 + 1, y0 + 1) - c(x0, y0 + 1)) * fx
        return top + (bottom - top) * fy


def soft(u, v):
    r = math.hypot(u, v)
    a = math.exp(-r * r * 5.0) * (1 - smoothstep(0.8, 1.0, r))
    return (1, 1, 1, a)


def smoke_shader():
    octaves = [(ValueNoise(4, 3), 0.55), (ValueNoise(8, 5), 0.3), (ValueNoise(16, 7), 0.15)]

    def shade(u, v):
        r = math.hypot(u, v)
        n = sum(o.at(u * 0.5 + 0.5, v * 0.5 + 0.5) * w for o, w in octaves)
        # Lumps push the edge in and out; the inside is patchy, never fully solid.
        edge = 0.62 + (n - 0.5) * 0.55
        a = (1 - smoothstep(edge - 0.35, edge + 0.05, r)) * (0.55 + 0.45 * n)
        shade_grey = 0.75 + 0.25 * n - 0.15 * r  # a little darker at the rim: reads as volume
        return (shade_grey, shade_grey, shade_grey, a)

    return shade


def spark(u, v):
    across = abs(u)
    along = abs(v)
    core = math.exp(-(across / 0.18) ** 2)
    ends = 1 - smoothstep(0.55, 1.0, along)
    hot = math.exp(-(across / 0.07) ** 2) * (1 - smoothstep(0.2, 0.9, along))
    a = core * ends
    return (1, 1, 1, clamp01(a + hot * 0.5))


def flare(u, v):
    r = math.hypot(u, v)
    core = math.exp(-r * r * 18)
    glow = math.exp(-r * r * 4) * 0.55
    rays = (math.exp(-(u / 0.035) ** 2) * (1 - smoothstep(0.1, 1.0, abs(v))) +
            math.exp(-(v / 0.035) ** 2) * (1 - smoothstep(0.1, 1.0, abs(u))))
    a = clamp01(core + glow + rays * 0.8) * (1 - smoothstep(0.9, 1.0, r))
    return (1, 1, 1, a)


def ring(u, v):
    r = math.hypot(u, v)
    band = math.exp(-((r - 0.8) / 0.07) ** 2)
    inner = 0.25 * smoothstep(0.3, 0.8, r) * (1 - smoothstep(0.8, 0.86, r))  # a faint sheet inside the band
    return (1, 1, 1, clamp01(band + inner))


def debris_shader():
    rng = random.Random(13)
    # Three chips in the square, each an irregular polygon round its centre.
    chips = []
    for cx, cy, size in ((-0.3, -0.25, 0.55), (0.35, -0.1, 0.45), (0.0, 0.4, 0.5)):
        corners = sorted(rng.uniform(0, 2 * math.pi) for _ in range(6))
        radii = [size * rng.uniform(0.55, 1.0) for _ in corners]
        chips.append((cx, cy, corners, radii))

    def inside(chip, u, v):
        cx, cy, corners, radii = chip
        a = math.atan2(v - cy, u - cx) % (2 * math.pi)
        d = math.hypot(u - cx, v - cy)
        # Radius along direction a, linear between the corners either side.
        n = len(corners)
        for i in range(n):
            a0, a1 = corners[i], corners[(i + 1) % n] + (2 * math.pi if i == n - 1 else 0)
            aa = a if a >= a0 else a + 2 * math.pi
            if a0 <= aa <= a1:
                f = (aa - a0) / (a1 - a0)
                return radii[i] + (radii[(i + 1) % n] - radii[i]) * f - d
        return radii[0] - d

    def shade(u, v):
        best = max(inside(c, u, v) for c in chips)
        a = smoothstep(-0.02, 0.02, best)
        g = 0.35 + 0.5 * smoothstep(0.0, 0.15, best)  # dark rims, lighter faces
        return (g, g * 0.97, g * 0.93, a)

    return shade


TEXTURES = [
    ("ParticleSoft", 64, 64, lambda: soft),
    ("ParticleSmoke", 128, 128, smoke_shader),
    ("ParticleSpark", 32, 128, lambda: spark),
    ("ParticleFlare", 128, 128, lambda: flare),
    ("ParticleRing", 128, 128, lambda: ring),
    ("ParticleDebris", 64, 64, debris_shader),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "textures"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, w, h, make in TEXTURES:
        path = os.path.join(args.out, name + ".png")
        write_png(path, w, h, image(w, h, make()))
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    main()
