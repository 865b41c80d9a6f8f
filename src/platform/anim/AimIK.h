#pragma once
// Aim inverse kinematics: turns a character's spine (a share of the turn) and head (the rest)
// towards a point, after the pose of the frame. The weight eases in over `easeTime` when the
// component is enabled and out when it is disabled; at 0 the pose is left untouched.
//
// With a HumanoidPose on the same object the pose applies it right after posing (so the order of
// the two on the object does not matter, and the ease-out runs on after disabling). Without one
// it applies itself in its own LateUpdate, and disabling it puts the joints back at once.

#include "platform/core/Object.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

namespace sc::anim {

class AimIK : public Component {
public:
    Ref<Transform> head;             // turned by what the spine leaves of the turn
    Ref<Transform> spine;            // null: the head turns alone
    // A model's joints by node name, for a ModelInstance on this object or below it, which builds
    // them only when it wakes: used when `head` or `spine` is null, found at the first solve.
    std::string headBone;
    std::string spineBone;
    Vec3 target{0, 0, 0};            // world point to look at, set by game code
    Ref<Transform> targetTransform;  // when set, its position is the target
    float weight = 0;                // 0..1 now; eases towards 1 while enabled, towards 0 while not
    float easeTime = 0.2f;           // s from 0 to full weight
    float clampWeight = 70;          // degrees: the largest turn away from where the pose points the head
    float spineShare = 0.4f;         // 0..1 of the turn taken by the spine

    // The point aimed at now.
    Vec3 aimPoint() const;
    // Eases the weight over `dt` seconds and turns the joints. Called once per frame after the pose.
    void solve(float dt);

    void OnDisable() override;
    void LateUpdate() override;

    static void bind(TypeBinder<AimIK>& b);

private:
    struct Joint {
        bool written = false;
        Quat base{1, 0, 0, 0};    // local rotation before the turn
        Quat turned{1, 0, 0, 0};  // local rotation the turn left
    };
    bool drivenByPose() const;
    void findBones();
    bool bonesSought_ = false;
    void restore();
    Joint spineJoint_, headJoint_;
};

}  // namespace sc::anim
