#pragma once
// Walking, running, sprinting and jumping: the hero's default behaviour. In its physics step it
// turns the hero towards the joystick's direction seen from the camera, sends the speed to the
// animator (whose locomotion carries the hero; see HeroRootMotion) and runs the jump.

#include "hero/GenericBehaviour.h"
#include "platform/core/Math.h"

#include <string>

namespace sc::physics {
struct Collision;
}

class MoveBehaviour : public GenericBehaviour {
public:
    float walkSpeed = 0.15f;          // lower bound of the speed selector
    float runSpeed = 1.0f;            // upper bound of the speed selector, and its start value
    float sprintSpeed = 2.0f;         // animator speed while sprinting; also scales the jump's push
    float speedDampTime = 0.1f;       // damping time of "Speed", seconds
    std::string jumpButton = "Jump";  // the named input; not read (a button calls JumpButton)
    float jumpHeight = 1.5f;          // metres
    float jumpIntertialForce = 10;    // forward push while airborne after a jump
    float speed = 0;                  // the speed sent to the animator in the last physics step
    float speedSeeker = 1.0f;         // the selected speed, kept in [walkSpeed, runSpeed]
    int jumpBool = 0;                 // hash of the animator bool "Jump"
    int groundedBool = 0;             // hash of "Grounded"
    bool jump = false;                // a jump has been requested or is in progress
    bool isColliding = false;         // the hero touches some collider

    // Friction of the hero's collider material on the ground, and while jumping or against a wall.
    static constexpr float kGroundFriction = 0.6f;
    static constexpr float kSlideFriction = 0.0f;

    void Start() override;
    void LocalFixedUpdate() override;
    void OnCollisionStay(const sc::physics::Collision& collision) override;
    void OnCollisionExit(const sc::physics::Collision& collision) override;

    // Bound to the jump button.
    void JumpButton();

    void MovementManagement(float horizontal, float vertical);
    // Turns the hero towards the direction the joystick points, seen from the camera; returns it.
    sc::Vec3 Rotating(float horizontal, float vertical);
    void JumpManagement();
    void RemoveVerticalVelocity();

    static void bind(sc::TypeBinder<MoveBehaviour>& b);

private:
    void setFriction(float friction);
};
