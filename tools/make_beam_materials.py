#!/usr/bin/env python3
"""Writes the textures and materials of the beams, trails and the shield (the strips drawn by
LineRenderer and TrailRenderer, and the shield's bubble):

  assets/textures/ (RGBA PNG, white with the shape in alpha, so the strip's colours tint them;
  u runs along the strip and tiles, v across it):
    BeamStreak   a hot core with streaks of energy along it (the laser's glow, the bolt's trail)  64 x 16
    TrailSoft    a soft core falling off to nothing at both edges (tracers, cores, glows)           8 x 32
    TrailSmoke   lumpy smoke, denser in the middle (the missile's smoke)                          128 x 32

  assets/materials/ (JSON, read by name; all unlit):
    LaserGlow     additive, BeamStreak      the laser's wide flickering sheath
    LaserCore     additive, TrailSoft       the laser's white-hot core
    BoltTrail     additive, BeamStreak      the thrown bolt's crackling trail
    TracerStreak  additive, TrailSoft       the rifle's and the gangsters' tracers
    HammerTrail   additive, TrailSoft       the thrown hammer's streak
    MissileFlame  additive, TrailSoft       the missile's exhaust
    MissileSmoke  alpha,    TrailSmoke      the missile's smoke
    ShieldBubble  fresnel, alpha-blended    the shield: clear face-on, a blue rim, pulsing

Pure Python; the noise has fixed seeds, so running it again writes the same bytes.

    tools/make_beam_materials.py [--assets assets]
"""

import argparse
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_particle_textures import ValueNoise, clamp01, image, smoothstep, write_png  # noqa: E402


def beam_streak():
    # Streaks: noise stretched along u (4 and 9 cells round the repeat), so energy seems to run
    # along the beam as the texture scrolls.
    coarse, fine = ValueNoise(4, 61), ValueNoise(9, 67)

    def shade(u, v):
        along = u * 0.5 + 0.5
        core = math.exp(-(v / 0.22) ** 2)
        sheath = math.exp(-(v / 0.55) ** 2) * (1 - smoothstep(0.85, 1.0, abs(v)))
        n = 0.6 * coarse.at(along, abs(v) * 0.15) + 0.4 * fine.at(along, 0.5 + v * 0.2)
        return (1, 1, 1, clamp01(core + sheath * (0.25 + 0.75 * n)))

    return shade


def trail_soft(u, v):
    return (1, 1, 1, math.exp(-(v / 0.45) ** 2) * (1 - smoothstep(0.8, 1.0, abs(v))))


def trail_smoke():
    big, small = ValueNoise(6, 71), ValueNoise(14, 73)

    def shade(u, v):
        along = u * 0.5 + 0.5
        n = 0.65 * big.at(along, v * 0.25 + 0.5) + 0.35 * small.at(along, v * 0.5 + 0.5)
        edge = 0.7 + (n - 0.5) * 0.5
        a = (1 - smoothstep(edge - 0.45, edge, abs(v))) * (0.45 + 0.55 * n)
        grey = 0.8 + 0.2 * n - 0.15 * abs(v)
        return (grey, grey, grey, a)

    return shade


TEXTURES = [
    ("BeamStreak", 64, 16, beam_streak),
    ("TrailSoft", 8, 32, lambda: trail_soft),
    ("TrailSmoke", 128, 32, trail_smoke),
]


def unlit(texture, blend, color=(1, 1, 1, 1)):
    m = {"shader": "unlit", "blend": blend, "color": list(color)}
    if texture:
        m["textures"] = {"_MainTex": texture}
    return m


MATERIALS = {
    "LaserGlow": unlit("BeamStreak", "additive"),
    "LaserCore": unlit("TrailSoft", "additive"),
    "BoltTrail": unlit("BeamStreak", "additive"),
    "TracerStreak": unlit("TrailSoft", "additive"),
    "HammerTrail": unlit("TrailSoft", "additive"),
    "MissileFlame": unlit("TrailSoft", "additive"),
    "MissileSmoke": unlit("TrailSmoke", "alpha"),
    # Face-on a faint blue veil (the hero stays clear inside), edge-on a bright blue-white rim;
    # the rim breathes a little more than once a second and the bubble swells by 3 cm with it.
    "ShieldBubble": {"shader": "fresnel", "blend": "alpha", "color": [0.25, 0.55, 1.0, 0.06],
                     "colors": {"_ColorR": [0.6, 0.85, 1.0, 0.9]},
                     "floats": {"_RimPower": 2.2, "_PulseSpeed": 1.2, "_PulseAmount": 0.22, "_PulseGrow": 0.03}},
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", default=os.path.join(here, "..", "assets"))
    args = parser.parse_args()
    textures = os.path.join(args.assets, "textures")
    materials = os.path.join(args.assets, "materials")
    os.makedirs(textures, exist_ok=True)
    os.makedirs(materials, exist_ok=True)
    for name, w, h, make in TEXTURES:
        path = os.path.join(textures, name + ".png")
        write_png(path, w, h, image(w, h, make()))
        print("wrote", os.path.relpath(path))
    for name, doc in MATERIALS.items():
        path = os.path.join(materials, name + ".json")
        with open(path, "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")
        print("wrote", os.path.relpath(path))


if __name__ == "__main__":
    main()
