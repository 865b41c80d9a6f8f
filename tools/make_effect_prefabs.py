#!/usr/bin/env python3
"""Writes the templates of the hero's powers and weapons into assets/prefabs/:

  spawned by the game:  LightningBolt, SkyLightningStrike, ThrownHammer, RifleBullet, EnemyBullet,
                        Missile
  held by the hero:     ThrowLightningGlow, SkyLightningGlow, LaserBeam, WaveInwards, WaveOutwards,
                        WaveParticles, ShieldBubble, HammerInHand, RifleInHand, MuzzleFlash,
                        MissileFlash
  spawned at hits:      BulletHit (bullets on the hero, cars, walls), LightningHit (the bolt's
                        impact, lightning on gangsters), MissileBlast (a missile's burst)

and the two materials the glowing and see-through pieces draw with, assets/materials/FxAdditive
and FxAlpha (unlit; added light, and alpha-blended).

and the thrown hammer's return whoosh assets/audio/sfx_hammer_return.wav (made with sox in its
repeatable mode, so running the tool again changes nothing).

Everything is built from the renderer's primitive meshes (1 m across at scale 1; the cylinder is
2 m tall) with over-bright tints (above 1) for whatever should read as glowing: the lit shader
multiplies the tint by the light, so a tint of 3 stays near white even in shadow. Glows that add
light use FxAdditive (written here); the beams and trails (LineRenderer, TrailRenderer) and the
shield's bubble use the materials of tools/make_beam_materials.py; their sounds come from
tools/make_beam_sounds.sh and tools/make_effect_sounds.sh.

The spawned templates carry the damage dealer LightningStrike on their root, next to the trigger
collider whose contacts it hears, and a rigid body without gravity (the game sets its velocity
once). Their roots are on layer 2 ("Ignore Raycast") so the screen-centre aim ray never stops
on a projectile in flight. Trigger contacts are tested once per 0.02 s physics step, so each
trigger is big enough not to step over a gangster (capsule radius 0.35 m) at its speed:
  bolt    100 m/s -> 2 m per step: sphere radius 1.2 m (window 2 * (1.2 + 0.35) = 3.1 m > 2 m)
  hammer  200 m/s -> 4 m per step: box half-size 2.2 m (window >= 5.1 m > 4 m)
  bullet, missile: the hero's speed (90 m/s, 1.8 m per step): radius 0.8 and 1.0 m.

Particles (ParticleSystem) carry the fire, smoke, sparks, dust and glows; their textures come from
tools/make_particle_textures.py and the sounds their AudioSources play from tools/make_effect_sounds.sh.
Pieces that are light (flashes, sheets of lightning, glows) draw with FxAdditive, so they brighten
what is behind them instead of hiding it. An effect that is switched off loses its particles, so
each particle's lifetime fits inside its object's time on screen.

Visuals the game switches on and off are plain objects. Those that must end by themselves
(MuzzleFlash, MissileFlash, WaveOutwards, WaveParticles) carry EffectTime, whose list holds their
own root, and OnEnableDisable, whose Enable list starts that EffectTime: each activation shows the
object until EffectTime's EndTime has passed, then the object switches itself off. Staged pieces
(the rings of the wave) use the same pair on child holders that stay active.

    tools/make_effect_prefabs.py [--out assets/prefabs] [--audio assets/audio] [--materials DIR] [--no-audio]
"""

import argparse
import json
import math
import os
import random
import shutil
import subprocess

IGNORE_RAYCAST = 2
RIFLE_SPEED = 90            # m/s: the hero's bullets and missiles (Weapons.speed in the hero template)
GANGSTER_BULLET_SPEED = 30  # m/s: EnemyAI.speed in the Gangster template

# Colours (linear RGB; above 1 reads as glowing).
BOLT_CORE = [3.2, 3.4, 4.0]
BOLT_ARC = [1.6, 2.3, 4.0]
BOLT_HALO = [0.55, 0.85, 1.9]
LASER_CORE = [3.6, 2.9, 1.2]
LASER_OUTER = [2.6, 0.55, 0.12]
FLASH_CORE = [3.5, 3.0, 1.6]
FLASH_FIRE = [3.0, 1.3, 0.25]
FLAME = [3.2, 1.2, 0.2]
SMOKE = [0.55, 0.53, 0.5]
STEEL = [0.52, 0.55, 0.6]
DARK_STEEL = [0.2, 0.21, 0.24]
LEATHER = [0.32, 0.18, 0.1]
GUNMETAL = [0.12, 0.13, 0.14]
OLIVE = [0.27, 0.3, 0.18]
MISSILE_BODY = [0.85, 0.86, 0.84]
MISSILE_RED = [0.85, 0.12, 0.08]
SCORCH = [0.06, 0.06, 0.07]


# ---- Building blocks -------------------------------------------------------------------------

def shape(name, mesh, position, scale, color, rotation=None, shadows=False):
    o = {"name": name, "position": [round(v, 4) for v in position], "scale": [round(v, 4) for v in scale],
         "components": [{"type": "MeshFilter", "mesh": mesh},
                        {"type": "MeshRenderer", "color": color, "castShadows": shadows,
                         "receiveShadows": shadows}]}
    if rotation:
        o["rotation"] = [round(v, 3) for v in rotation]
    return o


def arc_light(o):
    """Draws a piece of a lightning arc as added light: electric blue over the dark street, near
    white where it crosses something light or another arc. Its white core colours (BOLT_CORE) keep
    more of their white."""
    for c in o["components"]:
        if c["type"] == "MeshRenderer":
            core = c["color"][:3] == BOLT_CORE
            c["color"] = [1.0, 1.15, 1.7] if core else [0.45, 0.8, 2.0]
    return glowing(o, 0.7)


def glowing(o, alpha=1.0):
    """Draws a piece as added light (its tint times `alpha`)."""
    for c in o["components"]:
        if c["type"] == "MeshRenderer":
            c["materials"] = ["FxAdditive"]
            c["color"] = list(c["color"][:3]) + [alpha]
    return o


UP = [-90, 0, 0]  # turns an emitter's forward (+Z) to point up


def emitter(name, position=(0, 0, 0), rotation=None, **fields):
    """An object with a ParticleSystem; `fields` are its registered fields."""
    o = {"name": name, "position": [round(v, 4) for v in position],
         "components": [dict({"type": "ParticleSystem"}, **fields)]}
    if rotation:
        o["rotation"] = rotation
    return o


def fade(*keys):
    """colorOverLife from (time, [r, g, b, a]) pairs."""
    return [{"time": t, "color": c} for t, c in keys]


def curve(*keys):
    """sizeOverLife from (time, multiplier) pairs."""
    return [{"time": t, "value": v} for t, v in keys]


def sound(clip, volume=1.0, loop=False):
    """An AudioSource that plays `clip` whenever its object becomes active (spawned or shown)."""
    return {"type": "AudioSource", "clip": clip, "volume": volume, "loop": loop, "playOnAwake": True}


def impact(effect, tags, once=False, hide=None, interval=0):
    c = {"type": "ImpactEffect", "effect": effect, "tags": tags}
    if once:
        c["once"] = True
    if interval:
        c["interval"] = interval
    if hide:
        c["hideOnHit"] = hide
    return c


# Tags of what a projectile can be seen to hit: gangsters, the hero, traffic, walls and ground.
TARGETS = ["Enemy", "IaCar", "Untagged"]


def sparks_burst(name, count, speed, colour, life=(0.25, 0.6), cone=70, size=(0.04, 0.08), gravity=9.81,
                 position=(0, 0, 0), rotation=None, seed=1):
    """Hot streaks thrown out of a point, falling as they cool (fire's to dull red, lightning's to blue)."""
    cool = [0.4, 0.7, 2.2] if colour[2] > colour[0] else [colour[0] * 0.5, colour[1] * 0.15, 0.02]
    return emitter(name, position, rotation, rate=0, bursts=[{"time": 0, "count": count}], lifetime=list(life),
                   startSpeed=list(speed), coneAngle=cone, startSize=list(size), gravity=gravity, drag=1.2,
                   stretch=0.035, texture="ParticleSpark", blend="Additive", maxParticles=count,
                   colorOverLife=fade((0, colour + [1]), (0.5, [c * 0.7 for c in colour] + [0.9]),
                                      (1, cool + [0])), seed=seed)


def flash_burst(name, size, colour, life=0.08, position=(0, 0, 0), texture="ParticleFlare", seed=2):
    """One bright star that swells and fades at once."""
    return emitter(name, position, rate=0, bursts=[{"time": 0, "count": 1}], lifetime=[life, life],
                   startSpeed=[0, 0], startSize=[size, size], sizeOverLife=curve((0, 0.6), (0.3, 1.0), (1, 1.2)),
                   texture=texture, blend="Additive", maxParticles=2, spin=[-40, 40],
                   colorOverLife=fade((0, colour + [1]), (1, colour + [0])), seed=seed)


def box(name, position, scale, color, rotation=None, shadows=False):
    return shape(name, "Box", position, scale, color, rotation, shadows)


def sphere(name, position, diameter, color, squash=(1, 1, 1)):
    return shape(name, "Sphere", position, [diameter * squash[0], diameter * squash[1], diameter * squash[2]], color)


def segment(name, a, b, width, color, mesh="Box"):
    """A thin box (or cylinder) from point a to point b: its local Y is turned onto b - a."""
    d = [b[i] - a[i] for i in range(3)]
    length = math.sqrt(sum(v * v for v in d))
    dx, dy, dz = (v / length for v in d)
    pitch = math.degrees(math.acos(max(-1.0, min(1.0, dy))))
    yaw = math.degrees(math.atan2(dx, dz))
    mid = [(a[i] + b[i]) / 2 for i in range(3)]
    scale_y = length / 2 if mesh == "Cylinder" else length
    return shape(name, mesh, mid, [width, scale_y, width], color, [pitch, yaw, 0])


def zigzag(name, start, end, pieces, jitter, width, color, rng):
    """A jagged line of `pieces` segments from start to end; the inner points wander by `jitter`."""
    points = [start]
    for i in range(1, pieces):
        t = i / pieces
        p = [start[k] + (end[k] - start[k]) * t for k in range(3)]
        points.append([p[0] + rng.uniform(-jitter, jitter), p[1] + rng.uniform(-jitter, jitter) * 0.3,
                       p[2] + rng.uniform(-jitter, jitter)])
    points.append(end)
    return [segment("%s%d" % (name, i), points[i], points[i + 1], width, color) for i in range(pieces)], points


def ring(name, radius, y, count, thickness, color, rng, tilt=14):
    """A jagged ring of `count` short boxes round the vertical axis at height y."""
    out = []
    arc = 2 * math.pi * radius / count * 1.15
    for i in range(count):
        theta = 2 * math.pi * i / count
        out.append(box("%s%d" % (name, i),
                       [radius * math.sin(theta), y + rng.uniform(-0.12, 0.12), radius * math.cos(theta)],
                       [thickness, thickness, arc], color,
                       [rng.uniform(-tilt, tilt), math.degrees(theta) + 90, 0]))
    return out


def sparks(name, centre, count, reach, width, color, rng):
    """Short arcs shooting out of a point in every direction."""
    out = []
    for i in range(count):
        d = [rng.gauss(0, 1) for _ in range(3)]
        n = math.sqrt(sum(v * v for v in d)) or 1
        length = reach * rng.uniform(0.5, 1.0)
        end = [centre[k] + d[k] / n * length for k in range(3)]
        bend = [(centre[k] + end[k]) / 2 + rng.uniform(-0.25, 0.25) * length for k in range(3)]
        out.append(segment("%s%da" % (name, i), centre, bend, width, color))
        out.append(segment("%s%db" % (name, i), bend, end, width * 0.8, color))
    return out


def self_ending(root_path, seconds):
    """Components that switch the object at `root_path` (this very object) off `seconds` after
    each activation. EffectTime comes first so that it is awake when the relay calls it."""
    return [{"type": "EffectTime", "StartTime": 0, "EndTime": seconds, "LightingEffectPrefab": [root_path]},
            {"type": "OnEnableDisable",
             "Enable": [{"target": root_path, "type": "EffectTime", "op": "StartEffect"}]}]


def stage(name, parent_path, start, length, pieces):
    """A holder that stays active and shows its (inactive) child "Show" from `start` to
    `start + length` seconds after it is told to, through its own EffectTime."""
    path = parent_path + "/" + name
    return {"name": name,
            "components": [{"type": "EffectTime", "StartTime": start, "EndTime": length,
                            "LightingEffectPrefab": [path + "/Show"]}],
            "children": [{"name": "Show", "active": False, "children": pieces}]}


def starts_stages(root_path, stage_names):
    """The relay on a root that starts every stage's EffectTime whenever the root is enabled."""
    return {"type": "OnEnableDisable",
            "Enable": [{"target": root_path + "/" + s, "type": "EffectTime", "op": "StartEffect"} for s in stage_names]}


def cage(name, centre, radius, thickness, color, rng):
    """A sphere drawn as its lines: five parallels and eight meridians of short boxes."""
    out = []
    for i, lat in enumerate((-60, -30, 0, 30, 60)):
        r = radius * math.cos(math.radians(lat))
        y = centre[1] + radius * math.sin(math.radians(lat))
        for part in ring("%sLat%d_" % (name, i), r, y, max(8, int(r * 14)), thickness, color, rng, tilt=4):
            part["position"][0] += centre[0]
            part["position"][2] += centre[2]
            out.append(part)
    for m in range(8):
        yaw = 22.5 * m
        points = []
        for k in range(13):
            lat = math.radians(-90 + 15 * k)
            h = radius * math.cos(lat)
            points.append([centre[0] + h * math.sin(math.radians(yaw)), centre[1] + radius * math.sin(lat),
                           centre[2] + h * math.cos(math.radians(yaw))])
        out += [segment("%sLon%d_%d" % (name, m, k), points[k], points[k + 1], thickness, color) for k in range(12)]
    return out


def dealer(damage, kind):
    flags = {"isAxe": kind == "axe", "isBullet": kind == "bullet", "isPower": kind == "power"}
    return dict({"type": "LightningStrike", "Damagetoobj": damage}, **flags)


def projectile_body(mass):
    return {"type": "Rigidbody", "mass": mass, "drag": 0, "angularDrag": 0, "useGravity": False, "isKinematic": False}


def glow(name, position, diameter, color, squash=(1, 1, 1)):
    """A ball that adds light (glowing(), tinted): reads as glowing on any ground, never casts a
    shadow. Tints above 1 saturate towards white."""
    return glowing(sphere(name, position, diameter, color, squash))


def trail(time, width, end_width, color, end_color, material, min_distance=0.1, scroll=0.0):
    """A TrailRenderer: `time` seconds long, widths and colours from the object to the end."""
    t = {"type": "TrailRenderer", "time": time, "minVertexDistance": min_distance, "startWidth": width,
         "endWidth": end_width, "startColor": color, "endColor": end_color, "material": material}
    if scroll:
        t["scrollSpeed"] = scroll
    return t



# ---- Spawned templates -----------------------------------------------------------------------

def lightning_bolt():
    # A ball of lightning: the launch keeps the spawn point's rotation, so it must read from any
    # side. Behind it a crackling trail a quarter of a second long (25 m at 100 m/s) shows where
    # it flew; the laser's bolts leave the same trail along the beam.
    rng = random.Random(11)
    # A few short arcs only: the laser sends ten a second along its beam, which must show through.
    children = [glow("Core", [0, 0, 0], 0.3, [1.3, 1.5, 2.0]),
                glow("Halo", [0, 0, 0], 0.7, [0.1, 0.2, 0.55])]
    children += sparks("Arc", [0, 0, 0], 6, 0.6, 0.03, BOLT_ARC, rng)
    # Tagged so that scene triggers can tell the hero's lightning (the training's target board).
    return {"name": "LightningBolt", "tag": "PlayerPower", "layer": IGNORE_RAYCAST,
            "components": [projectile_body(0.2),
                           {"type": "SphereCollider", "isTrigger": True, "radius": 1.2},
                           dealer(15, "power"),
                           impact("LightningHit", TARGETS, interval=0.3),
                           trail(0.25, 0.6, 0.05, [0.6, 0.8, 1.0, 1.0], [0.2, 0.4, 1.0, 0.0], "BoltTrail",
                                 min_distance=0.3, scroll=3.0)],
            "children": children}


def sky_lightning_strike():
    # Spawned on the ground. The bolt itself flickers out within half a second; the glow on the
    # ground fades in steps and the scorch mark stays until the dealer removes the object (4 s).
    rng = random.Random(23)
    main, points = zigzag("Bolt", [rng.uniform(-2, 2), 30, rng.uniform(-2, 2)], [0, 0.05, 0], 9, 1.6, 0.4,
                          BOLT_CORE, rng)
    # A second, thinner channel beside the first flickers out sooner.
    glow, _ = zigzag("Echo", [points[0][0] + 1.5, 30, points[0][2] - 1.0], [0.4, 0.05, -0.3], 7, 2.0, 0.12,
                     BOLT_ARC, rng)
    branches = []
    for i, k in enumerate((2, 4, 6)):
        start = points[k]
        end = [start[0] + rng.uniform(-5, 5), start[1] - rng.uniform(4, 7), start[2] + rng.uniform(-5, 5)]
        parts, _ = zigzag("Branch%d_" % i, start, end, 3, 0.8, 0.12, BOLT_ARC, rng)
        branches += parts
    impact = [glowing(shape("Flash", "Sphere", [0, 0.6, 0], [5.5, 2.6, 5.5], BOLT_CORE), 0.2),
              glowing(shape("Burst", "Cylinder", [0, 0.05, 0], [8.0, 0.04, 8.0], BOLT_HALO), 0.2)]
    ground_arcs = ring("GroundArc", 2.6, 0.15, 14, 0.08, BOLT_ARC, rng, tilt=25)
    children = [
        {"name": "Column", "components": [{"type": "DelayDestroyed", "Delay": 0.45}], "children": main},
        {"name": "ColumnGlow", "components": [{"type": "DelayDestroyed", "Delay": 0.3}], "children": glow},
        {"name": "Branches", "components": [{"type": "DelayDestroyed", "Delay": 0.2}], "children": branches},
        {"name": "Impact", "components": [{"type": "DelayDestroyed", "Delay": 0.25}], "children": impact},
        {"name": "GroundArcs", "components": [{"type": "DelayDestroyed", "Delay": 1.2}], "children": ground_arcs},
        shape("Scorch", "Cylinder", [0, 0.02, 0], [3.2, 0.01, 3.2], SCORCH),
        # The blow on the ground: a white-blue glare, sparks and earth thrown out, a ring racing
        # over the ground, then smoke curling up from the scorch for the rest of the 4 s.
        flash_burst("ImpactGlare", 11.0, [1.0, 1.4, 2.8], life=0.3, position=[0, 1.0, 0], texture="ParticleSoft"),
        flash_burst("ImpactStar", 7.0, [2.5, 2.8, 4.0], life=0.16, position=[0, 0.8, 0], seed=3),
        sparks_burst("ImpactSparks", 90, (6, 17), [2.4, 2.8, 4.0], life=(0.3, 0.9), cone=75, size=(0.05, 0.1),
                     position=[0, 0.2, 0], rotation=UP, seed=4),
        emitter("GroundRing", [0, 0.08, 0], rate=0, bursts=[{"time": 0, "count": 1}, {"time": 0.08, "count": 1}],
                lifetime=[0.45, 0.45], startSpeed=[0, 0], startSize=[15, 15], facing="Horizontal",
                sizeOverLife=curve((0, 0.1), (1, 1)), texture="ParticleRing", blend="Additive", maxParticles=4,
                colorOverLife=fade((0, [1.6, 2.0, 3.2, 1]), (1, [0.5, 0.7, 1.6, 0]))),
        emitter("Dust", [0, 0.2, 0], rate=0, bursts=[{"time": 0, "count": 40}], shape="Ring", shapeRadius=0.8,
                coneAngle=25, startSpeed=[5, 10], drag=2.2, gravity=-0.3, lifetime=[0.9, 1.6], startSize=[1.0, 1.8],
                sizeOverLife=curve((0, 0.6), (1, 2.4)), spin=[-40, 40], texture="ParticleSmoke", blend="Alpha",
                maxParticles=40, seed=5,
                colorOverLife=fade((0, [0.42, 0.4, 0.37, 0]), (0.12, [0.45, 0.43, 0.4, 0.7]), (1, [0.5, 0.48, 0.46, 0]))),
        emitter("Smoke", [0, 0.1, 0], UP, rate=9, duration=2.4, lifetime=[1.0, 1.5], startSpeed=[0.6, 1.4],
                coneAngle=20, shapeRadius=0.8, gravity=-0.6, drag=0.6, startSize=[0.8, 1.3],
                sizeOverLife=curve((0, 0.5), (1, 2.2)), spin=[-30, 30], texture="ParticleSmoke", blend="Alpha",
                maxParticles=40, seed=6,
                colorOverLife=fade((0, [0.12, 0.12, 0.13, 0]), (0.2, [0.16, 0.16, 0.17, 0.55]),
                                   (1, [0.3, 0.3, 0.32, 0]))),
    ]
    return {"name": "SkyLightningStrike", "layer": IGNORE_RAYCAST,
            # Kinematic: trigger contacts need a body on one side, and the gangsters' are kinematic too.
            "components": [{"type": "Rigidbody", "mass": 1, "useGravity": False, "isKinematic": True},
                           {"type": "SphereCollider", "isTrigger": True, "center": [0, 1.0, 0], "radius": 4.0},
                           dealer(30, "power"),
                           sound("sfx_thunder")],
            "children": children}


def hammer_model(crackle):
    """The hammer hanging from the grip (the object's origin): handle down -Y, head at the bottom,
    long along Z."""
    parts = [shape("Handle", "Cylinder", [0, -0.14, 0], [0.045, 0.19, 0.045], LEATHER, shadows=True),
             shape("Pommel", "Sphere", [0, 0.06, 0], [0.06, 0.05, 0.06], STEEL, shadows=True),
             box("Head", [0, -0.4, 0], [0.15, 0.15, 0.3], STEEL, shadows=True),
             box("FaceFront", [0, -0.4, 0.155], [0.17, 0.17, 0.02], DARK_STEEL, shadows=True),
             box("FaceBack", [0, -0.4, -0.155], [0.17, 0.17, 0.02], DARK_STEEL, shadows=True),
             box("Band", [0, -0.4, 0], [0.158, 0.03, 0.2], BOLT_ARC)]
    if crackle:
        rng = random.Random(5)
        parts += sparks("Crackle", [0, -0.4, 0], 5, 0.35, 0.02, BOLT_ARC, rng)
    return parts


def thrown_hammer():
    # It leaves at 200 m/s: a pale streak 0.2 s long (40 m) from its head and a glow round the
    # head show the throw and the flight back. The whoosh plays as it is thrown; the return
    # sound is the root's own AudioSource, which HammerScript plays when the recall starts.
    head = [0, -0.4 * 1.4, 0]
    return {"name": "ThrownHammer", "layer": IGNORE_RAYCAST,
            "components": [{"type": "HammerScript", "duration": 0.5},
                           projectile_body(2.0),
                           {"type": "BoxCollider", "isTrigger": True, "center": [0, -0.3, 0], "size": [4.4, 4.4, 4.4]},
                           {"type": "AudioSource", "clip": "sfx_hammer_return", "volume": 0.9, "loop": False,
                            "playOnAwake": False},
                           dealer(30, "axe")],
            # A little larger than in the hand so that it reads at a distance.
            "children": [{"name": "Model", "scale": [1.4, 1.4, 1.4], "children": hammer_model(True)},
                         glow("HeadGlow", head, 0.75, [0.3, 0.5, 1.0]),
                         {"name": "Streak", "position": head,
                          "components": [trail(0.2, 0.8, 0.0, [0.75, 0.9, 1.0, 1.0], [0.3, 0.5, 1.0, 0.0],
                                               "HammerTrail", min_distance=0.25)]},
                         {"name": "Whoosh", "components": [sound("sfx_whoosh_hammer", 0.9)]}]}


def tracer(name, layer, components, speed, color, end_color, extra_children=()):
    """A bullet drawn as a tracer: a bright streak about 3.5 m long that follows its flight
    (whatever way the bullet itself faces) and a small hot head, both on children ("Tracer",
    "Head") that a hit can hide. The root's components are the game's (collider unchanged)."""
    length = 3.5  # metres of streak
    o = {"name": name, "components": components,
         "children": [{"name": "Tracer",
                       "components": [trail(round(length / speed, 4), 0.08, 0.015, color, end_color, "TracerStreak",
                                            min_distance=0.2)]},
                      glow("Head", [0, 0, 0], 0.1, [1.5, 1.35, 0.9])] + list(extra_children)}
    if layer is not None:
        o["layer"] = layer
    return o


def rifle_bullet():
    # The shot's sound and the puff of smoke left at the muzzle come with it: one bullet, one shot.
    return tracer("RifleBullet", IGNORE_RAYCAST,
                  [projectile_body(0.05), {"type": "SphereCollider", "isTrigger": True, "radius": 0.8},
                   dealer(10, "bullet"), sound("sfx_rifle_shot", 0.8),
                   # It stops where it strikes, to the eye: the dealer flies on unseen.
                   impact("BulletHit", TARGETS, once=True, hide=["RifleBullet/Tracer", "RifleBullet/Head"])],
                  RIFLE_SPEED, [1.0, 0.95, 0.7, 1.0], [1.0, 0.6, 0.2, 0.0], [gun_smoke("MuzzleSmoke")])


def enemy_bullet():
    # The gangsters' bullets (30 m/s): hurt nothing, gone after 3 s; warmer tracers than the
    # hero's. The gun's flash, sparks and smoke burst where the bullet leaves, with the shot's
    # sound; a hit on the hero, a car or a wall shows BulletHit and hides the tracer.
    return tracer("EnemyBullet", None,
                  [{"type": "Rigidbody", "mass": 0.05, "drag": 0, "angularDrag": 0, "useGravity": False,
                    "isKinematic": False},
                   {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.05, "height": 0.4, "direction": 2},
                   {"type": "DelayDestroyed", "Delay": 3},
                   sound("sfx_gangster_shot", 0.7),
                   impact("BulletHit", ["Player", "IaCar", "Untagged"], once=True,
                          hide=["EnemyBullet/Tracer", "EnemyBullet/Head"])],
                  GANGSTER_BULLET_SPEED, [1.0, 0.6, 0.25, 1.0], [1.0, 0.25, 0.05, 0.0],
                  [emitter("Flash", [0, 0, 0.05], **GANGSTER_FLASH), emitter("Sparks", **GANGSTER_SPARKS),
                   gun_smoke("MuzzleSmoke")])


# The gangster's muzzle: one flare and a few sparks along the shot.
GANGSTER_FLASH = {"rate": 0, "bursts": [{"time": 0, "count": 1}], "lifetime": [0.06, 0.06], "startSpeed": [0, 0], "startSize": [0.5, 0.5], "sizeOverLife": [{"time": 0, "value": 0.6}, {"time": 0.3, "value": 1.0}, {"time": 1, "value": 1.2}], "texture": "ParticleFlare", "blend": "Additive", "maxParticles": 2, "spin": [-40, 40], "colorOverLife": [{"time": 0, "color": [3.0, 2.0, 0.7, 1]}, {"time": 1, "color": [3.0, 2.0, 0.7, 0]}], "seed": 2}
GANGSTER_SPARKS = {"rate": 0, "bursts": [{"time": 0, "count": 5}], "lifetime": [0.04, 0.07], "startSpeed": [5, 10], "coneAngle": 12, "startSize": [0.015, 0.03], "gravity": 0, "drag": 1.2, "stretch": 0.035, "texture": "ParticleSpark", "blend": "Additive", "maxParticles": 5, "colorOverLife": [{"time": 0, "color": [3.0, 2.0, 0.7, 1]}, {"time": 0.5, "color": [2.0999999999999996, 1.4, 0.48999999999999994, 0.9]}, {"time": 1, "color": [1.5, 0.3, 0.02, 0]}], "seed": 31}


def missile():
    # A white rocket with a red nose and fins, 1.1 m long: it leaves with the launch point's
    # rotation, so its model turns to the way it flies (FaceTravel). Behind the nozzle a short
    # flame and 1.5 s of smoke widening as it drifts (about 135 m at 90 m/s); the launch and
    # the engine's roar are one sound.
    fins = [box("Fin%d" % i, [0.13 * math.sin(math.radians(a)), 0.13 * math.cos(math.radians(a)), -0.42],
                [0.015, 0.16, 0.22], MISSILE_RED, [0, 0, -a], shadows=True) for i, a in enumerate((0, 90, 180, 270))]
    nozzle = [0, 0, -0.58]
    model = ([shape("Body", "Cylinder", [0, 0, 0], [0.2, 0.45, 0.2], MISSILE_BODY, [90, 0, 0], shadows=True),
              shape("Nose", "Sphere", [0, 0, 0.45], [0.2, 0.2, 0.42], MISSILE_RED, shadows=True),
              shape("Stripe", "Cylinder", [0, 0, 0.22], [0.205, 0.03, 0.205], MISSILE_RED, [90, 0, 0]),
              shape("Nozzle", "Cylinder", [0, 0, -0.5], [0.16, 0.06, 0.16], DARK_STEEL, [90, 0, 0])]
             + fins
             + [glow("Flame", [0, 0, -0.75], 0.2, [1.7, 1.4, 0.8], (1, 1, 2.2)),
                glow("FlameOuter", [0, 0, -0.85], 0.34, [1.4, 0.55, 0.12], (1, 1, 2.0)),
                {"name": "Exhaust", "position": nozzle,
                 "components": [trail(0.08, 0.3, 0.05, [1.0, 0.75, 0.35, 1.0], [1.0, 0.3, 0.05, 0.0], "MissileFlame",
                                      min_distance=0.2)]},
                {"name": "Smoke", "position": nozzle,
                 "components": [trail(1.5, 0.35, 1.6, [0.45, 0.44, 0.43, 0.8], [0.35, 0.35, 0.35, 0.0], "MissileSmoke",
                                      min_distance=0.5)]}])
    # At its first hit it bursts (MissileBlast) and its model, trails and roar go; the dealer
    # flies on unseen, as the game's damage rules have it.
    return {"name": "Missile", "layer": IGNORE_RAYCAST,
            "components": [projectile_body(5.0),
                           {"type": "SphereCollider", "isTrigger": True, "radius": 1.0},
                           dealer(30, "bullet"),
                           impact("MissileBlast", TARGETS, once=True, hide=["Missile/Model", "Missile/Engine"])],
            "children": [{"name": "Model", "components": [{"type": "FaceTravel"}], "children": model},
                         {"name": "Engine", "components": [sound("sfx_missile", 0.9)]}]}


def gun_smoke(name):
    """A grey puff left hanging where a shot was fired (world space: the bullet flies on)."""
    return emitter(name, rate=0, bursts=[{"time": 0, "count": 3}], lifetime=[0.4, 0.7], startSpeed=[0.3, 0.9],
                   coneAngle=30, gravity=-0.5, drag=2.0, startSize=[0.12, 0.2], sizeOverLife=curve((0, 0.6), (1, 2.5)),
                   spin=[-60, 60], texture="ParticleSmoke", blend="Alpha", maxParticles=3, seed=8,
                   colorOverLife=fade((0, [0.7, 0.7, 0.7, 0.5]), (1, [0.8, 0.8, 0.8, 0])))


# ---- Visuals held by the hero ------------------------------------------------------------------
# Positions are in the hero's own frame (origin at the feet, +Z ahead, +X right) unless the hero
# template places the object elsewhere (the flashes, the laser, the in-hand weapons).

def throw_lightning_glow():
    # Lightning gathering round the throwing hand in front of the right shoulder.
    rng = random.Random(31)
    hand = [0.35, 1.45, 0.55]
    children = [sphere("Ball", hand, 0.3, BOLT_CORE)]
    children += sparks("Arc", hand, 8, 0.6, 0.025, BOLT_ARC, rng)
    children += ring("BodyArc", 0.45, 1.1, 10, 0.025, BOLT_ARC, rng, tilt=35)
    # A halo round the hand and sparks crackling off it, carried with the hand (local space).
    children.append(emitter("HandGlow", hand, rate=14, looping=True, lifetime=[0.25, 0.4], startSpeed=[0, 0.2],
                            coneAngle=180, startSize=[0.7, 1.0], sizeOverLife=curve((0, 0.7), (1, 1.1)), spin=[-90, 90],
                            texture="ParticleSoft", blend="Additive", space="Local", maxParticles=12, seed=9,
                            colorOverLife=fade((0, [0.6, 0.9, 2.0, 0]), (0.3, [0.7, 1.0, 2.2, 0.8]),
                                               (1, [0.4, 0.6, 1.6, 0]))))
    children.append(emitter("HandSparks", hand, rate=45, looping=True, lifetime=[0.12, 0.3], startSpeed=[2, 5],
                            coneAngle=180, shapeRadius=0.1, drag=3, startSize=[0.02, 0.04], stretch=0.05,
                            texture="ParticleSpark", blend="Additive", space="Local", maxParticles=24, seed=10,
                            colorOverLife=fade((0, [2.0, 2.5, 4.0, 1]), (1, [0.6, 0.9, 2.5, 0]))))
    # The crackle builds for the second before the bolt leaves.
    return {"name": "ThrowLightningGlow", "components": [sound("sfx_bolt_throw", 0.8)], "children": children}


def sky_lightning_glow():
    # The hero calls the sky: arcs climb from his shoulders into a bright knot above his head.
    rng = random.Random(37)
    knot = [0, 2.6, 0.2]
    children = [sphere("Knot", knot, 0.4, BOLT_CORE)]
    for i, x in enumerate((-0.3, 0.3)):
        parts, _ = zigzag("Rise%d_" % i, [x, 1.55, 0.05], knot, 4, 0.12, 0.03, BOLT_ARC, rng)
        children += parts
    parts, _ = zigzag("Up", knot, [0.5, 9.0, 0.8], 5, 0.6, 0.06, BOLT_CORE, rng)
    children += parts
    children += sparks("Spark", knot, 6, 0.5, 0.02, BOLT_ARC, rng)
    # The knot glows and sheds sparks that climb towards the sky.
    children.append(emitter("KnotGlow", knot, rate=16, looping=True, lifetime=[0.25, 0.45], startSpeed=[0, 0.3],
                            coneAngle=180, startSize=[1.1, 1.6], sizeOverLife=curve((0, 0.6), (1, 1.2)), spin=[-90, 90],
                            texture="ParticleSoft", blend="Additive", space="Local", maxParticles=12, seed=11,
                            colorOverLife=fade((0, [0.6, 0.9, 2.0, 0]), (0.3, [0.8, 1.1, 2.4, 0.9]),
                                               (1, [0.4, 0.6, 1.6, 0]))))
    children.append(emitter("RisingSparks", knot, UP, rate=40, looping=True, lifetime=[0.2, 0.45], startSpeed=[6, 12],
                            coneAngle=20, shapeRadius=0.15, startSize=[0.03, 0.06], stretch=0.04, texture="ParticleSpark",
                            blend="Additive", space="Local", maxParticles=24, seed=12,
                            colorOverLife=fade((0, [2.4, 2.8, 4.0, 1]), (1, [0.6, 0.9, 2.5, 0]))))
    return {"name": "SkyLightningGlow", "children": children}


def laser_beam():
    # Placed at the hand the laser's bolts leave from: each frame BeamToAimPoint lays its two
    # strips from there to the point under the screen's centre (at most 60 m), a red-orange
    # sheath whose streaks race along it and a white-hot core, both flickering, and puts the
    # glow of the burn where it hits. The hum loops while the beam is shown.
    return {"name": "LaserBeam",
            "components": [{"type": "BeamToAimPoint", "beams": ["LaserBeam/Glow", "LaserBeam/Core"],
                            "hitGlow": "LaserBeam/Hit", "maxLength": 60.0, "startOffset": 0.05,
                            "flicker": 0.35, "flickerRate": 30},
                           sound("sfx_laser", 0.7, loop=True)],
            "children": [{"name": "Glow", "components": [
                              {"type": "LineRenderer", "width": 0.34, "color": [1.0, 0.3, 0.1, 1.0],
                               "material": "LaserGlow", "tileLength": 2.5, "scrollSpeed": 8.0}]},
                         {"name": "Core", "components": [
                              {"type": "LineRenderer", "width": 0.09, "color": [1.0, 0.92, 0.7, 1.0],
                               "material": "LaserCore"}]},
                         glow("Emitter", [0, 0, 0], 0.28, [1.4, 0.5, 0.15]),
                         glow("EmitterCore", [0, 0, 0], 0.12, [1.6, 1.4, 1.0]),
                         {"name": "Hit", "active": False,
                          "children": [glow("Burn", [0, 0, 0], 0.7, [1.3, 0.4, 0.1]),
                                       glow("BurnCore", [0, 0, 0], 0.28, [1.6, 1.4, 1.0])]}]}


def wave_inwards():
    # Shown from the press until the wave is released (2.2 s): rings of lightning close in on
    # the hero, then a crackling shell holds round him. Each ring's holder shows it for a while.
    rng = random.Random(41)
    root = "WaveInwards"
    stages = [("Ring4", 0.0, 0.5, ring("Arc", 4.0, 0.4, 22, 0.07, BOLT_ARC, rng)),
              ("Ring3", 0.35, 0.5, ring("Arc", 3.0, 0.7, 18, 0.07, BOLT_ARC, rng)),
              ("Ring2", 0.7, 0.5, ring("Arc", 2.1, 0.95, 14, 0.06, BOLT_ARC, rng)),
              ("Ring1", 1.05, 0.5, ring("Arc", 1.3, 1.1, 12, 0.05, BOLT_CORE, rng)),
              ("Shell", 1.2, 0.95, cage("Cage", [0, 0.95, 0], 1.0, 0.03, BOLT_ARC, rng)
               + ring("ArcLow", 0.8, 0.5, 10, 0.04, BOLT_CORE, rng, tilt=40)
               + ring("ArcHigh", 0.75, 1.45, 10, 0.04, BOLT_CORE, rng, tilt=40))]
    # The arcs are light: they brighten the street behind them, bluer where it is dark.
    children = [stage(name, root, start, length, [arc_light(p) for p in pieces]) for name, start, length, pieces in stages]
    # Sparks at the feet for the whole charge.
    children.append({"name": "FeetSparks",
                     "children": [arc_light(p) for p in ring("Spark", 0.5, 0.05, 8, 0.03, BOLT_ARC, rng, tilt=50)]})
    # Streaks drawn in from a 4.5 m ring towards the hero, and dust dragged in along the ground.
    children.append(emitter("Streaks", [0, 0.3, 0], rate=70, looping=True, shape="Ring", shapeRadius=4.5,
                            coneAngle=30, startSpeed=[-6, -4.5], lifetime=[0.5, 0.7], startSize=[0.05, 0.09],
                            stretch=0.06, texture="ParticleSpark", blend="Additive", space="Local", maxParticles=60,
                            seed=13, colorOverLife=fade((0, [0.8, 1.2, 3.0, 0]), (0.3, [1.6, 2.2, 4.0, 1]),
                                                        (1, [2.4, 2.8, 4.0, 0.6]))))
    children.append(emitter("Dust", [0, 0.15, 0], rate=22, looping=True, shape="Ring", shapeRadius=4.0, coneAngle=10,
                            startSpeed=[-3.2, -2.4], lifetime=[0.9, 1.2], startSize=[0.6, 1.0],
                            sizeOverLife=curve((0, 1.4), (1, 0.5)), spin=[-60, 60], texture="ParticleSmoke",
                            blend="Alpha", space="Local", maxParticles=30, seed=14,
                            colorOverLife=fade((0, [0.3, 0.27, 0.23, 0]), (0.3, [0.33, 0.3, 0.26, 0.6]),
                                               (1, [0.35, 0.32, 0.28, 0]))))
    children.append(emitter("CoreGlow", [0, 1.0, 0], rate=10, looping=True, lifetime=[0.3, 0.5], startSpeed=[0, 0],
                            startSize=[1.8, 2.6], spin=[-40, 40], texture="ParticleSoft", blend="Additive",
                            space="Local", maxParticles=8, seed=15,
                            colorOverLife=fade((0, [0.3, 0.5, 1.4, 0]), (0.5, [0.4, 0.6, 1.6, 0.5]),
                                               (1, [0.3, 0.5, 1.4, 0]))))
    return {"name": root, "components": [starts_stages(root, [s[0] for s in stages])], "children": children}


def wave_outwards():
    # The release: rings race outwards over the ground for a second, then the object switches off.
    rng = random.Random(43)
    root = "WaveOutwards"
    stages = []
    for i, (radius, start) in enumerate([(1.5, 0.0), (3.0, 0.18), (4.5, 0.36), (6.0, 0.54), (7.5, 0.72)]):
        pieces = [arc_light(p) for p in ring("Arc", radius, 0.3, int(10 + radius * 4), 0.1,
                                           BOLT_CORE if i < 2 else BOLT_ARC, rng)]
        pieces.append(glowing(shape("Sheet", "Cylinder", [0, 0.03, 0], [radius * 2, 0.01, radius * 2], BOLT_HALO), 0.18))
        stages.append(("Ring%d" % i, start, 0.25, pieces))
    children = [stage(name, root, start, length, pieces) for name, start, length, pieces in stages]
    # A ring of light racing over the ground with each stage (out to 7.5 m: the ring texture's band
    # is at 80 % of the quad), and a wall of dust thrown outwards; all gone within the second.
    children.append(emitter("ShockRing", [0, 0.1, 0], rate=0,
                            bursts=[{"time": t, "count": 1} for _, t in [(0, 0.0), (0, 0.18), (0, 0.36)]],
                            lifetime=[0.55, 0.55], startSpeed=[0, 0], startSize=[19, 19], facing="Horizontal",
                            sizeOverLife=curve((0, 0.1), (1, 1)), texture="ParticleRing", blend="Additive",
                            space="Local", maxParticles=3,
                            colorOverLife=fade((0, [1.8, 2.4, 4.0, 1]), (0.6, [0.9, 1.4, 3.0, 0.7]),
                                               (1, [0.5, 0.8, 2.0, 0]))))
    children.append(emitter("Dust", [0, 0.2, 0], rate=0, bursts=[{"time": 0, "count": 50}, {"time": 0.2, "count": 30}],
                            shape="Ring", shapeRadius=1.0, coneAngle=18, startSpeed=[7, 12], drag=2.6,
                            lifetime=[0.6, 0.75], startSize=[0.9, 1.5], sizeOverLife=curve((0, 0.5), (1, 2.2)),
                            spin=[-50, 50], texture="ParticleSmoke", blend="Alpha", maxParticles=80, seed=16,
                            colorOverLife=fade((0, [0.3, 0.27, 0.23, 0]), (0.15, [0.33, 0.3, 0.26, 0.8]),
                                               (1, [0.4, 0.37, 0.33, 0]))))
    children.append(emitter("Sparks", [0, 0.4, 0], rate=0, bursts=[{"time": 0, "count": 60}], shape="Ring",
                            shapeRadius=1.2, coneAngle=35, startSpeed=[9, 15], drag=1.5, gravity=6,
                            lifetime=[0.4, 0.8], startSize=[0.05, 0.09], stretch=0.04, texture="ParticleSpark",
                            blend="Additive", maxParticles=60, seed=17,
                            colorOverLife=fade((0, [2.4, 2.8, 4.0, 1]), (1, [0.6, 0.9, 2.5, 0]))))
    return {"name": root,
            "components": self_ending(root, 1.0) + [starts_stages(root, [s[0] for s in stages]),
                                                    sound("sfx_wave_whoosh")],
            "children": children}


def wave_particles():
    # Sparks left hanging in the air round the hero after the wave; gone after a second.
    rng = random.Random(47)
    children = []
    for i in range(28):
        r = rng.uniform(1.0, 6.0)
        a = rng.uniform(0, 2 * math.pi)
        y = rng.uniform(0.2, 2.4)
        centre = [r * math.sin(a), y, r * math.cos(a)]
        children.append(sphere("Spark%d" % i, centre, rng.uniform(0.06, 0.14), BOLT_CORE if i % 3 else BOLT_ARC))
        if i % 2 == 0:
            children += sparks("Arc%d_" % i, centre, 1, 0.35, 0.02, BOLT_ARC, rng)
    # Motes of light drifting and winking out round the hero (their lifetimes end within the second).
    children.append(emitter("Motes", [0, 1.2, 0], rate=0, bursts=[{"time": 0, "count": 70}, {"time": 0.3, "count": 30}],
                            coneAngle=180, shapeRadius=5.5, startSpeed=[0.2, 1.0], gravity=-0.4, drag=0.5,
                            lifetime=[0.3, 0.65], startSize=[0.12, 0.3], sizeOverLife=curve((0, 1), (1, 0.3)),
                            texture="ParticleSoft", blend="Additive", maxParticles=100, seed=18,
                            colorOverLife=fade((0, [1.6, 2.2, 4.0, 0]), (0.2, [1.8, 2.4, 4.0, 1]),
                                               (1, [0.6, 0.9, 2.5, 0]))))
    return {"name": "WaveParticles", "components": self_ending("WaveParticles", 1.0), "children": children}


def shield_bubble():
    # A bubble round the whole hero (he is 1.8 m tall): clear in the middle so he stays in sight,
    # a blue rim at its outline, breathing gently (the ShieldBubble material). 1 m in radius:
    # the aiming camera, 1.4 m from the hero's middle, stays outside it. Its sound plays each
    # time it is raised.
    return {"name": "ShieldBubble",
            "components": [sound("sfx_shield", 0.8)],
            "children": [{"name": "Bubble", "position": [0, 0.95, 0], "scale": [2.0, 2.0, 2.0],
                          "components": [{"type": "MeshFilter", "mesh": "Sphere"},
                                         {"type": "MeshRenderer", "materials": ["ShieldBubble"],
                                          "castShadows": False, "receiveShadows": False}]}]}


def hammer_in_hand():
    return {"name": "HammerInHand", "children": hammer_model(False)}


def rifle_in_hand():
    # Held at the pistol grip (the origin), barrel ahead along +Z to the muzzle at z = 0.62.
    return {"name": "RifleInHand",
            "children": [box("Receiver", [0, 0.03, 0.08], [0.05, 0.08, 0.36], GUNMETAL, shadows=True),
                         box("Rail", [0, 0.08, 0.08], [0.03, 0.015, 0.3], GUNMETAL, shadows=True),
                         box("Sight", [0, 0.1, 0.02], [0.025, 0.03, 0.06], GUNMETAL, shadows=True),
                         box("Handguard", [0, 0.03, 0.34], [0.055, 0.06, 0.18], OLIVE, shadows=True),
                         shape("Barrel", "Cylinder", [0, 0.02, 0.52], [0.02, 0.1, 0.02], GUNMETAL, [90, 0, 0], shadows=True),
                         box("Stock", [0, 0.0, -0.22], [0.045, 0.09, 0.26], OLIVE, shadows=True),
                         box("Grip", [0, -0.05, -0.01], [0.035, 0.1, 0.04], GUNMETAL, [15, 0, 0], shadows=True),
                         box("Magazine", [0, -0.07, 0.12], [0.03, 0.13, 0.06], GUNMETAL, [-10, 0, 0], shadows=True)]}


def muzzle_flash():
    # A star of fire at the muzzle, pointing ahead; off again after 0.06 s.
    children = [glowing(sphere("Core", [0, 0, 0.03], 0.08, FLASH_CORE)),
                glowing(shape("Cone", "Sphere", [0, 0, 0.1], [0.09, 0.09, 0.22], FLASH_FIRE), 0.8)]
    for i, a in enumerate((0, 60, 120)):
        children.append(glowing(box("Spike%d" % i, [0, 0, 0.04], [0.015, 0.18, 0.015], FLASH_CORE, [0, 0, a])))
    # A star of flame and a few sparks thrown forward; the shot's sound and smoke come with the
    # bullet, which outlives the flash's 0.06 s.
    children.append(flash_burst("Star", 0.45, [3.0, 2.2, 0.9], life=0.06, position=[0, 0, 0.08]))
    children.append(sparks_burst("Sparks", 6, (6, 12), [3.0, 2.0, 0.7], life=(0.04, 0.06), cone=12,
                                 size=(0.015, 0.03), gravity=0, position=[0, 0, 0.05], seed=19))
    return {"name": "MuzzleFlash", "components": self_ending("MuzzleFlash", 0.06), "children": children}


def missile_flash():
    # The launch: a burst of fire over the shoulder, small enough not to hide the view from the
    # camera behind; off again after 0.1 s.
    return {"name": "MissileFlash", "components": self_ending("MissileFlash", 0.1),
            "children": [glowing(sphere("Core", [0, 0, 0.05], 0.14, FLASH_CORE)),
                         glowing(sphere("Fire", [0, 0, -0.08], 0.22, FLASH_FIRE, (1, 1, 1.6)), 0.8),
                         flash_burst("Star", 0.6, [3.0, 1.8, 0.6], life=0.1, position=[0, 0, 0.05]),
                         # The launch's back-blast: a puff of smoke left behind in the air.
                         emitter("BackBlast", [0, 0, -0.1], [0, 180, 0], rate=0, bursts=[{"time": 0, "count": 6}],
                                 lifetime=[0.08, 0.1], startSpeed=[2, 4], coneAngle=25, startSize=[0.2, 0.35],
                                 sizeOverLife=curve((0, 0.5), (1, 1.6)), texture="ParticleSmoke", blend="Additive",
                                 maxParticles=6, seed=20,
                                 colorOverLife=fade((0, [2.5, 1.2, 0.3, 0.9]), (1, [0.6, 0.3, 0.1, 0])))]}


# ---- Hits (ImpactEffect spawns them facing back the way the projectile came) ----------------------

def bullet_hit():
    # Sparks and a flash where a bullet strikes, a wisp of dust, the hit's sound; gone in 1 s.
    return {"name": "BulletHit", "components": [{"type": "DelayDestroyed", "Delay": 1.0}, sound("sfx_hit", 0.7)],
            "children": [flash_burst("Flash", 0.7, [3.0, 2.4, 1.2], life=0.07, seed=21),
                         sparks_burst("Sparks", 16, (3, 9), [3.0, 2.1, 0.8], life=(0.15, 0.45), cone=55,
                                      size=(0.02, 0.04), seed=22),
                         emitter("Dust", rate=0, bursts=[{"time": 0, "count": 3}], lifetime=[0.4, 0.7],
                                 startSpeed=[0.4, 1.2], coneAngle=40, drag=2.5, gravity=-0.3, startSize=[0.15, 0.25],
                                 sizeOverLife=curve((0, 0.6), (1, 2.2)), spin=[-60, 60], texture="ParticleSmoke",
                                 blend="Alpha", maxParticles=3, seed=23,
                                 colorOverLife=fade((0, [0.55, 0.52, 0.48, 0.6]), (1, [0.6, 0.58, 0.55, 0])))]}


def lightning_hit():
    # The bolt bursting on what it meets: a blue-white glare, crackling arcs of sparks, a small ring
    # of light, the zap; gone in 1 s.
    return {"name": "LightningHit", "components": [{"type": "DelayDestroyed", "Delay": 1.0}, sound("sfx_zap", 0.8)],
            "children": [flash_burst("Glare", 3.0, [1.6, 2.2, 4.0], life=0.18, texture="ParticleSoft", seed=24),
                         flash_burst("Star", 1.8, [2.4, 2.8, 4.0], life=0.1, seed=25),
                         sparks_burst("Sparks", 36, (4, 12), [2.4, 2.8, 4.0], life=(0.15, 0.5), cone=100,
                                      size=(0.03, 0.06), gravity=3, seed=26),
                         emitter("Crackle", rate=60, duration=0.35, lifetime=[0.05, 0.12], startSpeed=[0, 0.5],
                                 coneAngle=180, shapeRadius=0.5, startSize=[0.25, 0.5], spin=[-400, 400],
                                 texture="ParticleFlare", blend="Additive", maxParticles=12, seed=27,
                                 colorOverLife=fade((0, [1.6, 2.2, 4.0, 1]), (1, [0.6, 0.9, 2.5, 0])))]}


def missile_blast():
    # A missile bursting: a smaller kin of the vehicles' Blast; gone in 2.3 s, with its sound.
    return {"name": "MissileBlast", "components": [{"type": "DelayDestroyed", "Delay": 2.3}, sound("sfx_explosion", 0.8)],
            "children": blast_particles(scale=0.6, seed=30, smoke_life=(0.9, 1.25))}


def blast_particles(scale, seed, smoke_life):
    """Fire, smoke, debris, sparks and a ring over the ground, for a blast `scale` times a vehicle's."""
    s = scale
    return [
        flash_burst("FlashStar", 9 * s, [3.5, 3.0, 1.8], life=0.12, position=[0, 1.2 * s, 0], texture="ParticleSoft",
                    seed=seed),
        emitter("Fireball", [0, 1.2 * s, 0], rate=0, bursts=[{"time": 0, "count": 36}, {"time": 0.06, "count": 14}],
                coneAngle=180, shapeRadius=1.1 * s, startSpeed=[1.5 * s, 6 * s], drag=2.8, gravity=-2.5,
                lifetime=[0.45, 0.95], startSize=[1.6 * s, 3.0 * s], sizeOverLife=curve((0, 0.5), (0.3, 1.0), (1, 1.5)),
                spin=[-90, 90], texture="ParticleSmoke", blend="Additive", maxParticles=50, seed=seed + 1,
                # Kept below white: fifty of them overlap, and added light only ever grows.
                colorOverLife=fade((0, [2.2, 1.4, 0.5, 0.6]), (0.25, [1.8, 0.7, 0.12, 0.55]), (0.6, [0.8, 0.22, 0.04, 0.35]),
                                   (1, [0.2, 0.05, 0.01, 0]))),
        emitter("Smoke", [0, 1.5 * s, 0], UP, rate=14, duration=0.7, bursts=[{"time": 0.08, "count": 12}],
                coneAngle=50, shapeRadius=1.0 * s, startSpeed=[1.0, 3.0 * s], drag=1.1, gravity=-2.2,
                lifetime=list(smoke_life), startSize=[2.0 * s, 3.4 * s], sizeOverLife=curve((0, 0.45), (1, 2.0)),
                spin=[-30, 30], texture="ParticleSmoke", blend="Alpha", maxParticles=40, seed=seed + 2,
                colorOverLife=fade((0, [0.1, 0.09, 0.08, 0]), (0.15, [0.14, 0.13, 0.12, 0.85]),
                                   (0.6, [0.22, 0.21, 0.2, 0.6]), (1, [0.32, 0.31, 0.3, 0]))),
        emitter("Debris", [0, 0.8 * s, 0], UP, rate=0, bursts=[{"time": 0, "count": int(28 * s + 4)}], coneAngle=65,
                shapeRadius=0.8 * s, startSpeed=[5, 13 * s + 2], gravity=9.81, drag=0.3, lifetime=[1.0, 1.6],
                startSize=[0.12, 0.4 * s + 0.1], spin=[-720, 720], texture="ParticleDebris", blend="Alpha",
                maxParticles=40, seed=seed + 3,
                colorOverLife=fade((0, [0.9, 0.6, 0.4, 1]), (0.15, [0.3, 0.28, 0.26, 1]), (0.85, [0.25, 0.24, 0.23, 1]),
                                   (1, [0.25, 0.24, 0.23, 0]))),
        sparks_burst("Sparks", int(70 * s + 10), (7, 18 * s + 4), [3.2, 2.2, 0.8], life=(0.4, 1.0), cone=180,
                     size=(0.05, 0.1), position=[0, 1.2 * s, 0], seed=seed + 4),
        emitter("GroundRing", [0, 0.1, 0], rate=0, bursts=[{"time": 0, "count": 1}], lifetime=[0.4, 0.4],
                startSpeed=[0, 0], startSize=[20 * s, 20 * s], facing="Horizontal", sizeOverLife=curve((0, 0.1), (1, 1)),
                texture="ParticleRing", blend="Additive", maxParticles=1,
                colorOverLife=fade((0, [2.4, 1.6, 0.7, 0.9]), (1, [1.2, 0.5, 0.1, 0]))),
    ]


HITS = [bullet_hit, lightning_hit, missile_blast]

TEMPLATES = [lightning_bolt, sky_lightning_strike, thrown_hammer, rifle_bullet, enemy_bullet, missile,
             throw_lightning_glow, sky_lightning_glow, laser_beam, wave_inwards, wave_outwards,
             wave_particles, shield_bubble, hammer_in_hand, rifle_in_hand, muzzle_flash, missile_flash] + HITS

MATERIALS = {"FxAdditive": {"shader": "unlit", "blend": "additive"},
             "FxAlpha": {"shader": "unlit", "blend": "alpha"}}


# ---- Audio -------------------------------------------------------------------------------------

def write_whoosh(folder):
    """The thrown hammer's return: a swelling and fading rush of filtered noise over a low
    falling hum, 0.6 s."""
    if not shutil.which("sox"):
        raise SystemExit("make_effect_prefabs: sox is not installed (Debian package: sox); use --no-audio "
                         "to write the templates only")
    out = os.path.join(folder, "sfx_hammer_return.wav")
    subprocess.run(["sox", "-R", "-V1", "-n", "-r", "22050", "-c", "1", "-b", "16", out,
                    "synth", "0.6", "pinknoise", "synth", "0.6", "sine", "mix", "300-140",
                    "bandpass", "900", "1.2q", "fade", "h", "0.3", "0.6", "0.3", "gain", "-n", "-5"],
                   check=True)
    print("wrote", os.path.relpath(out))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "prefabs"))
    parser.add_argument("--audio", default=os.path.join(here, "..", "assets", "audio"))
    parser.add_argument("--materials", help="where the materials go (default: materials/ beside --out)")
    parser.add_argument("--no-audio", action="store_true", help="do not write the hammer's return sound")
    args = parser.parse_args()
    for make in TEMPLATES:
        obj = make()
        with open(os.path.join(args.out, obj["name"] + ".json"), "w") as f:
            json.dump({"object": obj}, f, indent=1)
            f.write("\n")
        print("wrote", obj["name"] + ".json")
    if not args.materials:
        args.materials = os.path.join(args.out, "..", "materials")
    os.makedirs(args.materials, exist_ok=True)
    for name, doc in MATERIALS.items():
        with open(os.path.join(args.materials, name + ".json"), "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")
        print("wrote materials/" + name + ".json")
    if not args.no_audio:
        write_whoosh(args.audio)


if __name__ == "__main__":
    main()
