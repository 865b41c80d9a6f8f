/*
 * Takes the hero in and out of aiming and steers the body, camera and head meanwhile. Starting
 * enables the aim IK, sets `aim` and the animator flags, and registers this behaviour as an
 * override with the BasicBehaviour manager; stopping clears these and revokes the override. AimOn
 * and AimOff do this at once, ShootDown and ShootUp through routines with waits. While `aim` is
 * set, LocalFixedUpdate renews the camera offsets and LateUpdate the IK target; the turning in
 * LocalLateUpdate does not test `aim` itself.
 */
#include "hero/AimBehaviourBasic.h"

#include "hero/BasicBehaviour.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "hero/Weapons.h"
#include "platform/anim/AimIK.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <cmath>

void AimBehaviourBasic::Start() { aimBool = sc::anim::Animator::stringToHash("Aim"); }

sc::anim::AimIK* AimBehaviourBasic::aimIK() const { return getComponent<sc::anim::AimIK>(); }

// Does nothing when the manager, its animator or the parameter is missing, so graphs without the
// parameter still work.
void AimBehaviourBasic::showAiming(bool on) const {
    const BasicBehaviour* manager = behaviourManager.get();
    sc::anim::Animator* anim = manager ? manager->GetAnim() : nullptr;
    if (anim && anim->hasParameter(kAimingBool)) anim->setBool(kAimingBool, on);
}

void AimBehaviourBasic::startAiming() {
    if (sc::anim::AimIK* ik = aimIK()) ik->setEnabled(true);
    aim = true;
    showAiming(true);
    // Over the right shoulder, whatever side the scene set.
    aimCamOffset.x = std::abs(aimCamOffset.x);
    // The fields themselves are overwritten, so a left-side offset from the scene does not come
    // back when aiming ends.
    aimPivotOffset.x = std::abs(aimPivotOffset.x);
}

sc::Routine AimBehaviourBasic::ToggleAimOn() {
    co_await sc::WaitForSeconds(0.05);
    BasicBehaviour* manager = behaviourManager.get();
    // Nothing has been changed up to here, so a locked or already overriding hero is left as it
    // was.
    if (!manager || manager->GetTempLockStatus(behaviourCode) || manager->IsOverriding(this)) co_return;
    startAiming();
    co_await sc::WaitForSeconds(0.1);
    // Fetched again after the wait, since the manager may have gone in the meantime.
    manager = behaviourManager.get();
    if (!manager) co_return;
    if (sc::anim::Animator* anim = manager->GetAnim()) {
        // The overridden behaviour's physics step stops running, so the speed is zeroed here
        // instead of keeping its last walking value.
        anim->setFloat(speedFloat, 0);
        anim->setBool("Aim", true);
    }
    manager->OverrideWithBehaviour(this);
}

void AimBehaviourBasic::stopAiming() {
    aim = false;
    showAiming(false);
    if (sc::anim::AimIK* ik = aimIK()) ik->setEnabled(false);
}

sc::Routine AimBehaviourBasic::ToggleAimOff() {
    // `aim` has to be cleared before the camera reset below; while it is set, LocalFixedUpdate
    // would put the aiming offsets back.
    stopAiming();
    BasicBehaviour* manager = behaviourManager.get();
    if (sc::anim::Animator* anim = manager ? manager->GetAnim() : nullptr) anim->setBool("Aim", false);
    co_await sc::WaitForSeconds(0.3);
    manager = behaviourManager.get();
    if (ThirdPersonOrbitCamBasic* cam = manager ? manager->GetCamScript() : nullptr) {
        cam->ResetTargetOffsets();
        cam->ResetMaxVerticalAngle();
    }
    // The override is held until after the camera reset, so the overridden behaviour resumes only
    // once the normal offsets are back.
    co_await sc::WaitForSeconds(0.05);
    manager = behaviourManager.get();
    if (manager) manager->RevokeOverridingBehaviour(this);
}

// Does not ask whether an aim is in progress, so releasing after a refused press also clears the
// "Aim" flag that AimOn left set.
void AimBehaviourBasic::AimOff() {
    BasicBehaviour* manager = behaviourManager.get();
    sc::anim::Animator* anim = manager ? manager->GetAnim() : nullptr;
    if (anim) anim->setBool("Aim", false);
    stopAiming();
    if (anim) anim->setBool("Aim", false);
    if (ThirdPersonOrbitCamBasic* cam = manager ? manager->GetCamScript() : nullptr) {
        cam->ResetTargetOffsets();
        cam->ResetMaxVerticalAngle();
    }
    if (manager) manager->RevokeOverridingBehaviour(this);
}

// Scenes without a weapon controller have no hammer to hold: there aiming works as with the rifle.
bool AimBehaviourBasic::hammerSelected() {
    const Weapons* weapons = Weapons::Instance.get();
    return weapons && weapons->SelectedWeapon == Weapons::Weapon::Hammer;
}

void AimBehaviourBasic::ShootDown() {
    if (!hammerSelected()) startRoutine(ToggleAimOn());
}

void AimBehaviourBasic::ShootUp() {
    if (!hammerSelected()) startRoutine(ToggleAimOff());
}

void AimBehaviourBasic::AimOn() {
    BasicBehaviour* manager = behaviourManager.get();
    // "Aim" is set first, even when aiming then does not start (the flag stays set).
    if (!hammerSelected())
        if (sc::anim::Animator* anim = manager ? manager->GetAnim() : nullptr) anim->setBool("Aim", true);
    // The hammer skips only the early flag above; what stops the start here is a missing manager,
    // a lock or an override already in place.
    if (!manager || manager->GetTempLockStatus(behaviourCode) || manager->IsOverriding(this)) return;
    startAiming();
    if (sc::anim::Animator* anim = manager->GetAnim()) {
        anim->setFloat(speedFloat, 0);
        anim->setBool("Aim", true);
    }
    manager->OverrideWithBehaviour(this);
}

void AimBehaviourBasic::LocalFixedUpdate() {
    BasicBehaviour* manager = behaviourManager.get();
    if (!aim || !manager) return;
    if (ThirdPersonOrbitCamBasic* cam = manager->GetCamScript()) cam->SetTargetOffsets(aimPivotOffset, aimCamOffset);
}

void AimBehaviourBasic::LocalLateUpdate() { Rotating(); }

void AimBehaviourBasic::Rotating() {
    BasicBehaviour* manager = behaviourManager.get();
    ThirdPersonOrbitCamBasic* cam = manager ? manager->GetCamScript() : nullptr;
    if (!cam || !manager->playerCamera) return;
    sc::Vec3 forward = manager->playerCamera->transformDirection(sc::math::kForward);
    // Flattened so that the stored direction carries no tilt. A camera looking straight up or down
    // leaves a zero vector, which must not be normalised.
    forward.y = 0;
    if (glm::length2(forward) > 0) forward = glm::normalize(forward);

    // Turn with the camera's heading, faster the further off it the hero faces.
    const sc::Quat current = transform().rotation();
    const sc::Quat targetRotation = sc::math::euler({0, cam->GetH(), 0});
    // The angle of the rotation between the two facings can come out above 180 degrees; the min
    // below then takes the short way round, so 350 counts as 10.
    const float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(current) * targetRotation)));
    // With the default smoothing of 0.15, being 90 degrees off gives 13.5, which over a 0.02 s
    // frame turns the hero 0.27 of the way; 10 degrees off gives 0.03.
    const float minSpeed = std::min(angle, 360.0f - angle) * aimTurnSmoothing;
    manager->SetLastDirection(forward);
    transform().setRotation(sc::math::slerp(current, targetRotation, minSpeed * deltaTime()));
}

void AimBehaviourBasic::LateUpdate() {
    if (!aim) return;
    BasicBehaviour* manager = behaviourManager.get();
    sc::anim::AimIK* ik = aimIK();
    if (!ik || !manager || !manager->playerCamera) return;
    const sc::Transform& view = *manager->playerCamera;
    // The point lies on the camera's axis, not the hero's, so head and spine turn towards what is
    // at the centre of the view.
    ik->target = view.position() + view.forward() * kLookDistance;
}

// `aim` is bound as a plain field: writing it by name skips startAiming and stopAiming, so the IK,
// the animator flags and the override do not follow.
void AimBehaviourBasic::bind(sc::TypeBinder<AimBehaviourBasic>& b) {
    bindGeneric(b);
    b.field("aimButton", &AimBehaviourBasic::aimButton)
        .field("shoulderButton", &AimBehaviourBasic::shoulderButton)
        .field("crosshair", &AimBehaviourBasic::crosshair)
        .field("aimTurnSmoothing", &AimBehaviourBasic::aimTurnSmoothing)
        .field("aimPivotOffset", &AimBehaviourBasic::aimPivotOffset)
        .field("aimCamOffset", &AimBehaviourBasic::aimCamOffset)
        .field("aimBool", &AimBehaviourBasic::aimBool)
        .field("aim", &AimBehaviourBasic::aim)
        .op("ToggleAimOn", &AimBehaviourBasic::ToggleAimOn)
        .op("ToggleAimOff", &AimBehaviourBasic::ToggleAimOff)
        .op("AimOn", &AimBehaviourBasic::AimOn)
        .op("AimOff", &AimBehaviourBasic::AimOff)
        .op("ShootDown", &AimBehaviourBasic::ShootDown)
        .op("ShootUp", &AimBehaviourBasic::ShootUp);
}
