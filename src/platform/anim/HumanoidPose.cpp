#include "platform/anim/HumanoidPose.h"

#include "platform/anim/AimIK.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace sc::anim {

namespace {

constexpr float kTau = 6.28318530718f;

enum J {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LShoulder,
    LArm,
    LHand,
    RShoulder,
    RArm,
    RHand,
    LHip,
    LLeg,
    LFoot,
    RHip,
    RLeg,
    RFoot,
    Cape,
    CapeTip,
};

enum M {
    Idle,
    Walk,
    Run,
    Sprint,
    Jump,
    Fall,
    Land,
    Fly,
    FlyMove,
    Aim,
    Throw,
    Kick,
    LightThrow,
    SkyLight,
    Wave,
    HammerReturn,
    Shoot,
    Death,
};

const std::vector<std::string> kJointNames = {
    "Hips", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftArm",
    "LeftHand", "RightShoulder", "RightArm", "RightHand", "LeftHip", "LeftLeg", "LeftFoot",
    "RightHip", "RightLeg", "RightFoot", "Cape", "CapeTip"};
const std::vector<std::string> kMotionNames = {
    "Idle", "Walk", "Run", "Sprint", "Jump", "Fall", "Land", "Fly", "FlyMove", "Aim",
    "Throw", "Kick", "LightThrow", "SkyLight", "Wave", "HammerReturn", "Shoot", "Death"};

using Pose = HumanoidPose::Pose;

using In = HumanoidPose::Inputs;

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float smooth(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct Key {
    float t, v;
};
// Keyframes with eased steps between them; held before the first and after the last.
float keys(float t, std::initializer_list<Key> k) {
    const Key* prev = k.begin();
    if (t <= prev->t) return prev->v;
    for (const Key* it = k.begin() + 1; it != k.end(); ++it) {
        if (t <= it->t) return prev->v + (it->v - prev->v) * smooth(prev->t, it->t, t);
        prev = it;
    }
    return prev->v;
}
// Piecewise linear, clamped at both ends.
float curve(float x, std::initializer_list<Key> k) {
    const Key* prev = k.begin();
    if (x <= prev->t) return prev->v;
    for (const Key* it = k.begin() + 1; it != k.end(); ++it) {
        if (x <= it->t) return prev->v + (it->v - prev->v) * (x - prev->t) / (it->t - prev->t);
        prev = it;
    }
    return prev->v;
}

void set(Pose& p, J j, float x, float y = 0, float z = 0) { p.euler[j] = {x, y, z}; }
void add(Pose& p, J j, float x, float y = 0, float z = 0) { p.euler[j] += Vec3(x, y, z); }

// Arms that hang relaxed, a little away from the body.
void relaxedArms(Pose& p) {
    set(p, LShoulder, 2, 0, -3);
    set(p, RShoulder, 2, 0, 3);
    set(p, LArm, -10);
    set(p, RArm, -10);
}

// Both hands on a rifle held low in front, muzzle forward and down.
void holdRifle(Pose& p, float bounce) {
    set(p, RShoulder, -8 + bounce, 0, 6);
    set(p, RArm, -55 - bounce);
    set(p, RHand, 0);
    set(p, LShoulder, -30 + bounce, 35, 0);
    set(p, LArm, -62);
    set(p, LHand, 0, 0, 0);
}

void capeHang(Pose& p, const In& in, float lift, float flutterDeg, float flutterHz) {
    // The shoulders hold the top against the back; the hem flies out further, a beat later.
    const float f = std::sin(kTau * flutterHz * in.clock);
    set(p, Cape, 0.55f * lift + flutterDeg * f);
    set(p, CapeTip, 0.45f * lift + 1.4f * flutterDeg * std::sin(kTau * flutterHz * in.clock - 1.3f));
}

// ---- Locomotion ------------------------------------------------------------------------------------

struct Gait {
    float lo, hi, fallback;  // range of the intensity ("Speed") this motion shows, and its value without one
};
const Gait kGaits[] = {{0.1f, 0.7f, 0.3f}, {0.5f, 1.6f, 1.0f}, {1.4f, 2.5f, 2.0f}};

float intensity(const In& in, const Gait& g) {
    float L = g.fallback;
    if (in.speedParam >= 0) L = in.speedParam;
    else if (in.measured > 0.15f) L = in.measured / std::max(0.1f, in.nominal);
    return std::clamp(L, g.lo, g.hi);
}
// The stride's shape at intensity L (the graph's "Speed": 0.15 walk, 1 run, 2 sprint). Feet
// follow designed paths under the hips; the thigh and knee angles are solved from them.
struct StrideShape {
    float reach;     // m the planted foot starts in front of the hip (and ends behind it)
    float stance;    // share of a cycle each foot is on the ground
    float give;      // m the hips sink at mid-step (knees giving under the weight)
    float lift;      // m a swinging foot rises
    float kickBack;  // m it goes further back as it leaves the ground
    float rise;      // m the body rises while both feet are up
};
StrideShape strideShape(float L) {
    StrideShape s;
    s.reach = curve(L, {{0.15f, 0.3f}, {1.0f, 0.38f}, {2.0f, 0.45f}});
    // Walking keeps both feet down for a moment; running has both in the air for a moment.
    s.stance = curve(L, {{0.15f, 0.6f}, {1.0f, 0.3f}, {2.0f, 0.25f}});
    s.give = curve(L, {{0.15f, 0.005f}, {1.0f, 0.1f}, {2.0f, 0.14f}});
    s.lift = curve(L, {{0.15f, 0.1f}, {1.0f, 0.3f}, {2.0f, 0.4f}});
    s.kickBack = curve(L, {{0.15f, 0.04f}, {1.0f, 0.15f}, {2.0f, 0.2f}});
    s.rise = curve(L, {{0.5f, 0}, {1.0f, 0.03f}, {2.0f, 0.04f}});
    return s;
}

// Full stride cycles per second at which a planted foot, swept back under the body at an even
// pace while it is down, keeps pace with `groundSpeed` (m/s).
float strideRate(float L, float groundSpeed) {
    const StrideShape s = strideShape(L);
    return std::clamp(groundSpeed * s.stance / (2 * s.reach), 0.4f, 3.4f);
}

// Where one foot is, in its hip's frame: `ahead` m forward, `up` m above the ground. `p` is the
// leg's own cycle, 0 = touching down in front.
struct FootAt {
    float ahead = 0, up = 0;
    float swing = 0;  // 0 on the ground .. 1 halfway through the swing
    bool planted = false;
    float p = 0;
};
FootAt footAt(float p, const StrideShape& s) {
    FootAt f;
    f.p = p;
    const float d = s.stance;
    if (p < d) {
        f.ahead = s.reach * (1 - 2 * p / d);
        f.planted = true;
    } else {
        const float u = (p - d) / (1 - d);
        f.ahead = keys(u, {{0, -s.reach}, {0.2f, -s.reach - s.kickBack}, {0.8f, s.reach + 0.04f}, {1, s.reach}});
        f.swing = std::sin(kTau * 0.5f * u);
        f.up = s.lift * std::sin(kTau * 0.5f * std::pow(u, 0.7f));  // highest early: the heel kicks up
    }
    return f;
}

// Thigh and knee angles (degrees; thigh negative = forward, knee positive = bent) that put the
// ankle at `ahead` m in front of the hip and `drop` m below it.
struct LegAngles {
    float hip, knee;
};
LegAngles solveLeg(float ahead, float drop, float thigh, float shin) {
    const float longest = 0.999f * (thigh + shin), shortest = std::abs(thigh - shin) + 1e-3f;
    const float D = std::clamp(std::hypot(ahead, drop), shortest, longest);
    const float inner = std::acos(std::clamp((thigh * thigh + shin * shin - D * D) / (2 * thigh * shin), -1.0f, 1.0f));
    const float atHip = std::acos(std::clamp((thigh * thigh + D * D - shin * shin) / (2 * thigh * D), -1.0f, 1.0f));
    const float line = std::atan2(ahead, drop);  // forward of straight down
    // The knee points forward, so the thigh lies in front of the hip-to-ankle line.
    return {-glm::degrees(line + atHip), glm::degrees(glm::pi<float>() - inner)};
}

void locomotion(Pose& p, const In& in, const Gait& g, bool sprinting) {
    const float L = intensity(in, g);
    const StrideShape shape = strideShape(L);
    const float armA = curve(L, {{0.15f, 16}, {1.0f, 45}, {2.0f, 62}});
    const float elbow = curve(L, {{0.15f, 14}, {1.0f, 75}, {2.0f, 92}});
    const float lean = curve(L, {{0.15f, 2}, {1.0f, 9}, {2.0f, 18}}) + (sprinting ? 3 : 0);
    const float twist = curve(L, {{0.15f, 4}, {1.0f, 8}, {2.0f, 10}});

    const FootAt l = footAt(std::fmod(in.phase + 0.75f, 1.0f), shape);  // left touches down at 0.25
    const FootAt r = footAt(std::fmod(in.phase + 0.25f, 1.0f), shape);

    // The hips ride as high as the planted legs allow, sinking a little mid-step; while both feet
    // are up (running) they keep the height of a step's ends and rise a little.
    const float longest = 0.995f * (in.thigh + in.shin);
    auto allowed = [&](const FootAt& f) {
        return std::sqrt(std::max(0.0f, longest * longest - f.ahead * f.ahead)) -
               shape.give * std::sin(kTau * 0.5f * f.p / shape.stance);
    };
    float height = 1e9f;
    if (l.planted) height = std::min(height, allowed(l));
    if (r.planted) height = std::min(height, allowed(r));
    if (!l.planted && !r.planted) {
        const float airborne = 0.25f - (0.5f - shape.stance) / 2;                    // halfway through a moment in the air
        const float fromTop = std::fmod(in.phase - airborne + 1.25f, 0.5f) - 0.25f;  // cycles, either moment
        const float half = std::max(0.02f, 0.5f - shape.stance);
        height = std::sqrt(std::max(0.0f, longest * longest - shape.reach * shape.reach)) +
                 shape.rise * std::max(0.0f, std::cos(kTau * 0.5f * fromTop / half));
    }
    p.hips = {0, height - (in.thigh + in.shin), 0};

    auto leg = [&](const FootAt& f, J hip, J knee, J foot, float side) {
        const LegAngles a = solveLeg(f.ahead, height - f.up, in.thigh, in.shin);
        set(p, hip, a.hip, 0, side);
        set(p, knee, a.knee);
        // Level on the ground, toes down while swinging.
        set(p, foot, -(a.hip + a.knee) + 25 * f.swing);
    };
    leg(l, LHip, LLeg, LFoot, -1);
    leg(r, RHip, RLeg, RFoot, 1);
    const float s = std::sin(kTau * in.phase);

    // Arms swing against the legs: the left arm is back when the left foot is forward.
    set(p, LShoulder, armA * s, 0, -5);
    set(p, RShoulder, -armA * s, 0, 5);
    set(p, LArm, -(elbow + 0.35f * armA * std::max(0.0f, -s)));
    set(p, RArm, -(elbow + 0.35f * armA * std::max(0.0f, s)));

    set(p, Hips, 0, twist * s, 0);
    set(p, Spine, lean, 0, 0);
    set(p, Chest, 0.3f * lean, -1.5f * twist * s, 0);
    set(p, Neck, -0.55f * lean, 0.5f * twist * s, 0);
    set(p, Head, -0.3f * lean, 0, 0);

    if (in.rifle) holdRifle(p, 4 * std::sin(2 * kTau * in.phase));
    capeHang(p, in, curve(L, {{0.15f, 10}, {1.0f, 40}, {2.0f, 62}}), curve(L, {{0.15f, 2}, {2.0f, 6}}), 1.6f + L);
}

// ---- The presets ---------------------------------------------------------------------------------

void idle(Pose& p, const In& in) {
    const float b = std::sin(kTau * 0.25f * in.clock);  // breathing, 4 s a breath
    const float sway = std::sin(kTau * 0.1f * in.clock);
    set(p, Hips, 0, 0, 1.5f * sway);
    p.hips = {0, 0.004f * b, 0};
    set(p, LHip, 0, 0, -1.5f * sway);
    set(p, RHip, 0, 0, -1.5f * sway);
    set(p, Spine, 0.5f);
    set(p, Chest, -1.2f * b);
    set(p, Neck, 0.8f * b);
    set(p, Head, 0, 6 * std::sin(kTau * 0.07f * in.clock), 0);
    relaxedArms(p);
    add(p, LShoulder, 0, 0, -1.0f * b);
    add(p, RShoulder, 0, 0, 1.0f * b);
    if (in.rifle) holdRifle(p, 1.5f * b);
    capeHang(p, in, 4, 2, 0.3f);
}

void jump(Pose& p, const In& in) {
    const float w = smooth(0, 0.18f, in.t);
    set(p, LHip, -55 * w);
    set(p, LLeg, 90 * w);
    set(p, LFoot, -25 * w);
    set(p, RHip, -35 * w);
    set(p, RLeg, 70 * w);
    set(p, RFoot, -20 * w);
    set(p, Spine, 12 * w);
    set(p, Neck, -8 * w);
    set(p, LShoulder, -35 * w, 0, -30 * w);
    set(p, RShoulder, -35 * w, 0, 30 * w);
    set(p, LArm, -40 * w);
    set(p, RArm, -40 * w);
    p.hips = {0, 0.05f * w, 0};
    capeHang(p, in, 20 + 20 * w, 4, 2);
}

void fall(Pose& p, const In& in) {
    const float f = std::sin(kTau * 1.3f * in.clock);
    set(p, LHip, -25 + 6 * f);
    set(p, LLeg, 35);
    set(p, LFoot, -10);
    set(p, RHip, -5 - 6 * f);
    set(p, RLeg, 20);
    set(p, RFoot, -10);
    set(p, LShoulder, -15, 0, -70 + 8 * f);
    set(p, RShoulder, -15, 0, 70 - 8 * f);
    set(p, LArm, -25);
    set(p, RArm, -25);
    set(p, Spine, -6);
    set(p, Neck, -6);
    capeHang(p, in, 75, 8, 3);
}

void land(Pose& p, const In& in) {
    const float k = 1 - smooth(0.1f, 0.4f, in.t);
    // Thighs forward and knees bent so that the lowered hips keep the feet on the ground.
    p.hips = {0, -0.15f * k, 0};
    set(p, LHip, -40 * k, 0, -2);
    set(p, RHip, -40 * k, 0, 2);
    set(p, LLeg, 72 * k);
    set(p, RLeg, 72 * k);
    set(p, LFoot, -32 * k);
    set(p, RFoot, -32 * k);
    set(p, Spine, 25 * k);
    set(p, Neck, -18 * k);
    relaxedArms(p);
    add(p, LShoulder, -20 * k, 0, -20 * k);
    add(p, RShoulder, -20 * k, 0, 20 * k);
    add(p, LArm, -30 * k);
    add(p, RArm, -30 * k);
    capeHang(p, in, 10 + 25 * k, 3, 1);
}

void hover(Pose& p, const In& in) {
    const float b = std::sin(kTau * 0.5f * in.clock);
    p.hips = {0, 0.03f * b, 0};
    set(p, Hips, 8 * in.v, 0, -6 * in.h);
    set(p, Spine, 4);
    set(p, LHip, -12 + 2 * b);
    set(p, LLeg, 30);
    set(p, LFoot, 25);
    set(p, RHip, 2 - 2 * b);
    set(p, RLeg, 12);
    set(p, RFoot, 25);
    set(p, LShoulder, -5, 0, -14 - 2 * b);
    set(p, RShoulder, -5, 0, 14 + 2 * b);
    set(p, LArm, -20);
    set(p, RArm, -20);
    capeHang(p, in, 10, 5, 0.7f);
}

void flyMove(Pose& p, const In& in) {
    const float f = std::sin(kTau * 1.1f * in.clock);
    // Body laid along the flight, one fist forward, legs trailing.
    set(p, Hips, 72 + 8 * in.v, 0, -22 * in.h);
    set(p, Spine, 0);
    set(p, Neck, -45);
    set(p, Head, -20);
    set(p, RShoulder, -172, 0, 8);
    set(p, RArm, -5);
    set(p, RHand, 0);
    set(p, LShoulder, 8, 0, -12);
    set(p, LArm, -10);
    set(p, LHip, 4 + 2 * f);
    set(p, LLeg, 12);
    set(p, LFoot, 35);
    set(p, RHip, -2 - 2 * f);
    set(p, RLeg, 30);
    set(p, RFoot, 35);
    capeHang(p, in, 12, 6, 3);
}

void aim(Pose& p, const In& in) {
    const float b = std::sin(kTau * 0.25f * in.clock);
    set(p, RShoulder, -88, -4, 0);
    set(p, RArm, -6);
    set(p, RHand, 0);
    set(p, LShoulder, -12, 0, -6);
    set(p, LArm, -35);
    set(p, Spine, 1, -12, 0);
    set(p, Chest, -0.8f * b);
    set(p, Head, 0, 12, 0);
    set(p, LHip, -8, 0, -5);
    set(p, RHip, 6, 0, 5);
    set(p, LLeg, 8);
    set(p, RLeg, 6);
    capeHang(p, in, 5, 2, 0.3f);
}

void throwHammer(Pose& p, const In& in) {
    const float t = in.t;
    set(p, RShoulder, keys(t, {{0, 0}, {0.45f, -165}, {0.6f, -50}, {0.9f, -10}}), 0,
        keys(t, {{0, 5}, {0.45f, 25}, {0.6f, 5}}));
    set(p, RArm, keys(t, {{0, -10}, {0.45f, -70}, {0.6f, -5}, {0.9f, -15}}));
    set(p, Spine, keys(t, {{0, 0}, {0.45f, -10}, {0.6f, 18}, {0.9f, 4}}), keys(t, {{0, 0}, {0.45f, 25}, {0.6f, -20}, {0.9f, 0}}), 0);
    set(p, LShoulder, keys(t, {{0, 0}, {0.45f, -40}, {0.6f, 20}, {0.9f, 0}}), 0, keys(t, {{0, -5}, {0.45f, -25}, {0.6f, -10}, {0.9f, -5}}));
    set(p, LArm, -15);
    set(p, LHip, keys(t, {{0, 0}, {0.45f, -10}, {0.6f, -25}, {0.9f, -5}}));
    set(p, LLeg, keys(t, {{0, 0}, {0.45f, 10}, {0.6f, 20}, {0.9f, 5}}));
    set(p, RHip, keys(t, {{0, 0}, {0.45f, 5}, {0.6f, 15}, {0.9f, 5}}));
    capeHang(p, in, 8, 3, 1);
}

void lightThrow(Pose& p, const In& in) {
    const float t = in.t;  // the bolt leaves the hand at about 1 s
    set(p, RShoulder, keys(t, {{0, 0}, {0.8f, 55}, {1.0f, -100}, {1.6f, -70}, {2.0f, -5}}), 0,
        keys(t, {{0, 5}, {0.8f, 30}, {1.0f, 10}, {2.0f, 5}}));
    set(p, RArm, keys(t, {{0, -10}, {0.8f, -95}, {1.0f, -8}, {1.6f, -15}, {2.0f, -10}}));
    set(p, Spine, keys(t, {{0, 0}, {0.8f, -6}, {1.0f, 14}, {1.6f, 8}, {2.0f, 0}}),
        keys(t, {{0, 0}, {0.8f, 35}, {1.0f, -25}, {1.6f, -15}, {2.0f, 0}}), 0);
    set(p, LShoulder, keys(t, {{0, 0}, {0.8f, -45}, {1.0f, 25}, {1.6f, 10}, {2.0f, 0}}), 0,
        keys(t, {{0, -5}, {0.8f, -20}, {1.0f, -15}, {1.6f, -10}, {2.0f, -5}}));
    set(p, LArm, keys(t, {{0, -10}, {0.8f, -50}, {1.0f, -20}, {1.6f, -15}, {2.0f, -10}}));
    set(p, LHip, keys(t, {{0, 0}, {0.8f, -5}, {1.0f, -28}, {1.6f, -20}, {2.0f, 0}}));
    set(p, LLeg, keys(t, {{0, 0}, {0.8f, 5}, {1.0f, 18}, {1.6f, 12}, {2.0f, 0}}));
    set(p, RHip, keys(t, {{0, 0}, {0.8f, 8}, {1.0f, 12}, {1.6f, 8}, {2.0f, 0}}));
    set(p, RLeg, keys(t, {{0, 0}, {0.8f, 12}, {1.0f, 8}, {1.6f, 4}, {2.0f, 0}}));
    p.hips = {0, keys(t, {{0, 0}, {0.8f, -0.03f}, {1.0f, -0.06f}, {1.6f, -0.04f}, {2.0f, 0}}), 0};
    capeHang(p, in, 10, 4, 1.5f);
}

void skyLight(Pose& p, const In& in) {
    const float t = in.t;
    const float up = keys(t, {{0, 0}, {0.25f, 1}, {1.6f, 1}, {2.0f, 0}});
    set(p, LShoulder, -165 * up, 0, -5 - 13 * up);
    set(p, RShoulder, -165 * up, 0, 5 + 13 * up);
    set(p, LArm, -10 + 2 * up);
    set(p, RArm, -10 + 2 * up);
    set(p, Head, -25 * up);
    set(p, Neck, -10 * up);
    set(p, Spine, -8 * up);
    set(p, LHip, 0, 0, -8 * up);
    set(p, RHip, 0, 0, 8 * up);
    capeHang(p, in, 6 + 10 * up, 5, 2);
}

void wave(Pose& p, const In& in) {
    const float t = in.t;  // gathered until the strike at 1.2 s, then bursting outwards
    auto k = [t](float a, float b, float c, float d, float e, float f) {
        return keys(t, {{0, a}, {1.0f, b}, {1.2f, c}, {1.45f, d}, {1.8f, e}, {2.0f, f}});
    };
    set(p, LShoulder, k(0, -75, -80, -20, -20, 0), k(0, 45, 45, 0, 0, 0), k(-5, 0, 0, -105, -100, -5));
    set(p, RShoulder, k(0, -75, -80, -20, -20, 0), k(0, -45, -45, 0, 0, 0), k(5, 0, 0, 105, 100, 5));
    set(p, LArm, k(-10, -90, -95, -10, -10, -10));
    set(p, RArm, k(-10, -90, -95, -10, -10, -10));
    p.hips = {0, k(0, -0.12f, -0.14f, 0, 0, 0), 0};
    set(p, LHip, k(0, -30, -32, -5, -5, 0), 0, k(0, -8, -8, -12, -12, 0));
    set(p, RHip, k(0, -30, -32, -5, -5, 0), 0, k(0, 8, 8, 12, 12, 0));
    set(p, LLeg, k(0, 55, 58, 10, 10, 0));
    set(p, RLeg, k(0, 55, 58, 10, 10, 0));
    set(p, LFoot, k(0, -25, -26, -5, -5, 0));
    set(p, RFoot, k(0, -25, -26, -5, -5, 0));
    set(p, Spine, k(0, 25, 28, -12, -10, 0));
    set(p, Neck, k(0, -12, -14, -8, -6, 0));
    capeHang(p, in, k(5, 10, 10, 60, 40, 5), 4, 2);
}

void kick(Pose& p, const In& in) {
    const float t = in.t;  // the right leg swings through at about 0.4 s
    auto k = [t](float a, float b, float c, float d, float e) {
        return keys(t, {{0, a}, {0.2f, b}, {0.38f, c}, {0.6f, d}, {1.0f, e}});
    };
    set(p, RHip, k(0, 35, -95, -85, 0));
    set(p, RLeg, k(0, 75, 5, 10, 0));
    set(p, RFoot, k(0, 20, 30, 25, 0));
    set(p, LHip, k(0, -5, 10, 10, 0));
    set(p, LLeg, k(0, 15, 18, 15, 0));
    set(p, Spine, k(0, 5, -18, -15, 0));
    set(p, LShoulder, k(0, -20, 10, 5, 0), 0, k(-5, -30, -55, -50, -5));
    set(p, RShoulder, k(0, 20, 25, 20, 0), 0, k(5, 30, 50, 45, 5));
    set(p, LArm, k(-10, -40, -25, -25, -10));
    set(p, RArm, k(-10, -40, -25, -25, -10));
    p.hips = {0, k(0, -0.03f, -0.02f, -0.02f, 0), 0};
    capeHang(p, in, k(5, 10, 30, 25, 5), 4, 2);
}

void hammerReturn(Pose& p, const In& in) {
    const float w = smooth(0, 0.25f, in.t);
    const float tremble = 2 * std::sin(kTau * 4 * in.t);
    relaxedArms(p);
    set(p, RShoulder, -160 * w + tremble, 0, 20 * w);
    set(p, RArm, -15 * w - 10 * (1 - w));
    set(p, RHand, -20 * w);
    set(p, LShoulder, 0, 0, -15 * w);
    set(p, LArm, -20);
    set(p, Head, -12 * w);
    set(p, Spine, -5 * w);
    capeHang(p, in, 6, 3, 0.8f);
}

void shoot(Pose& p, const In& in) {
    const float tl = std::fmod(in.t, 0.3f);  // one shot's recoil every 0.3 s
    const float r = tl < 0.06f ? tl / 0.06f : std::max(0.0f, 1 - (tl - 0.06f) / 0.18f);
    set(p, RShoulder, -84 + 4 * r, -8, 0);
    set(p, RArm, -14 - 3 * r);
    set(p, RHand, 0);
    set(p, LShoulder, -72, 38, 0);
    set(p, LArm, -42);
    set(p, Spine, 3 - 2 * r, -10, 0);
    set(p, Neck, 4);
    set(p, Head, 0, 10, 0);
    set(p, LHip, -10, 0, -5);
    set(p, RHip, 8, 0, 5);
    set(p, LLeg, 10);
    set(p, RLeg, 8);
}

void death(Pose& p, const In& in) {
    const float t = in.t;
    // Falls backwards about the feet, faster and faster, and ends on its back.
    const float u = clamp01((t - 0.1f) / 0.75f);
    const float theta = -90 * u * u;
    const float r = glm::radians(theta);
    const float H = in.hipsHeight;
    set(p, Hips, theta);
    p.hips = {0, H * std::cos(r) - H + 0.14f * (-theta / 90), H * std::sin(r)};
    set(p, LLeg, keys(t, {{0, 0}, {0.4f, 35}, {0.9f, 10}}));
    set(p, RLeg, keys(t, {{0, 0}, {0.45f, 25}, {0.9f, 5}}));
    set(p, LHip, keys(t, {{0, 0}, {0.4f, -25}, {0.9f, -10}}));
    set(p, RHip, keys(t, {{0, 0}, {0.45f, -15}, {0.9f, -4}}));
    set(p, LShoulder, keys(t, {{0, 0}, {0.5f, -50}, {0.9f, -20}}), 0, keys(t, {{0, -5}, {0.5f, -70}, {0.9f, -80}}));
    set(p, RShoulder, keys(t, {{0, 0}, {0.5f, -50}, {0.9f, -25}}), 0, keys(t, {{0, 5}, {0.5f, 70}, {0.9f, 75}}));
    set(p, LArm, -20);
    set(p, RArm, -30);
    set(p, Neck, keys(t, {{0, 0}, {0.4f, 15}, {0.9f, -10}}));
    set(p, Spine, keys(t, {{0, 0}, {0.4f, 10}, {0.9f, 0}}));
}

void sample(int motion, const In& in, Pose& p) {
    p = Pose{};
    switch (motion) {
        case Idle: idle(p, in); break;
        case Walk: locomotion(p, in, kGaits[0], false); break;
        case Run: locomotion(p, in, kGaits[1], false); break;
        case Sprint: locomotion(p, in, kGaits[2], true); break;
        case Jump: jump(p, in); break;
        case Fall: fall(p, in); break;
        case Land: land(p, in); break;
        case Fly: hover(p, in); break;
        case FlyMove: flyMove(p, in); break;
        case Aim: aim(p, in); break;
        case Throw: throwHammer(p, in); break;
        case Kick: kick(p, in); break;
        case LightThrow: lightThrow(p, in); break;
        case SkyLight: skyLight(p, in); break;
        case Wave: wave(p, in); break;
        case HammerReturn: hammerReturn(p, in); break;
        case Shoot: shoot(p, in); break;
        case Death: death(p, in); break;
        default: idle(p, in); break;
    }
}

bool isLocomotion(int motion) { return motion == Walk || motion == Run || motion == Sprint; }

void blendInto(Pose& into, const Pose& other, float w) {
    for (size_t j = 0; j < into.euler.size(); ++j) into.euler[j] += (other.euler[j] - into.euler[j]) * w;
    into.hips += (other.hips - into.hips) * w;
}

Transform* findBelow(Transform& root, const std::string& name) {
    for (size_t i = 0; i < root.childCount(); ++i) {
        Transform& c = root.child(i);
        if (c.gameObject().name() == name) return &c;
    }
    for (size_t i = 0; i < root.childCount(); ++i)
        if (Transform* t = findBelow(root.child(i), name)) return t;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& HumanoidPose::jointNames() { return kJointNames; }
const std::vector<std::string>& HumanoidPose::motionNames() { return kMotionNames; }

const std::string& HumanoidPose::currentMotion() const {
    static const std::string none;
    return layers_.empty() ? none : kMotionNames[size_t(layers_.back().motion)];
}

bool HumanoidPose::findJoints() {
    searched_ = true;
    Transform& root = model ? *model : transform();
    for (size_t j = 0; j < kJointNames.size(); ++j) {
        Transform* t = findBelow(root, kJointNames[j]);
        joints_[j] = t;
        if (t) rest_[j] = t->localRotation();
    }
    if (!joints_[Hips]) {
        world().log().warning("HumanoidPose on '" + gameObject().path() + "': no joint 'Hips' below '" +
                              root.gameObject().path() + "'; the model is left as it is");
        return false;
    }
    hipsRest_ = joints_[Hips]->localPosition();
    // Limb lengths for keeping a planted foot on the ground (the hero's when a leg is missing).
    if (joints_[LLeg]) thigh_ = glm::length(joints_[LLeg]->localPosition());
    if (joints_[LFoot]) shin_ = glm::length(joints_[LFoot]->localPosition());
    holdsRifle_ = findBelow(root, "Rifle") != nullptr;
    return true;
}

void HumanoidPose::Start() {
    if (!searched_) ready_ = findJoints();
}

int HumanoidPose::motionOf(int state) {
    Animator* anim = getComponent<Animator>();
    if (!anim || !anim->controller || state < 0) return Idle;
    const StateDef& s = anim->controller->states()[size_t(state)];
    const auto it = std::find(kMotionNames.begin(), kMotionNames.end(), s.motion);
    if (it != kMotionNames.end()) return int(it - kMotionNames.begin());
    if (std::find(warnedMotions_.begin(), warnedMotions_.end(), s.motion) == warnedMotions_.end()) {
        warnedMotions_.push_back(s.motion);
        world().log().warning("HumanoidPose on '" + gameObject().path() + "': no motion '" + s.motion + "' (state '" +
                              s.name + "'); it shows the idle pose");
    }
    return Idle;
}

void HumanoidPose::LateUpdate() {
    if (!searched_) ready_ = findJoints();
    if (!ready_ || !joints_[Hips]) {
        for (AimIK* ik : gameObject().getComponents<AimIK>()) ik->solve(deltaTime());
        return;
    }
    Animator* anim = getComponent<Animator>();
    const float rate = anim ? anim->speed : 1.0f;
    const float dt = deltaTime() * rate;
    clock_ += dt;

    // Ground speed of the object itself (a physics body, an agent), smoothed over about 0.15 s.
    const Vec3 here = transform().position();
    if (hasLastPosition_ && deltaTime() > 0) {
        const Vec3 d = here - lastPosition_;
        const float instant = std::hypot(d.x, d.z) / deltaTime();
        if (instant < 25)  // faster is a teleport, not a run
            measuredSpeed_ += (instant - measuredSpeed_) * (1 - std::exp(-deltaTime() / 0.15f));
    }
    lastPosition_ = here;
    hasLastPosition_ = true;

    In in;
    in.clock = clock_;
    in.measured = measuredSpeed_;
    in.nominal = nominalSpeed;
    in.rifle = carryRifle || holdsRifle_;
    in.hipsHeight = std::max(0.1f, hipsRest_.y);
    in.thigh = thigh_;
    in.shin = shin_;
    int state = -1;
    float stateTime = 0, progress = 1;
    if (anim && anim->controller) {
        state = anim->controller->findState(anim->currentStateHash());
        stateTime = anim->stateTime();
        progress = anim->isInTransition() ? anim->transitionProgress() : 1.0f;
        transitionDuration_ = anim->isInTransition() ? anim->transitionDuration() : 0.0f;
        if (anim->hasParameter("Speed")) in.speedParam = std::max(0.0f, anim->getFloat("Speed"));
        if (anim->hasParameter("H")) in.h = std::clamp(anim->getFloat("H"), -1.0f, 1.0f);
        if (anim->hasParameter("V")) in.v = std::clamp(anim->getFloat("V"), -1.0f, 1.0f);
    }

    // A new state starts a layer over the pose shown so far.
    if (layers_.empty() || layers_.back().state != state) {
        Layer l;
        l.state = state;
        l.motion = motionOf(state);
        l.weight = layers_.empty() ? 1.0f : 0.0f;
        layers_.push_back(l);
        if (layers_.size() > 4) layers_.erase(layers_.begin());
    }
    for (size_t i = 0; i + 1 < layers_.size(); ++i) {
        layers_[i].time += dt;
        layers_[i].entered += dt;
    }
    Layer& top = layers_.back();
    top.time = stateTime;
    top.entered += dt;
    if (top.weight < 1) top.weight = std::min(progress, clamp01(top.entered / std::max(1e-3f, blendTime)));
    if (top.weight >= 1) layers_.erase(layers_.begin(), layers_.end() - 1);

    // Strides matched to the ground speed while the front pose is a gait.
    if (isLocomotion(top.motion)) {
        const Gait& g = kGaits[top.motion - Walk];
        const float L = intensity(in, g);
        const float ground = measuredSpeed_ > 0.3f ? measuredSpeed_ : L * nominalSpeed;
        phase_ = std::fmod(phase_ + dt * strideRate(L, ground), 1.0f);
    }
    in.phase = phase_;
    lastIn_ = in;
    progress_ = progress;
    poseTime_ = world().clock().time;

    const Pose pose = compose(lastIn_, 0);
    for (size_t j = 0; j < joints_.size(); ++j)
        if (Transform* t = joints_[j].get()) t->setLocalRotation(rest_[j] * math::euler(pose.euler[j]));
    joints_[Hips]->setLocalPosition(hipsRest_ + pose.hips);

    for (AimIK* ik : gameObject().getComponents<AimIK>()) ik->solve(deltaTime());
}

HumanoidPose::Pose HumanoidPose::compose(In in, float lead) const {
    Pose pose, layer;
    for (size_t i = 0; i < layers_.size(); ++i) {
        const Layer& l = layers_[i];
        in.t = l.time + lead;
        sample(l.motion, in, i == 0 ? pose : layer);
        if (i == 0) continue;
        float w = l.weight;
        if (lead != 0 && i + 1 == layers_.size() && w < 1) {
            // The blend in front goes on as LateUpdate would take it on.
            const float progress = transitionDuration_ > 0 ? clamp01(progress_ + lead / transitionDuration_) : 1.0f;
            w = std::min(progress, clamp01((l.entered + lead) / std::max(1e-3f, blendTime)));
        }
        blendInto(pose, layer, w);
    }
    return pose;
}

void HumanoidPose::FixedUpdate() {
    // A physics step meets its contacts where things are at its start: the legs (with what they
    // carry) are put where the pose has got to by then, from the last frame's pose on (up to a
    // step before it, for the first step of a frame, to several steps after it in a long frame).
    if (!legsFollowPhysicsSteps || !ready_ || layers_.empty()) return;
    const Clock& clock = world().clock();
    const double stepStart = clock.fixedTime - Clock::kFixedStep;
    const Animator* anim = getComponent<Animator>();
    const float rate = anim ? anim->speed : 1.0f;
    const Pose pose = compose(lastIn_, float(stepStart - poseTime_) * rate);
    for (const J j : {LHip, LLeg, LFoot, RHip, RLeg, RFoot})
        if (Transform* t = joints_[j].get()) t->setLocalRotation(rest_[j] * math::euler(pose.euler[j]));
}

void HumanoidPose::bind(TypeBinder<HumanoidPose>& b) {
    b.field("model", &HumanoidPose::model)
        .field("nominalSpeed", &HumanoidPose::nominalSpeed)
        .field("blendTime", &HumanoidPose::blendTime)
        .field("carryRifle", &HumanoidPose::carryRifle)
        .field("legsFollowPhysicsSteps", &HumanoidPose::legsFollowPhysicsSteps);
}

}  // namespace sc::anim
