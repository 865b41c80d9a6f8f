"""Builds the skinned characters as glTF binaries: assets/models/hero_caped.glb, hero_plain.glb,
gangster.glb and dummy.glb.

    blender -b -P tools/make_character_glb.py -- [--out assets/models] [--only hero_caped]
                                                 [--preview /tmp/previews]

Each file holds one skinned mesh, one armature with the bone names below
(Mixamo's, without a prefix) and one animation per state of the character's animator graph
(assets/anim/<Kind>.json), with the graph's names and lengths. The figures keep the proportions of
the jointed models of tools/make_character_models.py: 1.8 m tall, hips at 0.95 m, feet at y = 0,
facing +Z, +Y up, 1 unit = 1 m.

Bones: Hips, Spine, Spine1, Spine2, Neck, Head, {Left,Right}{Shoulder,Arm,ForeArm,Hand},
{Left,Right}{UpLeg,Leg,Foot,ToeBase}; the caped hero adds Cape1..Cape4 under Spine2. The rest
pose is the standing pose, arms hanging 8 degrees out from the body.

The clips are the poses of the game's procedural animation (src/platform/anim/HumanoidPose.cpp),
sampled at 40 frames a second (every graph length is a whole number of them), with their periodic parts fitted to whole cycles of the clip so that
the loops close. Walk, Run and Sprint carry root motion on the Hips bone's horizontal translation,
at the ground speeds the hero moves with (HeroRootMotion: "Speed" 1 is 4 m/s, 2 is 7 m/s; Walk is
"Speed" 0.3, 1.2 m/s); the gangster runs at its agent's 3.5 m/s and the dummy at its 4 m/s. Their
strides are sized so that a planted foot keeps still on the ground at that speed.
The hero's Jump carries the standing jump's rise on the Hips bone's height (1.5 m by the clip's
end, with the tuck), which the game takes out of the pose to lift the body instead.

It also writes assets/textures/aura_noise.png, the tileable noise the hero's aura scrolls.
The figure is modelled with a material per part; before export those are baked into one material,
"Body", with a tile of four atlases each (see artlib.bake_atlas), so that the game draws a figure in one
call a pass. The caped hero's "Cape" stays a material of its own: the game shows it as a part.
Writing a preview renders each figure and a few poses to PNGs (Cycles on the CPU).
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bpy  # noqa: E402
import numpy as np  # noqa: E402
from mathutils import Matrix, Quaternion, Vector  # noqa: E402

import artlib as al  # noqa: E402

FPS = 40  # frames a second: every clip length of the graphs (0.3, 0.45, 0.9 s) is a whole number of frames
TAU = 2 * math.pi

# ---- Skeleton (game axes: +X right, the figure's left at -X) -------------------------------------

# name, parent, rest position relative to the parent (m), rest Euler offset (degrees, Z then X then Y)
def skeleton(cape):
    bones = [
        ("Hips", None, (0, 0.95, 0), None),
        ("Spine", "Hips", (0, 0.07, 0), None),
        ("Spine1", "Spine", (0, 0.12, 0), None),
        ("Spine2", "Spine1", (0, 0.12, 0), None),
        ("Neck", "Spine2", (0, 0.22, 0), None),
        ("Head", "Neck", (0, 0.06, 0), None),
    ]
    for side, s in (("Left", -1), ("Right", 1)):
        bones += [
            (side + "Shoulder", "Spine2", (s * 0.07, 0.16, -0.01), None),
            (side + "Arm", side + "Shoulder", (s * 0.24, 0.01, 0.01), (0, 0, s * 8)),
            (side + "ForeArm", side + "Arm", (0, -0.29, 0), None),
            (side + "Hand", side + "ForeArm", (0, -0.27, 0), None),
            (side + "UpLeg", "Hips", (s * 0.12, -0.05, 0), None),
            (side + "Leg", side + "UpLeg", (0, -0.42, 0), None),
            (side + "Foot", side + "Leg", (0, -0.36, 0), None),
            (side + "ToeBase", side + "Foot", (0, -0.09, 0.13), None),
        ]
    if cape:
        bones += [("Cape1", "Spine2", (0, 0.19, -0.145), (8, 0, 0)),
                  ("Cape2", "Cape1", (0, -0.25, 0), None),
                  ("Cape3", "Cape2", (0, -0.25, 0), None),
                  ("Cape4", "Cape3", (0, -0.25, 0), None)]
    return bones


# Where each bone's tail points in its own rest frame (for Blender's bone display and roll).
TAIL = {"Head": (0, 0.26, 0), "LeftHand": (0, -0.1, 0), "RightHand": (0, -0.1, 0),
        "LeftToeBase": (0, 0, 0.09), "RightToeBase": (0, 0, 0.09), "Cape4": (0, -0.25, 0)}


def euler_q(deg):
    """The game's Euler rotation: Z first, then X, then Y (numbers as in its maths header)."""
    x, y, z = (math.radians(a) for a in deg)
    return Quaternion((0, 1, 0), y) @ Quaternion((1, 0, 0), x) @ Quaternion((0, 0, 1), z)


class Rig:
    def __init__(self, cape):
        self.bones = skeleton(cape)
        self.names = [b[0] for b in self.bones]
        self.parent = {b[0]: b[1] for b in self.bones}
        self.offset = {b[0]: Vector(b[2]) for b in self.bones}
        self.rest = {b[0]: euler_q(b[3]) if b[3] else Quaternion() for b in self.bones}
        self.children = {n: [c for c in self.names if self.parent[c] == n] for n in self.names}

    def fk(self, offsets, hips_shift=Vector()):
        """Global rotations and positions (game axes) of every bone, for Euler offsets per bone."""
        rot, pos = {}, {}
        for n in self.names:
            p = self.parent[n]
            local = self.rest[n] @ offsets.get(n, Quaternion())
            if p is None:
                rot[n] = local
                pos[n] = self.offset[n] + hips_shift
            else:
                rot[n] = rot[p] @ local
                pos[n] = pos[p] + rot[p] @ self.offset[n]
        return rot, pos


# ---- Poses: the game's procedural motions ---------------------------------------------------------

def clamp01(x):
    return max(0.0, min(1.0, x))


def smooth(e0, e1, x):
    t = clamp01((x - e0) / (e1 - e0))
    return t * t * (3 - 2 * t)


def keys(t, k):
    prev = k[0]
    if t <= prev[0]:
        return prev[1]
    for it in k[1:]:
        if t <= it[0]:
            return prev[1] + (it[1] - prev[1]) * smooth(prev[0], it[0], t)
        prev = it
    return prev[1]


def curve(x, k):
    prev = k[0]
    if x <= prev[0]:
        return prev[1]
    for it in k[1:]:
        if x <= it[0]:
            return prev[1] + (it[1] - prev[1]) * (x - prev[0]) / (it[0] - prev[0])
        prev = it
    return prev[1]


class Pose:
    """Euler offsets (degrees) of the game's joints and the hips' shift (m)."""

    def __init__(self):
        self.e = {}
        self.hips = Vector()

    def set(self, j, x, y=0.0, z=0.0):
        self.e[j] = Vector((x, y, z))

    def add(self, j, x, y=0.0, z=0.0):
        self.e[j] = self.e.get(j, Vector()) + Vector((x, y, z))


class In:
    def __init__(self, **kw):
        self.t = 0.0
        self.clock = 0.0
        self.phase = 0.0
        self.speed = -1.0
        self.h = 0.0
        self.v = 0.0
        self.rifle = False
        self.length = 1.0      # s, the clip's length (periodic parts fit whole cycles of it)
        self.reach = None      # m, stride reach fitted to the clip's root motion
        self.thigh, self.shin, self.hips_height = 0.42, 0.36, 0.95
        self.__dict__.update(kw)

    def hz(self, f):
        """A frequency moved to a whole number of cycles over the clip."""
        return max(1, round(f * self.length)) / self.length


def relaxed_arms(p):
    p.set("LShoulder", 2, 0, -3)
    p.set("RShoulder", 2, 0, 3)
    p.set("LArm", -10)
    p.set("RArm", -10)


def hold_rifle(p, bounce):
    p.set("RShoulder", -8 + bounce, 0, 6)
    p.set("RArm", -55 - bounce)
    p.set("RHand", 0)
    p.set("LShoulder", -30 + bounce, 35, 0)
    p.set("LArm", -62)
    p.set("LHand", 0, 0, 0)


def cape_hang(p, i, lift, flutter_deg, flutter_hz):
    f_hz = i.hz(flutter_hz)
    f = math.sin(TAU * f_hz * i.clock)
    p.set("Cape", 0.55 * lift + flutter_deg * f)
    p.set("CapeTip", 0.45 * lift + 1.4 * flutter_deg * math.sin(TAU * f_hz * i.clock - 1.3))


GAITS = [(0.1, 0.7, 0.3), (0.5, 1.6, 1.0), (1.4, 2.5, 2.0)]


def stride_shape(L):
    return dict(reach=curve(L, [(0.15, 0.3), (1.0, 0.38), (2.0, 0.45)]),
                stance=curve(L, [(0.15, 0.6), (1.0, 0.3), (2.0, 0.25)]),
                give=curve(L, [(0.15, 0.005), (1.0, 0.1), (2.0, 0.14)]),
                lift=curve(L, [(0.15, 0.1), (1.0, 0.3), (2.0, 0.4)]),
                kick=curve(L, [(0.15, 0.04), (1.0, 0.15), (2.0, 0.2)]),
                rise=curve(L, [(0.5, 0), (1.0, 0.03), (2.0, 0.04)]))


def foot_at(p, s):
    d = s["stance"]
    f = dict(ahead=0.0, up=0.0, swing=0.0, planted=False, p=p)
    if p < d:
        f["ahead"] = s["reach"] * (1 - 2 * p / d)
        f["planted"] = True
    else:
        u = (p - d) / (1 - d)
        f["ahead"] = keys(u, [(0, -s["reach"]), (0.2, -s["reach"] - s["kick"]), (0.8, s["reach"] + 0.04), (1, s["reach"])])
        f["swing"] = math.sin(TAU * 0.5 * u)
        f["up"] = s["lift"] * math.sin(TAU * 0.5 * u ** 0.7)
    return f


def solve_leg(ahead, drop, thigh, shin):
    longest, shortest = 0.999 * (thigh + shin), abs(thigh - shin) + 1e-3
    D = max(shortest, min(longest, math.hypot(ahead, drop)))
    inner = math.acos(max(-1, min(1, (thigh * thigh + shin * shin - D * D) / (2 * thigh * shin))))
    at_hip = math.acos(max(-1, min(1, (thigh * thigh + D * D - shin * shin) / (2 * thigh * D))))
    line = math.atan2(ahead, drop)
    return -math.degrees(line + at_hip), math.degrees(math.pi - inner)


def locomotion(p, i, gait, sprinting):
    lo, hi, fallback = gait
    L = max(lo, min(hi, i.speed if i.speed >= 0 else fallback))
    s = stride_shape(L)
    if i.reach is not None:
        s["reach"] = i.reach
    arm_a = curve(L, [(0.15, 16), (1.0, 45), (2.0, 62)])
    elbow = curve(L, [(0.15, 14), (1.0, 75), (2.0, 92)])
    lean = curve(L, [(0.15, 2), (1.0, 9), (2.0, 18)]) + (3 if sprinting else 0)
    twist = curve(L, [(0.15, 4), (1.0, 8), (2.0, 10)])
    lf = foot_at(math.fmod(i.phase + 0.75, 1.0), s)
    rf = foot_at(math.fmod(i.phase + 0.25, 1.0), s)
    longest = 0.995 * (i.thigh + i.shin)

    def allowed(f):
        return math.sqrt(max(0.0, longest * longest - f["ahead"] ** 2)) - s["give"] * math.sin(TAU * 0.5 * f["p"] / s["stance"])

    height = 1e9
    if lf["planted"]:
        height = min(height, allowed(lf))
    if rf["planted"]:
        height = min(height, allowed(rf))
    if not lf["planted"] and not rf["planted"]:
        airborne = 0.25 - (0.5 - s["stance"]) / 2
        from_top = math.fmod(i.phase - airborne + 1.25, 0.5) - 0.25
        half = max(0.02, 0.5 - s["stance"])
        height = math.sqrt(max(0.0, longest ** 2 - s["reach"] ** 2)) + s["rise"] * max(0.0, math.cos(TAU * 0.5 * from_top / half))
    p.hips = Vector((0, height - (i.thigh + i.shin), 0))

    def leg(f, hip, knee, foot, side):
        a_hip, a_knee = solve_leg(f["ahead"], height - f["up"], i.thigh, i.shin)
        p.set(hip, a_hip, 0, side)
        p.set(knee, a_knee)
        p.set(foot, -(a_hip + a_knee) + 25 * f["swing"])
        p.set(foot.replace("Foot", "Toe"), -20 * f["swing"])

    leg(lf, "LHip", "LLeg", "LFoot", -1)
    leg(rf, "RHip", "RLeg", "RFoot", 1)
    sn = math.sin(TAU * i.phase)
    p.set("LShoulder", arm_a * sn, 0, -5)
    p.set("RShoulder", -arm_a * sn, 0, 5)
    p.set("LArm", -(elbow + 0.35 * arm_a * max(0.0, -sn)))
    p.set("RArm", -(elbow + 0.35 * arm_a * max(0.0, sn)))
    p.set("Hips", 0, twist * sn, 0)
    p.set("Spine", lean, 0, 0)
    p.set("Chest", 0.3 * lean, -1.5 * twist * sn, 0)
    p.set("Neck", -0.55 * lean, 0.5 * twist * sn, 0)
    p.set("Head", -0.3 * lean, 0, 0)
    if i.rifle:
        hold_rifle(p, 4 * math.sin(2 * TAU * i.phase))
    cape_hang(p, i, curve(L, [(0.15, 10), (1.0, 40), (2.0, 62)]), curve(L, [(0.15, 2), (2.0, 6)]), 1.6 + L)


def idle(p, i):
    b = math.sin(TAU * i.hz(0.25) * i.clock)
    sway = math.sin(TAU * i.hz(0.1) * i.clock)
    p.set("Hips", 0, 0, 1.5 * sway)
    p.hips = Vector((0, 0.004 * b, 0))
    p.set("LHip", 0, 0, -1.5 * sway)
    p.set("RHip", 0, 0, -1.5 * sway)
    p.set("Spine", 0.5)
    p.set("Chest", -1.2 * b)
    p.set("Neck", 0.8 * b)
    p.set("Head", 0, 6 * math.sin(TAU * i.hz(0.07) * i.clock), 0)
    relaxed_arms(p)
    p.add("LShoulder", 0, 0, -1.0 * b)
    p.add("RShoulder", 0, 0, 1.0 * b)
    if i.rifle:
        hold_rifle(p, 1.5 * b)
    cape_hang(p, i, 4, 2, 0.3)


# m: how far the standing jump's clip lifts its root by its end, besides the tuck's 5 cm: the
# game takes that rise out of the pose and lifts the hero's body as high (MoveBehaviour's jump
# height, 1.5 m), so the rise eases out like a throw's top.
JUMP_RISE = 1.45


def jump(p, i):
    w = smooth(0, 0.18, i.t)
    u = min(1.0, i.t / i.length)
    rise = JUMP_RISE * (1 - (1 - u) ** 2)
    p.set("LHip", -55 * w); p.set("LLeg", 90 * w); p.set("LFoot", -25 * w)
    p.set("RHip", -35 * w); p.set("RLeg", 70 * w); p.set("RFoot", -20 * w)
    p.set("Spine", 12 * w); p.set("Neck", -8 * w)
    p.set("LShoulder", -35 * w, 0, -30 * w); p.set("RShoulder", -35 * w, 0, 30 * w)
    p.set("LArm", -40 * w); p.set("RArm", -40 * w)
    p.hips = Vector((0, 0.05 * w + rise, 0))
    cape_hang(p, i, 20 + 20 * w, 4, 2)


def fall(p, i):
    f = math.sin(TAU * i.hz(1.3) * i.clock)
    p.set("LHip", -25 + 6 * f); p.set("LLeg", 35); p.set("LFoot", -10)
    p.set("RHip", -5 - 6 * f); p.set("RLeg", 20); p.set("RFoot", -10)
    p.set("LShoulder", -15, 0, -70 + 8 * f); p.set("RShoulder", -15, 0, 70 - 8 * f)
    p.set("LArm", -25); p.set("RArm", -25)
    p.set("Spine", -6); p.set("Neck", -6)
    cape_hang(p, i, 75, 8, 3)


def land(p, i):
    k = 1 - smooth(0.1, 0.4, i.t)
    p.hips = Vector((0, -0.15 * k, 0))
    p.set("LHip", -40 * k, 0, -2); p.set("RHip", -40 * k, 0, 2)
    p.set("LLeg", 72 * k); p.set("RLeg", 72 * k)
    p.set("LFoot", -32 * k); p.set("RFoot", -32 * k)
    p.set("Spine", 25 * k); p.set("Neck", -18 * k)
    relaxed_arms(p)
    p.add("LShoulder", -20 * k, 0, -20 * k); p.add("RShoulder", -20 * k, 0, 20 * k)
    p.add("LArm", -30 * k); p.add("RArm", -30 * k)
    cape_hang(p, i, 10 + 25 * k, 3, 1)


def hover(p, i):
    b = math.sin(TAU * i.hz(0.5) * i.clock)
    p.hips = Vector((0, 0.03 * b, 0))
    p.set("Hips", 8 * i.v, 0, -6 * i.h)
    p.set("Spine", 4)
    p.set("LHip", -12 + 2 * b); p.set("LLeg", 30); p.set("LFoot", 25)
    p.set("RHip", 2 - 2 * b); p.set("RLeg", 12); p.set("RFoot", 25)
    p.set("LShoulder", -5, 0, -14 - 2 * b); p.set("RShoulder", -5, 0, 14 + 2 * b)
    p.set("LArm", -20); p.set("RArm", -20)
    cape_hang(p, i, 10, 5, 0.7)


def fly_move(p, i):
    f = math.sin(TAU * i.hz(1.1) * i.clock)
    p.set("Hips", 72 + 8 * i.v, 0, -22 * i.h)
    p.set("Spine", 0); p.set("Neck", -45); p.set("Head", -20)
    p.set("RShoulder", -172, 0, 8); p.set("RArm", -5); p.set("RHand", 0)
    p.set("LShoulder", 8, 0, -12); p.set("LArm", -10)
    p.set("LHip", 4 + 2 * f); p.set("LLeg", 12); p.set("LFoot", 35)
    p.set("RHip", -2 - 2 * f); p.set("RLeg", 30); p.set("RFoot", 35)
    cape_hang(p, i, 12, 6, 3)


def aim(p, i):
    b = math.sin(TAU * i.hz(0.25) * i.clock)
    p.set("RShoulder", -88, -4, 0); p.set("RArm", -6); p.set("RHand", 0)
    p.set("LShoulder", -12, 0, -6); p.set("LArm", -35)
    p.set("Spine", 1, -12, 0); p.set("Chest", -0.8 * b); p.set("Head", 0, 12, 0)
    p.set("LHip", -8, 0, -5); p.set("RHip", 6, 0, 5)
    p.set("LLeg", 8); p.set("RLeg", 6)
    cape_hang(p, i, 5, 2, 0.3)


def throw_hammer(p, i):
    t = i.t
    p.set("RShoulder", keys(t, [(0, 0), (0.45, -165), (0.6, -50), (0.9, -10)]), 0, keys(t, [(0, 5), (0.45, 25), (0.6, 5)]))
    p.set("RArm", keys(t, [(0, -10), (0.45, -70), (0.6, -5), (0.9, -15)]))
    p.set("Spine", keys(t, [(0, 0), (0.45, -10), (0.6, 18), (0.9, 4)]), keys(t, [(0, 0), (0.45, 25), (0.6, -20), (0.9, 0)]), 0)
    p.set("LShoulder", keys(t, [(0, 0), (0.45, -40), (0.6, 20), (0.9, 0)]), 0, keys(t, [(0, -5), (0.45, -25), (0.6, -10), (0.9, -5)]))
    p.set("LArm", -15)
    p.set("LHip", keys(t, [(0, 0), (0.45, -10), (0.6, -25), (0.9, -5)]))
    p.set("LLeg", keys(t, [(0, 0), (0.45, 10), (0.6, 20), (0.9, 5)]))
    p.set("RHip", keys(t, [(0, 0), (0.45, 5), (0.6, 15), (0.9, 5)]))
    cape_hang(p, i, 8, 3, 1)


def light_throw(p, i):
    t = i.t
    p.set("RShoulder", keys(t, [(0, 0), (0.8, 55), (1.0, -100), (1.6, -70), (2.0, -5)]), 0,
          keys(t, [(0, 5), (0.8, 30), (1.0, 10), (2.0, 5)]))
    p.set("RArm", keys(t, [(0, -10), (0.8, -95), (1.0, -8), (1.6, -15), (2.0, -10)]))
    p.set("Spine", keys(t, [(0, 0), (0.8, -6), (1.0, 14), (1.6, 8), (2.0, 0)]),
          keys(t, [(0, 0), (0.8, 35), (1.0, -25), (1.6, -15), (2.0, 0)]), 0)
    p.set("LShoulder", keys(t, [(0, 0), (0.8, -45), (1.0, 25), (1.6, 10), (2.0, 0)]), 0,
          keys(t, [(0, -5), (0.8, -20), (1.0, -15), (1.6, -10), (2.0, -5)]))
    p.set("LArm", keys(t, [(0, -10), (0.8, -50), (1.0, -20), (1.6, -15), (2.0, -10)]))
    p.set("LHip", keys(t, [(0, 0), (0.8, -5), (1.0, -28), (1.6, -20), (2.0, 0)]))
    p.set("LLeg", keys(t, [(0, 0), (0.8, 5), (1.0, 18), (1.6, 12), (2.0, 0)]))
    p.set("RHip", keys(t, [(0, 0), (0.8, 8), (1.0, 12), (1.6, 8), (2.0, 0)]))
    p.set("RLeg", keys(t, [(0, 0), (0.8, 12), (1.0, 8), (1.6, 4), (2.0, 0)]))
    p.hips = Vector((0, keys(t, [(0, 0), (0.8, -0.03), (1.0, -0.06), (1.6, -0.04), (2.0, 0)]), 0))
    cape_hang(p, i, 10, 4, 1.5)


def sky_light(p, i):
    t = i.t
    up = keys(t, [(0, 0), (0.25, 1), (1.6, 1), (2.0, 0)])
    p.set("LShoulder", -165 * up, 0, -5 - 13 * up); p.set("RShoulder", -165 * up, 0, 5 + 13 * up)
    p.set("LArm", -10 + 2 * up); p.set("RArm", -10 + 2 * up)
    p.set("Head", -25 * up); p.set("Neck", -10 * up); p.set("Spine", -8 * up)
    p.set("LHip", 0, 0, -8 * up); p.set("RHip", 0, 0, 8 * up)
    cape_hang(p, i, 6 + 10 * up, 5, 2)


def wave(p, i):
    t = i.t

    def k(a, b, c, d, e, f):
        return keys(t, [(0, a), (1.0, b), (1.2, c), (1.45, d), (1.8, e), (2.0, f)])

    p.set("LShoulder", k(0, -75, -80, -20, -20, 0), k(0, 45, 45, 0, 0, 0), k(-5, 0, 0, -105, -100, -5))
    p.set("RShoulder", k(0, -75, -80, -20, -20, 0), k(0, -45, -45, 0, 0, 0), k(5, 0, 0, 105, 100, 5))
    p.set("LArm", k(-10, -90, -95, -10, -10, -10)); p.set("RArm", k(-10, -90, -95, -10, -10, -10))
    p.hips = Vector((0, k(0, -0.12, -0.14, 0, 0, 0), 0))
    p.set("LHip", k(0, -30, -32, -5, -5, 0), 0, k(0, -8, -8, -12, -12, 0))
    p.set("RHip", k(0, -30, -32, -5, -5, 0), 0, k(0, 8, 8, 12, 12, 0))
    p.set("LLeg", k(0, 55, 58, 10, 10, 0)); p.set("RLeg", k(0, 55, 58, 10, 10, 0))
    p.set("LFoot", k(0, -25, -26, -5, -5, 0)); p.set("RFoot", k(0, -25, -26, -5, -5, 0))
    p.set("Spine", k(0, 25, 28, -12, -10, 0)); p.set("Neck", k(0, -12, -14, -8, -6, 0))
    cape_hang(p, i, k(5, 10, 10, 60, 40, 5), 4, 2)


def kick(p, i):
    t = i.t

    def k(a, b, c, d, e):
        return keys(t, [(0, a), (0.2, b), (0.38, c), (0.6, d), (1.0, e)])

    p.set("RHip", k(0, 35, -95, -85, 0)); p.set("RLeg", k(0, 75, 5, 10, 0)); p.set("RFoot", k(0, 20, 30, 25, 0))
    p.set("LHip", k(0, -5, 10, 10, 0)); p.set("LLeg", k(0, 15, 18, 15, 0))
    p.set("Spine", k(0, 5, -18, -15, 0))
    p.set("LShoulder", k(0, -20, 10, 5, 0), 0, k(-5, -30, -55, -50, -5))
    p.set("RShoulder", k(0, 20, 25, 20, 0), 0, k(5, 30, 50, 45, 5))
    p.set("LArm", k(-10, -40, -25, -25, -10)); p.set("RArm", k(-10, -40, -25, -25, -10))
    p.hips = Vector((0, k(0, -0.03, -0.02, -0.02, 0), 0))
    cape_hang(p, i, k(5, 10, 30, 25, 5), 4, 2)


def hammer_return(p, i):
    # The clip loops while the hammer flies back: the arm stays up (the animator's blend brings it
    # up), only the tremble moves.
    w = 1.0
    tremble = 2 * math.sin(TAU * i.hz(4) * i.t)
    relaxed_arms(p)
    p.set("RShoulder", -160 * w + tremble, 0, 20 * w)
    p.set("RArm", -15 * w - 10 * (1 - w)); p.set("RHand", -20 * w)
    p.set("LShoulder", 0, 0, -15 * w); p.set("LArm", -20)
    p.set("Head", -12 * w); p.set("Spine", -5 * w)
    cape_hang(p, i, 6, 3, 0.8)


def shoot(p, i):
    tl = math.fmod(i.t, 0.3)
    r = tl / 0.06 if tl < 0.06 else max(0.0, 1 - (tl - 0.06) / 0.18)
    p.set("RShoulder", -84 + 4 * r, -8, 0); p.set("RArm", -14 - 3 * r); p.set("RHand", 0)
    p.set("LShoulder", -72, 38, 0); p.set("LArm", -42)
    p.set("Spine", 3 - 2 * r, -10, 0); p.set("Neck", 4); p.set("Head", 0, 10, 0)
    p.set("LHip", -10, 0, -5); p.set("RHip", 8, 0, 5)
    p.set("LLeg", 10); p.set("RLeg", 8)


def death(p, i):
    t = i.t
    u = clamp01((t - 0.1) / 0.75)
    theta = -90 * u * u
    r = math.radians(theta)
    H = i.hips_height
    p.set("Hips", theta)
    p.hips = Vector((0, H * math.cos(r) - H + 0.14 * (-theta / 90), H * math.sin(r)))
    p.set("LLeg", keys(t, [(0, 0), (0.4, 35), (0.9, 10)]))
    p.set("RLeg", keys(t, [(0, 0), (0.45, 25), (0.9, 5)]))
    p.set("LHip", keys(t, [(0, 0), (0.4, -25), (0.9, -10)]))
    p.set("RHip", keys(t, [(0, 0), (0.45, -15), (0.9, -4)]))
    p.set("LShoulder", keys(t, [(0, 0), (0.5, -50), (0.9, -20)]), 0, keys(t, [(0, -5), (0.5, -70), (0.9, -80)]))
    p.set("RShoulder", keys(t, [(0, 0), (0.5, -50), (0.9, -25)]), 0, keys(t, [(0, 5), (0.5, 70), (0.9, 75)]))
    p.set("LArm", -20); p.set("RArm", -30)
    p.set("Neck", keys(t, [(0, 0), (0.4, 15), (0.9, -10)]))
    p.set("Spine", keys(t, [(0, 0), (0.4, 10), (0.9, 0)]))


# The game's joints on the armature's bones (the cape's two joints each spread over two bones).
JOINT_BONES = {
    "Hips": [("Hips", 1)], "Spine": [("Spine", 1)], "Chest": [("Spine2", 1)], "Neck": [("Neck", 1)],
    "Head": [("Head", 1)],
    "LShoulder": [("LeftArm", 1)], "LArm": [("LeftForeArm", 1)], "LHand": [("LeftHand", 1)],
    "RShoulder": [("RightArm", 1)], "RArm": [("RightForeArm", 1)], "RHand": [("RightHand", 1)],
    "LHip": [("LeftUpLeg", 1)], "LLeg": [("LeftLeg", 1)], "LFoot": [("LeftFoot", 1)], "LToe": [("LeftToeBase", 1)],
    "RHip": [("RightUpLeg", 1)], "RLeg": [("RightLeg", 1)], "RFoot": [("RightFoot", 1)], "RToe": [("RightToeBase", 1)],
    "Cape": [("Cape1", 0.45), ("Cape2", 0.55)], "CapeTip": [("Cape3", 0.5), ("Cape4", 0.5)],
}


class Clip:
    def __init__(self, name, length, motion, loop=True, speed=None, root=0.0, cycles=0, **inputs):
        self.name, self.length, self.motion, self.loop = name, length, motion, loop
        self.root = root          # m/s of root motion along +Z
        self.cycles = cycles      # whole strides per clip
        self.inputs = dict(inputs)
        if speed is not None:
            self.inputs["speed"] = speed


def walk_clip(name, length, gait, speed_param, ground, cycles, sprint=False, **kw):
    # Reach that keeps a planted foot still at `ground` m/s with `cycles` strides per clip.
    lo, hi, _ = gait
    L = max(lo, min(hi, speed_param))
    stance = stride_shape(L)["stance"]
    reach = ground * stance / (2 * cycles / length)
    return Clip(name, length, lambda p, i: locomotion(p, i, gait, sprint), speed=speed_param, root=ground,
                cycles=cycles, reach=reach, **kw)


HERO_CLIPS = [
    Clip("Idle", 4.0, idle),
    walk_clip("Walk", 1.0, GAITS[0], 0.3, 1.2, 1),
    walk_clip("Run", 1.0, GAITS[1], 1.0, 4.0, 2),
    walk_clip("Sprint", 1.0, GAITS[2], 2.0, 7.0, 2, sprint=True),
    Clip("Jump", 0.5, jump, loop=False),
    Clip("Fall", 1.0, fall),
    Clip("Land", 0.45, land, loop=False),
    Clip("Fly", 2.0, hover),
    Clip("FlyMove", 1.0, fly_move, v=1.0),
    Clip("Aim", 1.0, aim),
    Clip("Throw", 0.9, throw_hammer, loop=False),
    Clip("Kick", 1.0, kick, loop=False),
    Clip("LightThrow", 2.0, light_throw, loop=False),
    Clip("SkyLight", 2.0, sky_light, loop=False),
    Clip("Wave", 2.0, wave, loop=False),
    Clip("HammerReturn", 1.0, hammer_return),
]
GANGSTER_CLIPS = [
    Clip("Idle", 4.0, idle, rifle=True),
    walk_clip("Run", 1.0, GAITS[1], 3.5 / 4.0, 3.5, 2, rifle=True),
    Clip("Shoot", 0.3, shoot),
    Clip("Death", 1.0, death, loop=False),
]
DUMMY_CLIPS = [
    Clip("Idle", 4.0, idle),
    walk_clip("Run", 1.0, GAITS[1], 1.0, 4.0, 2),
]


def sample_pose(clip, t):
    i = In(t=t, clock=t, length=clip.length, **clip.inputs)
    if clip.cycles:
        i.phase = math.fmod(clip.cycles * t / clip.length, 1.0)
    p = Pose()
    clip.motion(p, i)
    offsets = {}
    for joint, e in p.e.items():
        for bone, share in JOINT_BONES.get(joint, []):
            offsets[bone] = euler_q(e * share)
    shift = p.hips + Vector((0, 0, clip.root * t))
    return offsets, shift


# ---- Looks ----------------------------------------------------------------------------------------

def suit_normal_map(size=512):
    """A fine woven fabric with soft panel seams: tileable."""
    u, v = al.grid(size)
    weave = np.sin(TAU * 24 * u) * np.sin(TAU * 24 * v)
    seams = np.exp(-((np.sin(TAU * 2 * v) ** 2) / 0.002))
    grain = al.value_noise(size, 8, seed=3)
    h = 0.08 * weave - 0.6 * seams + 0.3 * grain
    return al.make_image("SuitNormal", al.normal_from_height(h, 1.5), colour=False)


TORSO_BOTTOM, TORSO_SPAN = 0.8, 0.72  # m: where the torso's texture starts and how much height it covers


def torso_normal_map(size=512):
    """The suit over the torso, in the torso's own texture space (u once round the body from the
    right side, a quarter turn to the front; v up from the crotch): the fabric's weave with pectoral
    muscles, a six-pack and shoulder blades shaped into it."""
    u, v = al.grid(size)
    girth = 1.2  # m round the chest
    s = (u - 0.25) * girth        # m across the front from the centre line
    b = (u - 0.75) * girth        # the same across the back
    y = TORSO_BOTTOM + v * TORSO_SPAN

    def dome(ds, dy, rs, ry, p=2.0):
        return np.exp(-(((ds / rs) ** 2 + (dy / ry) ** 2) ** p))

    h = np.zeros_like(u)
    for side in (-1, 1):
        # Pecs: full on top, a firm edge underneath.
        dy = y - 1.3
        h += 1.0 * dome(s - side * 0.085, np.where(dy < 0, dy * 1.5, dy), 0.085, 0.065)
        h += 0.6 * dome(b - side * 0.085, y - 1.33, 0.07, 0.08)  # shoulder blades
        for row in (1.065, 1.125, 1.185):
            h += 0.55 * dome(s - side * 0.036, y - row, 0.03, 0.024)
        h += 0.35 * dome(s - side * 0.12, y - 1.1, 0.03, 0.11, p=1)  # obliques
    h -= 0.5 * np.exp(-(s / 0.006) ** 2) * ((y > 1.0) & (y < 1.21))  # the line between the abs
    h -= 0.3 * np.exp(-(b / 0.008) ** 2) * ((y > 1.0) & (y < 1.42))  # the spine
    weave = np.sin(TAU * 14 * u) * np.sin(TAU * 9 * v)
    return al.make_image("TorsoNormal", al.normal_from_height(6.0 * h + 0.08 * weave, 1.5), colour=False)


def aura_noise(size=256):
    """The noise the hero's aura scrolls over its outline: soft tileable clouds with bright
    threads, grey in all three channels."""
    n = al.value_noise(size, 4, seed=31, octaves=5)
    threads = 1 - np.abs(al.value_noise(size, 8, seed=32, octaves=3) - 0.5) * 2
    g = np.clip(0.6 * n + 0.6 * threads ** 6, 0, 1)
    return al.make_image("AuraNoise", np.stack([g, g, g], axis=-1), colour=False)


def shield(cx=0.5, cy=0.5, w=0.8, h=0.84):
    """The emblem's shape: a pointed shield, five-sided, in 0..1."""
    return [(cx - w / 2, cy + h * 0.32), (cx - w * 0.25, cy + h / 2), (cx + w * 0.25, cy + h / 2),
            (cx + w / 2, cy + h * 0.32), (cx, cy - h / 2)]


BOLT = [(0.56, 0.88), (0.3, 0.46), (0.47, 0.48), (0.38, 0.12), (0.7, 0.56), (0.52, 0.54), (0.64, 0.88)]


def emblem_images(fill, border, bolt, glow, size=512, circle=False):
    u, v = al.grid(size)
    if circle:
        r = np.hypot(u - 0.5, v - 0.5)
        outer, inner = r < 0.48, r < 0.42
    else:
        outer = al.inside_polygon(u, v, shield())
        inner = al.inside_polygon(u, v, shield(w=0.68, h=0.72))
    b = al.inside_polygon(u, v, BOLT)
    rgb = np.zeros((size, size, 3))
    rgb[:] = border
    rgb[inner] = fill
    rgb[b & inner] = bolt
    emit = np.zeros((size, size, 3))
    emit[b & inner] = glow
    return al.make_image("EmblemColour", rgb), al.make_image("EmblemGlow", emit)


def target_image(size=512):
    u, v = al.grid(size)
    r = np.hypot(u - 0.5, v - 0.5)
    ring = (np.floor(r / 0.09).astype(int) % 2 == 0)
    rgb = np.where(ring[..., None], np.array([0.8, 0.1, 0.08]), np.array([0.92, 0.9, 0.84]))
    rgb[r > 0.45] = [0.7, 0.58, 0.38]
    return al.make_image("Target", rgb)


def burlap_images(size=512):
    u, v = al.grid(size)
    weave = 0.5 + 0.5 * np.sin(TAU * 16 * u) * np.sin(TAU * 16 * v)
    n = al.value_noise(size, 8, seed=11)
    base = np.array([0.72, 0.6, 0.4])
    rgb = base[None, None, :] * (0.78 + 0.18 * weave[..., None] + 0.2 * (n[..., None] - 0.5))
    normal = al.normal_from_height(0.5 * weave + 0.5 * n, 1.0)
    return al.make_image("Burlap", rgb), al.make_image("BurlapNormal", normal, colour=False)


def leather_normal(size=512):
    n = al.value_noise(size, 32, seed=5, octaves=3)
    return al.make_image("LeatherNormal", al.normal_from_height(n, 4.0), colour=False)


def denim_images(size=512):
    u, v = al.grid(size)
    twill = np.sin(TAU * (24 * u + 24 * v))
    n = al.value_noise(size, 16, seed=9, octaves=3)
    base = np.array([0.13, 0.17, 0.26])
    rgb = base[None, None, :] * (0.85 + 0.12 * twill[..., None] + 0.3 * (n[..., None] - 0.5))
    return al.make_image("Denim", rgb), al.make_image("DenimNormal", al.normal_from_height(0.5 * twill, 1.5), colour=False)


def materials_for(kind):
    M = {}
    M["white"] = al.material("EyeWhite", (0.8, 0.8, 0.78), 0.0, 0.3)
    M["lips"] = al.material("Lips", (0.3, 0.1, 0.08), 0.0, 0.5)
    if kind in ("hero_caped", "hero_plain"):
        nrm = suit_normal_map()
    if kind == "hero_caped":
        ec, eg = emblem_images(fill=(0.86, 0.08, 0.07), border=(1.0, 0.76, 0.12), bolt=(1.0, 0.86, 0.2), glow=(1.0, 0.75, 0.15))
        M["suit"] = al.material("Suit", (0.06, 0.2, 0.62), 0.0, 0.42, normal_tex=nrm, normal_strength=0.6)
        M["torso"] = al.material("SuitTorso", (0.06, 0.2, 0.62), 0.0, 0.42, normal_tex=torso_normal_map())
        M["trunks"] = al.material("Trunks", (0.75, 0.05, 0.05), 0.0, 0.45, normal_tex=nrm, normal_strength=0.6)
        M["boots"] = al.material("Boots", (0.72, 0.05, 0.05), 0.1, 0.3)
        M["trim"] = al.material("Belt", (1.0, 0.72, 0.1), 0.85, 0.3)
        M["cape"] = al.material("Cape", (0.7, 0.04, 0.05), 0.0, 0.55, double_sided=True)
        M["emblem"] = al.material("Emblem", (1, 1, 1), 0.2, 0.35, base_tex=ec, emissive_tex=eg)
        M["skin"] = al.material("Skin", (0.66, 0.4, 0.28), 0.0, 0.55)
        M["hair"] = al.material("Hair", (0.06, 0.05, 0.05), 0.0, 0.35)
        M["eyes"] = al.material("Eyes", (0.05, 0.08, 0.16), 0.0, 0.15)
        M["gloves"] = M["skin"]
    elif kind == "hero_plain":
        ec, eg = emblem_images(fill=(0.03, 0.04, 0.06), border=(0.1, 0.75, 1.0), bolt=(0.55, 0.95, 1.0), glow=(0.3, 0.85, 1.0),
                               circle=True)
        M["suit"] = al.material("Suit", (0.05, 0.055, 0.07), 0.15, 0.38, normal_tex=nrm, normal_strength=0.7)
        M["torso"] = al.material("SuitTorso", (0.05, 0.055, 0.07), 0.15, 0.38, normal_tex=torso_normal_map())
        M["trunks"] = M["suit"]
        M["boots"] = al.material("Boots", (0.02, 0.42, 0.62), 0.3, 0.3)
        M["gloves"] = M["boots"]
        M["trim"] = al.material("Belt", (0.75, 0.78, 0.82), 0.9, 0.25)
        M["stripe"] = al.material("Stripe", (0.1, 0.7, 1.0), 0.0, 0.3, emissive=(0.05, 0.45, 0.7))
        M["emblem"] = al.material("Emblem", (1, 1, 1), 0.2, 0.35, base_tex=ec, emissive_tex=eg)
        M["skin"] = al.material("Skin", (0.62, 0.38, 0.26), 0.0, 0.55)
        M["hair"] = al.material("Hair", (0.85, 0.66, 0.3), 0.0, 0.4)
        M["mask"] = al.material("Mask", (0.02, 0.02, 0.03), 0.2, 0.3)
        M["eyes"] = al.material("Eyes", (0.75, 0.95, 1.0), 0.0, 0.2, emissive=(0.4, 0.8, 1.0))
    elif kind == "gangster":
        dn, dnn = denim_images()
        M["suit"] = al.material("Jacket", (0.035, 0.035, 0.04), 0.1, 0.45, normal_tex=leather_normal(), normal_strength=0.25)
        M["shirt"] = al.material("Shirt", (0.12, 0.015, 0.015), 0.0, 0.85)
        M["trunks"] = al.material("Trousers", (1, 1, 1), 0.0, 0.85, base_tex=dn, normal_tex=dnn)
        M["boots"] = al.material("Shoes", (0.05, 0.05, 0.05), 0.0, 0.4)
        M["trim"] = al.material("Belt", (0.12, 0.08, 0.05), 0.2, 0.5)
        M["skin"] = al.material("Skin", (0.42, 0.25, 0.16), 0.0, 0.6)
        M["gloves"] = M["skin"]
        M["hair"] = al.material("Cap", (0.12, 0.12, 0.14), 0.0, 0.7)
        M["brim"] = al.material("CapBrim", (0.7, 0.1, 0.08), 0.0, 0.6)
        M["eyes"] = al.material("Sunglasses", (0.02, 0.02, 0.02), 0.6, 0.1)
        M["metal"] = al.material("GunMetal", (0.1, 0.1, 0.11), 0.8, 0.4)
        M["wood"] = al.material("GunStock", (0.3, 0.18, 0.09), 0.0, 0.6)
    else:
        bc, bn = burlap_images()
        M["suit"] = al.material("Burlap", (1, 1, 1), 0.0, 0.9, base_tex=bc, normal_tex=bn)
        M["trunks"] = M["boots"] = M["gloves"] = M["skin"] = M["suit"]
        M["trim"] = al.material("Rope", (0.45, 0.33, 0.18), 0.0, 0.9)
        M["emblem"] = al.material("Target", (1, 1, 1), 0.0, 0.7, base_tex=target_image())
    return M


# ---- The figure's mesh ------------------------------------------------------------------------------

def blend(a, b, x, x0, x1):
    """Weights fading from bone a to bone b as x goes from x0 to x1."""
    t = smooth(x0, x1, x)
    if t <= 0:
        return {a: 1.0}
    if t >= 1:
        return {b: 1.0}
    return {a: 1 - t, b: t}


def chain_weights(bones, joints, width):
    """Along a limb: a ring at distance d from the chain's start belongs to bones[k] between
    joints[k-1] and joints[k] (distances), blended over `width` metres about each joint."""
    def w(d):
        for k, j in enumerate(joints):
            if d < j - width:
                return {bones[k]: 1.0}
            if d < j + width:
                return blend(bones[k], bones[k + 1], d, j - width, j + width)
        return {bones[-1]: 1.0}
    return w


def build_figure(kind, rig, M):
    mb = al.MeshBuilder()
    mats = {k: v.name for k, v in M.items()}
    rot, pos = rig.fk({})
    hero = kind.startswith("hero")
    bulk = {"hero_caped": 1.0, "hero_plain": 0.97, "gangster": 0.9, "dummy": 0.92}[kind]

    # Torso: pelvis up to the base of the neck, as rings (height, half-width, half-depth, z).
    torso = [(0.80, 0.13, 0.10, 0.0), (0.84, 0.165, 0.115, 0.0), (0.90, 0.18, 0.12, 0.0), (0.97, 0.175, 0.115, 0.0),
             (1.04, 0.155 * bulk, 0.105, 0.0), (1.12, 0.17 * bulk, 0.115, 0.005), (1.21, 0.205 * bulk, 0.135, 0.012),
             (1.30, 0.232 * bulk, 0.142, 0.012), (1.39, 0.258 * bulk, 0.13, 0.002), (1.44, 0.228 * bulk, 0.105, -0.008),
             (1.475, 0.15 * bulk, 0.08, -0.01), (1.5, 0.09, 0.065, -0.008), (1.52, 0.055, 0.052, -0.005)]
    if kind == "gangster":  # the jacket hangs loose and a little lower
        torso = [(0.78, 0.14, 0.11, 0.0)] + [(y, rx + 0.012, rz + 0.012, z) for y, rx, rz, z in torso[1:]]

    def torso_w(i, c):
        y = c.y
        if y < 1.0:
            return {"Hips": 1.0}
        if y < 1.09:
            return blend("Hips", "Spine", y, 1.0, 1.09)
        if y < 1.2:
            return blend("Spine", "Spine1", y, 1.09, 1.2)
        if y < 1.46:
            return blend("Spine1", "Spine2", y, 1.2, 1.3)
        return blend("Spine2", "Neck", y, 1.46, 1.5)

    def torso_mat(i):
        y = torso[i][0]
        if kind == "gangster":
            return mats["suit"]
        return mats["trunks"] if y < 0.95 else mats.get("torso", mats["suit"])

    def open_jacket(i, k):
        # The shirt shows in a V between the open jacket's fronts: the faces either side of the
        # front (a quarter of the way round), more of them higher up.
        y = torso[i][0]
        if kind != "gangster" or not 0.97 <= y < 1.44:
            return None
        return mats["shirt"] if abs(k + 0.5 - 6) < 0.6 + 1.0 * (y - 0.97) / 0.47 else None

    al.loft(mb, [((0, y, z), rx, rz) for y, rx, rz, z in torso], mats["suit"], seg=24, weights=torso_w, mats=torso_mat,
            uv_scale=1 / TORSO_SPAN, face_mat=open_jacket)
    if kind == "gangster":  # the jacket's collar
        al.loft(mb, [((0, 1.45, -0.005), 0.13, 0.1), ((0, 1.5, -0.01), 0.115, 0.09)], mats["suit"], seg=16,
                weights=lambda i, c: {"Spine2": 1.0}, cap_start=False, cap_end=False)

    # Belt.
    al.loft(mb, [((0, 0.945, 0), 0.182, 0.122), ((0, 0.995, 0), 0.18, 0.12)], mats["trim"], seg=20,
            weights=lambda i, c: {"Hips": 1.0}, cap_start=False, cap_end=False)
    if kind != "dummy":
        al.box(mb, (0, 0.97, 0.123), (0.07, 0.055, 0.012), mats["trim"] if kind != "gangster" else mats.get("metal"),
               weights={"Hips": 1.0})
    if kind == "dummy":  # rope bands
        for y in (1.04, 1.30):
            r = [t for t in torso if abs(t[0] - y) < 1e-6][0]
            al.loft(mb, [((0, y - 0.015, r[3]), r[1] + 0.01, r[2] + 0.01), ((0, y + 0.015, r[3]), r[1] + 0.01, r[2] + 0.01)],
                    mats["trim"], seg=20, weights=torso_w, cap_start=False, cap_end=False)

    # Neck and head.
    al.loft(mb, [((0, 1.46, -0.005), 0.058, 0.056), ((0, 1.55, 0.0), 0.054, 0.052), ((0, 1.62, 0.01), 0.052, 0.05)],
            mats["skin"], seg=12, weights=lambda i, c: blend("Neck", "Head", c.y, 1.52, 1.58))
    hw = {"Head": 1.0}
    al.ellipsoid(mb, (0, 1.665, 0.01), (0.1, 0.125, 0.112), mats["skin"], hw)
    al.ellipsoid(mb, (0, 1.6, 0.04), (0.072, 0.058, 0.075), mats["skin"], hw)  # jaw and chin
    al.ellipsoid(mb, (0, 1.655, 0.118), (0.016, 0.025, 0.02), mats["skin"], hw, seg=8, rings=5)  # nose
    for s in (-1, 1):
        al.ellipsoid(mb, (s * 0.1, 1.66, 0.0), (0.015, 0.03, 0.022), mats["skin"], hw, seg=8, rings=5)  # ears
    if kind not in ("dummy", "gangster"):  # the gangster's eyes are behind his sunglasses
        for s in (-1, 1):
            al.ellipsoid(mb, (s * 0.038, 1.683, 0.1), (0.021, 0.013, 0.01), mats["white"], hw, seg=10, rings=6)
            al.ellipsoid(mb, (s * 0.036, 1.683, 0.106), (0.01, 0.011, 0.006), mats["eyes"], hw, seg=8, rings=5)
            al.box(mb, (s * 0.04, 1.705, 0.106), (0.042, 0.01, 0.01), mats["hair"] if kind != "gangster" else mats["eyes"],
                   weights=hw, rot=Matrix.Rotation(math.radians(s * 10), 3, "Z"))  # brows, set low inside
    if kind != "dummy":
        al.box(mb, (0, 1.612, 0.111), (0.042, 0.007, 0.008), mats["lips"], weights=hw)
    if kind == "hero_caped":
        al.ellipsoid(mb, (0, 1.705, -0.012), (0.108, 0.1, 0.118), mats["hair"], hw, cut_below=-0.05)
        al.ellipsoid(mb, (0.02, 1.78, 0.07), (0.06, 0.03, 0.05), mats["hair"], hw, rot=Matrix.Rotation(0.4, 3, "X"))  # quiff
    elif kind == "hero_plain":
        al.ellipsoid(mb, (0, 1.71, -0.015), (0.11, 0.1, 0.12), mats["hair"], hw, cut_below=-0.1)
        for s in (-1, 1):
            al.ellipsoid(mb, (s * 0.05, 1.79, 0.04 - 0.03 * s), (0.05, 0.035, 0.06), mats["hair"], hw)
        # A domino mask round the eyes.
        al.loft(mb, [((-0.102, 1.68, 0.0), 0.03, 0.03), ((0, 1.69, 0.112), 0.03, 0.02), ((0.102, 1.68, 0.0), 0.03, 0.03)],
                mats["mask"], seg=8, weights=lambda i, c: hw)
        for s in (-1, 1):
            al.ellipsoid(mb, (s * 0.04, 1.685, 0.1), (0.03, 0.022, 0.016), mats["mask"], hw, seg=10, rings=6)
            al.ellipsoid(mb, (s * 0.04, 1.685, 0.112), (0.017, 0.011, 0.006), mats["eyes"], hw, seg=8, rings=4)
    elif kind == "gangster":
        al.ellipsoid(mb, (0, 1.71, -0.005), (0.113, 0.095, 0.122), mats["hair"], hw, cut_below=-0.05)
        al.ellipsoid(mb, (0, 1.745, 0.13), (0.1, 0.012, 0.09), mats["brim"], hw, seg=16, rings=4)
        al.box(mb, (0, 1.683, 0.108), (0.12, 0.028, 0.012), mats["eyes"], weights=hw)  # sunglasses
    else:  # the dummy's face: a stitched cross for each eye
        for s in (-1, 1):
            for a in (45, -45):
                al.box(mb, (s * 0.04, 1.68, 0.11), (0.04, 0.008, 0.008), mats["trim"], weights=hw,
                       rot=Matrix.Rotation(math.radians(a), 3, "Z"))

    # Arms: from inside the shoulder to the wrist; the fist below.
    for side in ("Left", "Right"):
        s = -1 if side == "Left" else 1
        a0, r0 = pos[side + "Arm"], rot[side + "Arm"]
        down = r0 @ Vector((0, -1, 0))
        ring_r = [(-0.05, 0.06), (0.0, 0.085), (0.05, 0.082), (0.13, 0.066), (0.2, 0.062), (0.27, 0.052),
                  (0.31, 0.054), (0.37, 0.056), (0.46, 0.046), (0.54, 0.037), (0.565, 0.036)]
        arm_w = chain_weights([side + "Arm", side + "ForeArm", side + "Hand"], [0.29, 0.56], 0.03)
        sleeve = mats["suit"]

        def arm_mat(i, sleeve=sleeve):
            d = ring_r[i][0]
            if kind == "hero_plain" and 0.4 < d:
                return mats["gloves"]
            return sleeve

        al.loft(mb, [(a0 + down * d + Vector((0, 0.02 if d < 0 else 0, 0)), r * bulk, r * bulk * 0.95) for d, r in ring_r],
                sleeve, seg=16, weights=lambda i, c, a0=a0, down=down, w=arm_w: w((c - a0).dot(down)), mats=arm_mat)
        if True:  # a rounded deltoid
            al.ellipsoid(mb, a0 + down * 0.06 + Vector((-s * 0.012, 0, 0)), (0.084 * bulk, 0.088, 0.084 * bulk), mats["suit"],
                         {side + "Arm": 1.0}, seg=16, rings=10)
        hand = pos[side + "Hand"]
        al.ellipsoid(mb, hand + down * 0.055 + Vector((0, 0, 0.01)), (0.042, 0.06, 0.052), mats["gloves"],
                     {side + "Hand": 1.0}, seg=12, rings=8)
        al.ellipsoid(mb, hand + down * 0.04 + Vector((-s * 0.03, 0, 0.04)), (0.018, 0.035, 0.02), mats["gloves"],
                     {side + "Hand": 1.0}, seg=8, rings=5)  # thumb
        if kind == "hero_caped":  # glove cuffs of the boots' red
            al.loft(mb, [(a0 + down * 0.47, 0.05, 0.05), (a0 + down * 0.53, 0.044, 0.044)], mats["boots"], seg=12,
                    weights=lambda i, c, s=side: {s + "ForeArm": 1.0}, cap_start=False, cap_end=False)
        if kind == "dummy":
            al.loft(mb, [(a0 + down * 0.5, 0.045, 0.045), (a0 + down * 0.53, 0.043, 0.043)], mats["trim"], seg=12,
                    weights=lambda i, c, s=side: {s + "ForeArm": 1.0}, cap_start=False, cap_end=False)
        if kind == "hero_plain":  # a glowing stripe down the outside of each arm
            al.loft(mb, [(a0 + down * d + Vector((s * r * bulk * 0.93, 0, 0)), 0.012, 0.012) for d, r in ring_r[1:8]],
                    mats["stripe"], seg=6, weights=lambda i, c, a0=a0, down=down, w=arm_w: w((c - a0).dot(down)))

    # Legs: from inside the pelvis to the ankle; boots over the shins and the feet.
    for side in ("Left", "Right"):
        s = -1 if side == "Left" else 1
        h0 = pos[side + "UpLeg"]
        ring_r = [(-0.07, 0.085), (0.0, 0.105), (0.1, 0.1), (0.22, 0.088), (0.34, 0.072), (0.42, 0.062),
                  (0.5, 0.066), (0.56, 0.062), (0.66, 0.05), (0.75, 0.042), (0.79, 0.04)]
        leg_w = chain_weights([side + "UpLeg", side + "Leg", side + "Foot"], [0.42, 0.78], 0.035)
        down = Vector((0, -1, 0))

        def leg_mat(i):
            if kind == "hero_caped" and ring_r[i][0] < 0.0:
                return mats["trunks"]
            return mats["trunks"] if kind in ("gangster",) else mats["suit"]

        al.loft(mb, [(h0 + down * d + Vector((-s * 0.01 if d < 0 else 0, 0, 0)), r * bulk, r * bulk) for d, r in ring_r],
                mats["suit"], seg=16, weights=lambda i, c, h0=h0, w=leg_w: w(h0.y - c.y), mats=leg_mat)
        if kind == "hero_plain":
            al.loft(mb, [(h0 + down * d + Vector((s * r * bulk * 0.95, 0, 0)), 0.013, 0.013) for d, r in ring_r[1:7]],
                    mats["stripe"], seg=6, weights=lambda i, c, h0=h0, w=leg_w: w(h0.y - c.y))
        # Boot shaft (trouser hem for the gangster).
        shaft = {"gangster": [(0.64, 0.06), (0.72, 0.058), (0.79, 0.058)],  # the trousers' loose hems
                 "dummy": []}.get(kind, [(0.5, 0.075), (0.53, 0.073), (0.66, 0.062), (0.74, 0.054), (0.8, 0.055)])
        if shaft:
            al.loft(mb, [(h0 + down * d, r * bulk, r * bulk) for d, r in shaft],
                    mats["boots"] if kind != "gangster" else mats["trunks"],
                    seg=12, weights=lambda i, c, h0=h0, w=leg_w: w(h0.y - c.y), cap_start=False)
        # The foot: heel to toe.
        ankle = pos[side + "Foot"]
        fw = lambda i, c, s=side: blend(s + "Foot", s + "ToeBase", c.z, 0.06, 0.12)  # noqa: E731
        foot = [(-0.07, 0.045, 0.05, 0.07), (-0.04, 0.05, 0.062, 0.075), (0.04, 0.055, 0.055, 0.06), (0.12, 0.054, 0.045, 0.045),
                (0.19, 0.048, 0.035, 0.035), (0.23, 0.035, 0.025, 0.03)]
        al.loft(mb, [((ankle.x, yc, z), w * bulk, h) for z, w, h, yc in foot], mats["boots"], seg=12, weights=fw)
        al.box(mb, (ankle.x, 0.008, 0.08), (0.11 * bulk, 0.016, 0.31), mats["trim"] if kind == "dummy" else
               (mats["hair"] if kind == "hero_caped" else mats["boots"]), weights={side + "Foot": 1.0})
        if kind == "hero_caped":  # the boots' turned-down tops
            al.loft(mb, [(h0 + down * 0.49, 0.082, 0.082), (h0 + down * 0.53, 0.08, 0.08)], mats["boots"], seg=12,
                    weights=lambda i, c, s=side: {s + "Leg": 1.0}, cap_start=False, cap_end=False)
        if kind == "dummy":
            al.loft(mb, [(h0 + down * 0.7, 0.05, 0.05), (h0 + down * 0.73, 0.048, 0.048)], mats["trim"], seg=12,
                    weights=lambda i, c, s=side: {s + "Leg": 1.0}, cap_start=False, cap_end=False)

    # The chest emblem (and the dummy's target), a curved patch on the chest.
    if "emblem" in mats:
        y0, size = (1.29, 0.2) if kind != "dummy" else (1.24, 0.26)
        rz_at = 0.142 if kind != "dummy" else 0.14
        rx_at = 0.228 * bulk
        shape = shield() if kind == "hero_caped" else [(0.5 + 0.5 * math.cos(TAU * k / 24), 0.5 + 0.5 * math.sin(TAU * k / 24))
                                                        for k in range(24)]
        ids = []
        for (u, v) in shape:
            x = (u - 0.5) * size
            y = y0 + (v - 0.5) * size
            z = 0.012 + rz_at * math.sqrt(max(0.0, 1 - (x / rx_at) ** 2)) + 0.006
            ids.append(mb.vert((x, y, z), torso_w(0, Vector((0, y, 0)))))
        centre = mb.vert((0, y0, 0.012 + rz_at + 0.008), torso_w(0, Vector((0, y0, 0))))
        for k in range(len(ids)):
            k2 = (k + 1) % len(ids)
            mb.face([ids[k], ids[k2], centre], mats["emblem"], [shape[k], shape[k2], (0.5, 0.5)], outward=(0, 0, 1))

    if kind == "gangster":  # the rifle in the right hand, along the forearm
        hand, hr = pos["RightHand"], rot["RightHand"]

        def gun(c, size, m, extra=None):
            local = Vector(c) + Vector((0, -0.05, 0.04))
            r = hr.to_matrix() @ (extra or Matrix.Identity(3))
            al.box(mb, hand + hr @ local, size, m, weights={"RightHand": 1.0}, rot=r)

        gun((0, -0.12, 0), (0.05, 0.62, 0.09), mats["metal"])
        gun((0, 0.24, -0.01), (0.05, 0.2, 0.11), mats["wood"])
        gun((0, -0.08, -0.08), (0.04, 0.08, 0.12), mats["metal"])
        gun((0, -0.5, 0.01), (0.025, 0.2, 0.025), mats["metal"])
        gun((0, -0.02, 0.06), (0.03, 0.05, 0.04), mats["metal"])  # grip

    if kind == "hero_caped":
        build_cape(mb, rig, mats)
    return mb


CAPE_THICKNESS = 0.012  # m, the cape's cloth


def build_cape(mb, rig, mats):
    """A cloth sheet down the back from the shoulders, wider at the hem, curving round the shoulders
    at the top. Its top row stays with the chest; below, it follows the cape chain.

    The cloth is a thin closed slab (CAPE_THICKNESS), not a single sheet, and smooth-shaded: the
    aura's outline is a copy of the surface grown along its normals, which only widens a closed
    surface (a sheet's copy merely moves off it), and its rim light needs normals that turn away
    from the eye at the edges, which the slab's hem gives."""
    rot, pos = rig.fk({})
    chain = ["Cape1", "Cape2", "Cape3", "Cape4"]
    top = pos["Cape1"]
    pts = [pos[b] for b in chain] + [pos["Cape4"] + rot["Cape4"] @ Vector((0, -0.25, 0))]
    rows, cols = 12, 14
    length = 1.0
    grid_ids = []
    hem = {}  # (row, column) of the border: its vertex on the rounded hem
    for r in range(rows + 1):
        d = length * r / rows
        k = min(3, int(d / 0.25))
        f = (d - 0.25 * k) / 0.25
        centre = pts[k].lerp(pts[k + 1], f)
        half = 0.2 + 0.17 * (d / length)
        if d < 0.125:
            w = {"Spine2": 1.0} if d == 0 else blend("Spine2", "Cape1", d, 0.0, 0.125)
        else:
            seg = (d - 0.125) / 0.25
            i = min(2, int(seg))
            w = blend(chain[i], chain[i + 1], seg - i, 0.0, 1.0) if seg < 3 else {"Cape4": 1.0}
        outer, inner = [], []
        for c in range(cols + 1):
            x = -half + 2 * half * c / cols
            q = x / half
            wrap = 0.13 * (1 - d / 0.35) if d < 0.35 else 0.0  # round the shoulders at the top
            z = centre.z - 0.035 * (1 - q * q) + wrap * q * q
            outer.append(mb.vert((x, centre.y, z - 0.5 * CAPE_THICKNESS), w))
            inner.append(mb.vert((x, centre.y, z + 0.5 * CAPE_THICKNESS), w))
            # Round the hem: a ring half the thickness out from the middle of the border.
            out_x = (c == cols) - (c == 0)
            out_y = (r == 0) - (r == rows)
            if out_x or out_y:
                k = 0.5 * CAPE_THICKNESS / math.hypot(out_x, out_y)
                hem[(r, c)] = mb.vert((x + k * out_x, centre.y + k * out_y, z), w)
        grid_ids.append((outer, inner))

    def uv(r, c):
        return (c / cols, 1 - r / rows)

    for r in range(rows):
        for c in range(cols):
            corners = [(r, c), (r, c + 1), (r + 1, c + 1), (r + 1, c)]
            uvs = [uv(*k) for k in corners]
            mb.face([grid_ids[i][0][j] for i, j in corners], mats["cape"], uvs, outward=(0, 0, -1))
            mb.face([grid_ids[i][1][j] for i, j in corners], mats["cape"], uvs, outward=(0, 0, 1))
    # The hem all round: the two faces joined over the rounded edge, wound outwards.
    border = ([((0, c), (0, c + 1), (0, 1, 0)) for c in range(cols)] +
              [((rows, c), (rows, c + 1), (0, -1, 0)) for c in range(cols)] +
              [((r, 0), (r + 1, 0), (-1, 0, 0)) for r in range(rows)] +
              [((r, cols), (r + 1, cols), (1, 0, 0)) for r in range(rows)])
    for a, b, out in border:
        for side in (0, 1):
            face_a, face_b = grid_ids[a[0]][side][a[1]], grid_ids[b[0]][side][b[1]]
            mb.face([face_a, face_b, hem[b], hem[a]], mats["cape"], [uv(*a), uv(*b), uv(*b), uv(*a)], outward=out)
    # The clasps holding it at the front of the shoulders.
    for s in (-1, 1):
        al.ellipsoid(mb, (s * 0.15, 1.44, 0.08), (0.03, 0.03, 0.012), mats["trim"], {"Spine2": 1.0}, seg=10, rings=5)
    _ = top


# ---- Armature, skin and clips -----------------------------------------------------------------------

def build_armature(rig, name):
    arm = bpy.data.armatures.new(name + "Armature")
    obj = bpy.data.objects.new("Armature", arm)
    bpy.context.scene.collection.objects.link(obj)
    bpy.context.view_layer.objects.active = obj
    bpy.ops.object.mode_set(mode="EDIT")
    rot, pos = rig.fk({})
    for n in rig.names:
        eb = arm.edit_bones.new(n)
        eb.head = al.to_blender(pos[n])
        kids = rig.children[n]
        if n in TAIL:
            tail = pos[n] + rot[n] @ Vector(TAIL[n])
        elif kids:
            first = [k for k in kids if not k.startswith("Cape") and "Shoulder" not in k and "UpLeg" not in k] or kids
            tail = pos[first[0]]
        else:
            tail = pos[n] + Vector((0, 0.1, 0))
        if (tail - pos[n]).length < 1e-3:
            tail = pos[n] + Vector((0, 0.05, 0))
        eb.tail = al.to_blender(tail)
        eb.use_deform = True
    for n in rig.names:
        if rig.parent[n]:
            arm.edit_bones[n].parent = arm.edit_bones[rig.parent[n]]
            arm.edit_bones[n].use_connect = False
    bpy.ops.object.mode_set(mode="OBJECT")
    return obj


def skin(mesh_obj, arm_obj, mb):
    for bone in arm_obj.data.bones:
        mesh_obj.vertex_groups.new(name=bone.name)
    for vi, w in enumerate(mb.weights):
        total = sum(w.values()) or 1.0
        for bone, x in w.items():
            mesh_obj.vertex_groups[bone].add([vi], x / total, "REPLACE")
    mesh_obj.parent = arm_obj
    mod = mesh_obj.modifiers.new("Armature", "ARMATURE")
    mod.object = arm_obj


def bake_clips(arm_obj, rig, clips):
    """One action per clip, pushed to its own muted NLA track so that the exporter writes each as an
    animation of its own name."""
    rest = {b.name: b.matrix_local.copy() for b in arm_obj.data.bones}
    rot0, _ = rig.fk({})
    c4 = al.C3.to_4x4()
    arm_obj.animation_data_create()
    for clip in clips:
        frames = int(round(clip.length * FPS))
        act = bpy.data.actions.new(clip.name)
        act.use_fake_user = True
        act.id_root = "OBJECT"
        curves = {}
        for n in rig.names:
            pb = arm_obj.pose.bones[n]
            pb.rotation_mode = "QUATERNION"
            path = 'pose.bones["%s"]' % n
            curves[n] = ([act.fcurves.new(path + ".rotation_quaternion", index=k, action_group=n) for k in range(4)],
                         [act.fcurves.new(path + ".location", index=k, action_group=n) for k in range(3)] if n == "Hips" else None)
        data = {n: ([], []) for n in rig.names}
        prev_q = {}
        for f in range(frames + 1):
            t = f / FPS
            offsets, shift = sample_pose(clip, t)
            rot, pos = rig.fk(offsets, shift)
            M = {}
            for n in rig.names:
                delta = (rot[n] @ rot0[n].inverted()).to_matrix()
                r = al.C3 @ delta @ al.C3.transposed()
                m = r.to_4x4() @ rest[n].to_3x3().to_4x4()
                m.translation = al.to_blender(pos[n])
                M[n] = m
            for n in rig.names:
                p = rig.parent[n]
                if p:
                    basis = (rest[p].inverted() @ rest[n]).inverted() @ (M[p].inverted() @ M[n])
                else:
                    basis = rest[n].inverted() @ M[n]
                loc, q, _ = basis.decompose()
                if n in prev_q and prev_q[n].dot(q) < 0:
                    q.negate()
                prev_q[n] = q
                data[n][0].append((f, q))
                data[n][1].append((f, loc))
        for n in rig.names:
            qc, lc = curves[n]
            for k in range(4):
                fc = qc[k]
                fc.keyframe_points.add(len(data[n][0]))
                fc.keyframe_points.foreach_set("co", [x for f, q in data[n][0] for x in (f, q[k])])
                for kp in fc.keyframe_points:
                    kp.interpolation = "LINEAR"
            if lc:
                for k in range(3):
                    fc = lc[k]
                    fc.keyframe_points.add(len(data[n][1]))
                    fc.keyframe_points.foreach_set("co", [x for f, l in data[n][1] for x in (f, l[k])])
                    for kp in fc.keyframe_points:
                        kp.interpolation = "LINEAR"
        act.frame_range = (0, frames)
        act.use_frame_range = True
        track = arm_obj.animation_data.nla_tracks.new()
        track.name = clip.name
        strip = track.strips.new(clip.name, 0, act)
        strip.name = clip.name
        track.mute = True
    arm_obj.animation_data.action = None


# ---- Checks on the written file ---------------------------------------------------------------------

BONES = ["Hips", "Spine", "Spine1", "Spine2", "Neck", "Head", "LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
         "RightShoulder", "RightArm", "RightForeArm", "RightHand", "LeftUpLeg", "LeftLeg", "LeftFoot", "LeftToeBase",
         "RightUpLeg", "RightLeg", "RightFoot", "RightToeBase"]


def check(path, kind, clips, limit_bytes):
    doc, binary = al.read_glb(path)
    size = os.path.getsize(path)
    if size > limit_bytes:
        al.fail("%s: %d bytes, more than %d" % (path, size, limit_bytes))
    if len(doc.get("skins", [])) != 1 or len(doc.get("meshes", [])) != 1:
        al.fail(path + ": wants one skin and one mesh")
    joints = {doc["nodes"][j]["name"] for j in doc["skins"][0]["joints"]}
    want = set(BONES) | ({"Cape1", "Cape2", "Cape3", "Cape4"} if kind == "hero_caped" else set())
    if joints != want:
        al.fail("%s: joints differ: missing %s, extra %s" % (path, sorted(want - joints), sorted(joints - want)))
    al.check_bind_pose(path, doc, binary)
    lo, hi = al.position_bounds(doc)
    if abs(lo[1]) > 0.01 or not 1.75 < hi[1] < 1.86:
        al.fail("%s: feet at %.3f, top at %.3f (want 0 and 1.8 m)" % (path, lo[1], hi[1]))
    names = {}
    hips = [i for i, n in enumerate(doc["nodes"]) if n.get("name") == "Hips"][0]
    for anim in doc.get("animations", []):
        end = max(doc["accessors"][s["input"]]["max"][0] for s in anim["samplers"])
        start = min(doc["accessors"][s["input"]]["min"][0] for s in anim["samplers"])
        names[anim["name"]] = (start, end)
        clip = [c for c in clips if c.name == anim["name"]]
        if clip and clip[0].root:
            for ch in anim["channels"]:
                if ch["target"]["node"] == hips and ch["target"]["path"] == "translation":
                    vals = al.accessor_values(doc, binary, anim["samplers"][ch["sampler"]]["output"])
                    moved = vals[-1][2] - vals[0][2]
                    if abs(moved - clip[0].root * clip[0].length) > 0.02:
                        al.fail("%s: %s moves %.3f m along +Z, want %.3f" % (path, anim["name"], moved, clip[0].root * clip[0].length))
    for c in clips:
        if c.name not in names:
            al.fail("%s: no clip %s (has %s)" % (path, c.name, sorted(names)))
        start, end = names[c.name]
        if abs(start) > 1e-4 or abs(end - c.length) > 1e-3:
            al.fail("%s: clip %s runs %.3f..%.3f s, want 0..%.3f" % (path, c.name, start, end, c.length))
    # A looping clip ends in the pose it starts with (root motion aside).
    for anim in doc.get("animations", []):
        clip = [c for c in clips if c.name == anim["name"]][0]
        if not clip.loop:
            continue
        for ch in anim["channels"]:
            if ch["target"]["path"] != "rotation":
                continue
            vals = al.accessor_values(doc, binary, anim["samplers"][ch["sampler"]]["output"])
            if abs(sum(a * b for a, b in zip(vals[0], vals[-1]))) < 0.99999:  # half a degree
                al.fail("%s: looping clip %s does not close on %s" % (path, clip.name, doc["nodes"][ch["target"]["node"]]["name"]))
    if set(names) != {c.name for c in clips}:
        al.fail("%s: extra clips %s" % (path, sorted(set(names) - {c.name for c in clips})))
    print("checked %s: %d bytes, %d clips, height %.3f m" % (path, size, len(names), hi[1]))


# ---- Preview ------------------------------------------------------------------------------------------

def preview(arm_obj, kind, outdir, poses):
    al.preview_setup((0, 1.0, 0), 4.4, 0.2, size=(360, 520), yaw_deg=-30)
    ground = bpy.data.objects.new("Ground", bpy.data.meshes.new("Ground"))
    ground.data.from_pydata([(-5, -5, 0), (5, -5, 0), (5, 5, 0), (-5, 5, 0)], [], [(0, 1, 2, 3)])
    ground.data.materials.append(al.material("GroundGrey", (0.35, 0.36, 0.38), 0, 0.9))
    bpy.context.scene.collection.objects.link(ground)
    far = bpy.context.scene.camera
    close = al.preview_setup((0, 1.35, 0), 1.7, 0.05, size=(360, 520), yaw_deg=-20)
    for clip, t, *near in poses:
        bpy.context.scene.camera = close if near else far
        act = bpy.data.actions[clip]
        arm_obj.animation_data.action = act
        bpy.context.scene.frame_set(int(round(t * FPS)))
        # Root motion would walk the figure out of the picture.
        root = [c.root for c in KINDS[kind][0] if c.name == clip][0]
        arm_obj.location = al.to_blender((0, 0, -root * t))
        bpy.context.view_layer.update()
        al.render(os.path.join(outdir, "%s_%s%s.png" % (kind, clip, "_close" if near else "")))
        arm_obj.location = (0, 0, 0)
    arm_obj.animation_data.action = None
    for o in (ground,):
        bpy.data.objects.remove(o)


KINDS = {
    "hero_caped": (HERO_CLIPS, True),
    "hero_plain": (HERO_CLIPS, False),
    "gangster": (GANGSTER_CLIPS, False),
    "dummy": (DUMMY_CLIPS, False),
}


def main():
    ap = argparse.ArgumentParser(prog="make_character_glb.py", description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "models"))
    ap.add_argument("--only", action="append", choices=sorted(KINDS))
    ap.add_argument("--textures", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures"),
                    help="where the aura's noise texture goes")
    ap.add_argument("--preview", help="directory for preview renders")
    args = ap.parse_args(al.script_args())
    al.reset_scene()
    al.save_png(aura_noise(), os.path.abspath(os.path.join(args.textures, "aura_noise.png")))
    for kind in args.only or list(KINDS):
        clips, cape = KINDS[kind]
        al.reset_scene()
        bpy.context.scene.render.fps = FPS
        rig = Rig(cape)
        M = materials_for(kind)
        mb = build_figure(kind, rig, M)
        arm_obj = build_armature(rig, kind)
        mesh_obj = mb.build(kind, al.bake_atlas(mb, M, "Body", keep=("Cape",) if kind == "hero_caped" else ()))
        skin(mesh_obj, arm_obj, mb)
        bake_clips(arm_obj, rig, clips)
        path = os.path.abspath(os.path.join(args.out, kind + ".glb"))
        al.export_glb(path, [arm_obj, mesh_obj], animations=True)
        check(path, kind, clips, 2 * 1024 * 1024)
        if args.preview:
            poses = [("Idle", 0.0), ("Idle", 0.0, True), ("Run", 0.3)]
            if kind.startswith("hero"):
                poses += [("FlyMove", 0.2), ("Kick", 0.4), ("SkyLight", 1.0)]
            elif kind == "gangster":
                poses += [("Shoot", 0.1), ("Death", 1.0)]
            preview(arm_obj, kind, args.preview, poses)


if __name__ == "__main__":
    main()
