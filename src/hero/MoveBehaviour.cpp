/*
 * Each physics step turns the camera-relative stick input into a heading and an animator speed,
 * then advances the jump. `jump` holds the request from JumpButton until landing, while the
 * animator bool behind `jumpBool` marks a jump that has actually started. The collision callbacks
 * share `isColliding` and the collider's friction with the jump code. The body and the animator
 * are reached through the behaviour manager, and without it a step does nothing.
 */
#include "hero/MoveBehaviour.h"

#include "hero/BasicBehaviour.h"
#include "platform/anim/Animator.h"
#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace {

// The mouse wheel as a speed selector: its axis moves by this much per notch.
constexpr float kScrollAxisPerNotch = 0.1f;

// The physics step, seconds of game time: what a physics step's own time step is.
float fixedDeltaTime() { return float(sc::Clock::kFixedStep); }

}  // namespace

// The hashes are taken once, so that the steps address the animator's bools by number.
// `speedSeeker` is set to `runSpeed` here, so a value given to it before Start does not last.
void MoveBehaviour::Start() {
    jumpBool = sc::anim::Animator::stringToHash("Jump");
    groundedBool = sc::anim::Animator::stringToHash("Grounded");
    if (BasicBehaviour* manager = behaviourManager.get()) {
        if (sc::anim::Animator* anim = manager->GetAnim()) anim->setBool(groundedBool, true);
        manager->SubscribeBehaviour(this);
        manager->RegisterDefaultBehaviour(behaviourCode);
    }
    speedSeeker = runSpeed;
}

// Movement goes first because JumpManagement reads back the animator speed that MovementManagement
// has just updated.
void MoveBehaviour::LocalFixedUpdate() {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager) return;
    MovementManagement(manager->GetH(), manager->GetV());
    JumpManagement();
}

void MoveBehaviour::MovementManagement(float horizontal, float vertical) {
    BasicBehaviour* manager = behaviourManager.get();
    sc::anim::Animator* anim = manager ? manager->GetAnim() : nullptr;
    sc::physics::Rigidbody* body = manager ? manager->GetRigidBody() : nullptr;
    if (!anim || !body) return;

    // Rising without a jump, for example off the top of a ramp, is cancelled so that the hero is
    // not launched; during a jump the upward speed must stay.
    if (manager->IsGrounded()) body->setUseGravity(true);
    else if (!anim->getBool(jumpBool) && body->velocity().y > 0) RemoveVerticalVelocity();

    Rotating(horizontal, vertical);

    // The cap keeps diagonals from being faster: a stick at (1, 1) has length 1.41 and counts as
    // 1. At half deflection with `speedSeeker` 0.6 the speed is 0.3.
    speed = std::min(glm::length(sc::Vec2(horizontal, vertical)), 1.0f);
    speedSeeker += world().input().scroll() * kScrollAxisPerNotch;
    // std::clamp requires `walkSpeed` to be no greater than `runSpeed`.
    speedSeeker = std::clamp(speedSeeker, walkSpeed, runSpeed);
    speed *= speedSeeker;
    // Sprinting replaces the product altogether, so neither the selector nor the stick's
    // deflection scales it.
    if (manager->IsSprinting()) speed = sprintSpeed;
    anim->setFloat(speedFloat, speed, speedDampTime, fixedDeltaTime());
}

void MoveBehaviour::RemoveVerticalVelocity() {
    BasicBehaviour* manager = behaviourManager.get();
    sc::physics::Rigidbody* body = manager ? manager->GetRigidBody() : nullptr;
    if (!body) return;
    sc::Vec3 velocity = body->velocity();
    velocity.y = 0;
    body->setVelocity(velocity);
}

// Works on the ground plane only. The result is not normalised: its length follows the stick's
// deflection, and is zero for a centred stick or a missing camera.
sc::Vec3 MoveBehaviour::Rotating(float horizontal, float vertical) {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager || !manager->playerCamera) return sc::Vec3(0);
    sc::Vec3 forward = manager->playerCamera->transformDirection(sc::math::kForward);
    forward.y = 0;
    // A camera looking straight down leaves nothing after flattening, and normalising a zero
    // vector would give NaN.
    if (glm::length2(forward) > 0) forward = glm::normalize(forward);
    // A quarter turn about the vertical axis: forward (0, 0, 1) gives right (1, 0, 0).
    const sc::Vec3 right(forward.z, 0, -forward.x);
    const sc::Vec3 targetDirection = forward * vertical + right * horizontal;

    turnTowards(targetDirection);
    // Short of a full deflection the hero also keeps turning to face the last direction.
    if (!(std::abs(horizontal) > 0.9f || std::abs(vertical) > 0.9f)) manager->Repositioning();
    return targetDirection;
}

// Only records the request; the physics step carries it out. A press is dropped while an earlier
// one is pending or in progress, or while another behaviour is current or overriding. A request
// made in the air waits for the ground.
void MoveBehaviour::JumpButton() {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager) return;
    if (!jump && manager->IsCurrentBehaviour(behaviourCode) && !manager->IsOverriding()) jump = true;
}

void MoveBehaviour::JumpManagement() {
    BasicBehaviour* manager = behaviourManager.get();
    sc::anim::Animator* anim = manager ? manager->GetAnim() : nullptr;
    sc::physics::Rigidbody* body = manager ? manager->GetRigidBody() : nullptr;
    if (!anim || !body) return;
    const sc::physics::PhysicsWorld* physics = world().physics();
    const sc::Vec3 gravity = physics ? physics->gravity() : sc::Vec3(0, -9.81f, 0);

    if (jump && !anim->getBool(jumpBool) && manager->IsGrounded()) {
        // A jump starts.
        manager->LockTempBehaviour(behaviourCode);
        anim->setBool(jumpBool, true);
        // Only a hero already moving gets the upward launch; from a standstill just the animator's
        // jump bool and the lock are set.
        if (anim->getFloat(speedFloat) > 0.1f) {
            setFriction(kSlideFriction);
            RemoveVerticalVelocity();
            // Take-off speed for the wanted height, v = sqrt(2gh): with 1.5 m and 9.81 m/s² it is
            // about 5.4 m/s. Clearing the vertical velocity first keeps an earlier rise or fall
            // from altering it, and VelocityChange makes it independent of mass.
            const float velocity = std::sqrt(2.0f * jumpHeight * std::abs(gravity.y));
            body->addForce(sc::math::kUp * velocity, sc::physics::ForceMode::VelocityChange);
        }
    } else if (anim->getBool(jumpBool)) {
        // A jump in progress: pushed on while airborne, ended on landing.
        if (!manager->IsGrounded() && !isColliding && manager->GetTempLockStatus()) {
            // Repeated in each airborne step, and scaled by `sprintSpeed` even when the hero was
            // not sprinting: by default 10 * 9.81 * 2, about 196 m/s². Touching a collider
            // suspends it.
            body->addForce(transform().forward() * (jumpIntertialForce * glm::length(gravity) * sprintSpeed),
                           sc::physics::ForceMode::Acceleration);
        }
        // The downward speed is required because the ground test can still succeed just after
        // take-off, which would end the jump at once.
        if (body->velocity().y < 0 && manager->IsGrounded()) {
            anim->setBool(groundedBool, true);
            setFriction(kGroundFriction);
            jump = false;
            anim->setBool(jumpBool, false);
            manager->UnlockTempBehaviour(behaviourCode);
        }
    }
}

void MoveBehaviour::OnCollisionStay(const sc::physics::Collision& collision) {
    isColliding = true;
    BasicBehaviour* manager = behaviourManager.get();
    // Against a wall (a contact that is not underfoot) the hero slides instead of sticking.
    if (manager && manager->IsCurrentBehaviour(GetBehaviourCode()) && !collision.contacts.empty() &&
        collision.contacts[0].normal.y <= 0.1f)
        setFriction(kSlideFriction);
}

// Applies to whichever collider was left; if another is still touched, its next OnCollisionStay
// sets the flag again.
void MoveBehaviour::OnCollisionExit(const sc::physics::Collision&) {
    isColliding = false;
    setFriction(kGroundFriction);
}

// Edits a copy of the material, so its other properties are kept, and hands it back only when a
// friction value differs, since contacts call this repeatedly.
void MoveBehaviour::setFriction(float friction) {
    sc::physics::CapsuleCollider* collider = getComponent<sc::physics::CapsuleCollider>();
    if (!collider) return;
    sc::physics::PhysicMaterial material = collider->material;
    if (material.dynamicFriction == friction && material.staticFriction == friction) return;
    material.dynamicFriction = friction;
    material.staticFriction = friction;
    collider->setMaterial(material);
}

void MoveBehaviour::bind(sc::TypeBinder<MoveBehaviour>& b) {
    bindGeneric(b);
    b.field("walkSpeed", &MoveBehaviour::walkSpeed)
        .field("runSpeed", &MoveBehaviour::runSpeed)
        .field("sprintSpeed", &MoveBehaviour::sprintSpeed)
        .field("speedDampTime", &MoveBehaviour::speedDampTime)
        .field("jumpButton", &MoveBehaviour::jumpButton)
        .field("jumpHeight", &MoveBehaviour::jumpHeight)
        .field("jumpIntertialForce", &MoveBehaviour::jumpIntertialForce)
        .field("speed", &MoveBehaviour::speed)
        .field("speedSeeker", &MoveBehaviour::speedSeeker)
        .field("jumpBool", &MoveBehaviour::jumpBool)
        .field("groundedBool", &MoveBehaviour::groundedBool)
        .field("jump", &MoveBehaviour::jump)
        .field("isColliding", &MoveBehaviour::isColliding)
        .op("JumpButton", &MoveBehaviour::JumpButton)
        .op("RemoveVerticalVelocity", &MoveBehaviour::RemoveVerticalVelocity);
}
