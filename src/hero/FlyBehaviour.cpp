/*
 * Pushes the hero through the air along the camera's view and switches between flight and walking.
 * FlyNow flips `fly` and registers or unregisters with the BasicBehaviour manager, which runs
 * LocalFixedUpdate while this behaviour is in charge; that step passes the manager's input through
 * FlyManagement to Rotating, which yields the direction of the push. Update drops `fly` once the
 * manager has moved on and mirrors it to the animator, whose "Fly" bool HeroRootMotion reads to
 * zero the velocity each physics step.
 */
#include "hero/FlyBehaviour.h"

#include "flow/SceneIndex.h"
#include "hero/BasicBehaviour.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "missions/GamePlay_Manager.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>

void FlyBehaviour::Start() {
    flyBool = sc::anim::Animator::stringToHash("Fly");
    col = getComponent<sc::physics::CapsuleCollider>();
    if (BasicBehaviour* manager = behaviourManager.get()) manager->SubscribeBehaviour(this);
}

void FlyBehaviour::Update() {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager) return;
    // Only clears the flag, never sets it: once another behaviour is current, the hero no longer
    // counts as flying.
    fly = fly && manager->IsCurrentBehaviour(behaviourCode);
    if (sc::anim::Animator* anim = manager->GetAnim()) anim->setBool(flyBool, fly);
}

void FlyBehaviour::FlyNow() {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager) return;
    // Not while aiming, nor while another behaviour than the default (walking) holds the lock:
    // a jump's lock belongs to walking, so a flight can start in mid-jump.
    if (manager->IsOverriding() || manager->GetTempLockStatus(manager->GetDefaultBehaviour())) return;

    fly = !fly;
    // Flight in training leaves the gameplay's fly controls alone.
    if (world().activeSceneIndex() != SceneIndex::Training)
        if (GamePlay_Manager* game = GamePlay_Manager::Instance.get(); game && game->FlyControls)
            game->FlyControls->setActive(!fly);
    // Releases a lock that walking may still hold from a jump, which the test above lets through.
    manager->UnlockTempBehaviour(manager->GetDefaultBehaviour());
    if (sc::physics::Rigidbody* body = manager->GetRigidBody()) body->setUseGravity(!fly);
    if (fly) {
        manager->RegisterBehaviour(behaviourCode);
    } else {
        setCapsuleDirection(kUpright);
        // The flight's pitch limit ends with it: on foot the camera's own limit holds again.
        if (ThirdPersonOrbitCamBasic* cam = manager->GetCamScript()) {
            cam->ResetTargetOffsets();
            cam->ResetMaxVerticalAngle();
        }
        manager->UnregisterBehaviour(behaviourCode);
    }
}

void FlyBehaviour::OnOverride() { setCapsuleDirection(kUpright); }

void FlyBehaviour::LocalFixedUpdate() {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager) return;
    if (ThirdPersonOrbitCamBasic* cam = manager->GetCamScript()) {
        cam->SetMaxVerticalAngle(flyMaxVerticalAngle);
        cam->SetYCamOffset(flyCameraLift);
    }
    FlyManagement(manager->GetH(), manager->GetV());
}

void FlyBehaviour::FlyManagement(float horizontal, float vertical) {
    BasicBehaviour* manager = behaviourManager.get();
    const sc::Vec3 direction = Rotating(horizontal, vertical);
    // With the default fields, full forward input gives 4 × 100 = 400 m/s², or 800 while
    // sprinting. Speed does not build up from step to step where HeroRootMotion starts each flying
    // step from zero velocity.
    if (sc::physics::Rigidbody* body = manager ? manager->GetRigidBody() : nullptr)
        body->addForce(direction * (flySpeed * 100 * (manager->IsSprinting() ? sprintFactor : 1)),
                       sc::physics::ForceMode::Acceleration);
}

sc::Vec3 FlyBehaviour::Rotating(float horizontal, float vertical) {
    BasicBehaviour* manager = behaviourManager.get();
    if (!manager || !manager->playerCamera) return sc::Vec3(0);
    // The camera's full forward: its pitch is kept, so the flight climbs and dives with it.
    const sc::Vec3 forward = manager->playerCamera->transformDirection(sc::math::kForward);
    // Level and at right angles to the view, but not of unit length: it shrinks with pitch, so at
    // 60° up a full sideways input counts for cos 60° = 0.5.
    const sc::Vec3 right(forward.z, 0, -forward.x);
    const sc::Vec3 targetDirection = forward * vertical + right * horizontal;

    turnTowards(targetDirection);
    // Below this threshold on both axes he counts as hovering, though the small direction is still
    // returned and still pushes him.
    if (std::abs(horizontal) > 0.2f || std::abs(vertical) > 0.2f) {
        setCapsuleDirection(kLying);
    } else {
        manager->Repositioning();
        setCapsuleDirection(kUpright);
    }
    return targetDirection;
}

// Runs on every flying step, so an unchanged direction returns before shapeChanged. `col` is
// filled in Start; while it is empty the capsule is looked up on the object.
void FlyBehaviour::setCapsuleDirection(int direction) {
    sc::physics::CapsuleCollider* capsule = col.get();
    if (!capsule) capsule = getComponent<sc::physics::CapsuleCollider>();
    if (!capsule || capsule->direction == direction) return;
    capsule->direction = direction;
    capsule->shapeChanged();
}

void FlyBehaviour::bind(sc::TypeBinder<FlyBehaviour>& b) {
    bindGeneric(b);
    b.field("flyButton", &FlyBehaviour::flyButton)
        .field("flySpeed", &FlyBehaviour::flySpeed)
        .field("sprintFactor", &FlyBehaviour::sprintFactor)
        .field("flyMaxVerticalAngle", &FlyBehaviour::flyMaxVerticalAngle)
        .field("flyCameraLift", &FlyBehaviour::flyCameraLift)
        .field("flyBool", &FlyBehaviour::flyBool)
        .field("fly", &FlyBehaviour::fly)
        .field("col", &FlyBehaviour::col)
        .op("FlyNow", &FlyBehaviour::FlyNow);
}
