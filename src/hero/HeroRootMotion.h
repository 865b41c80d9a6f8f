#pragma once
// What the locomotion clips' root motion does for the hero: the animator moves him, the
// behaviours only steer. The hero's clips (ClipPose) give the travel; a figure posed by
// HumanoidPose has none, and this component stands in for it. Either way it drives the rigid body
// from the animator as the engine would:
//   - on foot (the animator's "Fly" off), every physics step sets the body's horizontal velocity
//     to the hero's forward direction times the ground speed of the animator's "Speed", and keeps
//     its vertical velocity (gravity, the jump's push);
//   - a jump from standing (the animator's "Jump" just set while the body stands on the ground:
//     MoveBehaviour gave no push, as the clip's own rise lifts the hero) leaves the ground at the
//     step after the jump starts with the upward speed that rises to MoveBehaviour's
//     `jumpHeight` under gravity, √(2 × jumpHeight × |gravity|) (with clips, to the rise of the
//     jump clip instead, when the ClipPose lists it among its rising clips); physics carries the
//     arc and the landing from there. A running jump has had its push and gets nothing more;
//   - standing on the ground (the manager's ground test) and not rising (slower than 0.05 m/s:
//     the solver leaves a resting body a tiny speed either way), the body is held onto it with at
//     least one step's worth of gravity downwards, which the ground's contact takes back. A body
//     at rest thus reads as pressed down, never as still or rising: a jump ends at the first step
//     back on the ground, as it does when the engine's solver leaves its small downward rest.
//   - in flight ("Fly" on) the flight poses carry no motion of their own, so every step starts the
//     body from rest and only that step's pushes (FlyBehaviour's acceleration) move it.
// Forces added in a step (the jump's push forward, the flight's acceleration) act on top of it.
// With a ClipPose on the same object playing a clip, the horizontal velocity on the ground is the
// clips' root motion instead of the "Speed" stand-in; in a jump (the animator's "Jump" on) or off
// the ground it is the clips' velocity at the last step on the ground, as the jump and fall
// clips travel nowhere. The rest is as above.
// Sits on the hero's root object beside the Animator and the Rigidbody, listed BEFORE the
// locomotion behaviours so that their physics step reads the velocity it leaves.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
namespace anim {
class Animator;
class ClipPose;
}  // namespace anim
namespace physics {
class Rigidbody;
}
}  // namespace sc

class BasicBehaviour;
class MoveBehaviour;

class HeroRootMotion : public sc::Component {
public:
    // Ground speed in m/s at "Speed" 1 (running) and 2 (sprinting); linear from 0 in between.
    float runMetresPerSecond = 4.0f;
    float sprintMetresPerSecond = 7.0f;
    // With clips, the clip whose rise (ClipPose::riseClips) lifts a standing jump.
    std::string jumpClip = "Jump";

    void Awake() override;
    void FixedUpdate() override;

    // The ground speed, m/s, for an animator "Speed" value.
    float groundSpeed(float animatorSpeed) const;
    // The upward speed, m/s, at which a standing jump leaves the ground.
    float standingJumpSpeed() const;

    static void bind(sc::TypeBinder<HeroRootMotion>& b);

private:
    sc::Ref<sc::anim::Animator> anim_;
    sc::Ref<sc::physics::Rigidbody> body_;
    sc::Ref<BasicBehaviour> manager_;
    sc::Ref<MoveBehaviour> move_;
    sc::Ref<sc::anim::ClipPose> clips_;  // when the hero's model plays clips
    int speedFloat_ = 0, flyBool_ = 0, jumpBool_ = 0;
    bool wasJumping_ = false;  // the animator's "Jump" at the last physics step
    sc::Vec3 takeOff_{0, 0, 0};  // m/s, the clips' horizontal velocity at the last step on the ground
};
