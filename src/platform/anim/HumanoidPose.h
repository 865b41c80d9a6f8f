#pragma once
// Procedural limb motion for the jointed character models (assets/prefabs/HeroModel.json,
// GangsterModel.json, DummyModel.json, made by tools/make_character_models.py). Sits next to the
// Animator (listed after it) and, every LateUpdate, turns the model's joints into the pose of the
// animator's state: the state's "motion" in the graph picks one of the presets below, its state
// time drives the preset, and a change of state blends from the pose shown so far (over the
// graph's blend time, at least `blendTime`). Aim IK components on the same object are applied
// after the pose.
//
// Joints, found by name below `model` (a model may leave any out; Hips is required):
//   Hips (moved and turned: the whole body), Spine, Chest, Neck, Head,
//   LeftShoulder, LeftArm (elbow), LeftHand, RightShoulder, RightArm, RightHand,
//   LeftHip, LeftLeg (knee), LeftFoot, RightHip, RightLeg, RightFoot, Cape, CapeTip.
// Each joint keeps its rotation from the model file as its rest pose; presets add to it. Axes
// of a joint as of the model: +X right, +Y up, +Z forward; a positive X turn swings a hanging
// limb backwards and pitches the body forwards.
//
// Motions: Idle, Walk, Run, Sprint, Jump, Fall, Land, Fly (hovering), FlyMove, Aim, Throw, Kick,
// LightThrow, SkyLight, Wave, HammerReturn, Shoot, Death. Walk, Run and Sprint read the graph's
// float "Speed" when it has one (or the object's own ground speed) for stride length, and match
// the stride rate to the ground speed so that the feet do not slide much; Fly and FlyMove lean
// with the floats "H" and "V" when the graph has them.

#include "platform/core/Object.h"

#include <array>
#include <string>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

namespace sc::anim {

class Animator;

class HumanoidPose : public Component {
public:
    Ref<Transform> model;       // where the joints are searched; null: below this object
    float nominalSpeed = 4.0f;  // m/s of ground speed at "Speed" 1, while the object itself stands still
    float blendTime = 0.15f;    // s, the shortest blend between two poses (a jump by play() too)
    bool carryRifle = false;    // the arms hold a rifle in Idle, Walk, Run and Sprint (also when the model has a "Rifle")
    // The legs are posed again before each physics step, as of the step's own time, so that a
    // trigger on a leg (the hero's kick) is where the leg is at every step, whatever the frame
    // step. The rest of the body keeps the frame's pose.
    bool legsFollowPhysicsSteps = false;

    static const std::vector<std::string>& jointNames();
    static const std::vector<std::string>& motionNames();

    // The motion of the pose in front (the animator's current state's).
    const std::string& currentMotion() const;
    // Stride cycle 0..1 (the left foot is furthest forward at 0.25) and the ground speed in m/s
    // the strides are matched to.
    float stridePhase() const { return phase_; }
    float groundSpeed() const { return measuredSpeed_; }

    void Start() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    static void bind(TypeBinder<HumanoidPose>& b);

    static constexpr int kJointCount = 19;
    // Degrees of Euler offsets per joint and the hips' shift in metres: one frame of a pose.
    struct Pose {
        std::array<Vec3, kJointCount> euler{};
        Vec3 hips{0, 0, 0};
    };
    // What a motion reads besides its own time.
    struct Inputs {
        float t = 0;            // s in the state
        float phase = 0;        // stride cycle 0..1
        float speedParam = -1;  // the graph's "Speed", or -1 without one
        float measured = 0;     // m/s the object moves over the ground
        float nominal = 4;      // m/s at "Speed" 1
        float h = 0, v = 0;     // the graph's "H" and "V" (0 without them)
        float clock = 0;        // s since the pose started
        bool rifle = false;
        float hipsHeight = 0.95f;  // m, the rest height of the hips joint
        float thigh = 0.42f;       // m, hip to knee
        float shin = 0.36f;        // m, knee to ankle
    };

private:
    struct Layer {
        int motion = 0;
        int state = -1;
        float time = 0;     // s in the motion
        float weight = 0;   // 0..1 over the layers below
        float entered = 0;  // s since the layer started
    };

    bool findJoints();
    int motionOf(int state);
    // The layers' blend with every layer `lead` s further on.
    Pose compose(Inputs in, float lead) const;

    bool searched_ = false;
    bool ready_ = false;
    bool holdsRifle_ = false;  // the model has an object named "Rifle"
    std::array<Ref<Transform>, kJointCount> joints_{};
    std::array<Quat, kJointCount> rest_{};
    Vec3 hipsRest_{0, 0, 0};
    float thigh_ = 0.42f, shin_ = 0.36f;  // m
    std::vector<Layer> layers_;           // oldest first; the last follows the animator
    float phase_ = 0;
    float measuredSpeed_ = 0;  // m/s, smoothed
    bool hasLastPosition_ = false;
    Vec3 lastPosition_{0, 0, 0};
    float clock_ = 0;  // s of pose time (breathing, flutter)
    std::vector<std::string> warnedMotions_;
    Inputs lastIn_;                 // what the last pose read
    float progress_ = 1;            // the animator's transition progress at the last pose, 0..1
    float transitionDuration_ = 0;  // s of that transition; 0 without one
    double poseTime_ = 0;           // s of game time of the last pose
};

}  // namespace sc::anim
