/*
 * Turns joystick and pad input into a heading and a pitch, then places the camera around the hero
 * from two offsets. The pivot offset turns with the heading only, the camera offset with heading
 * and pitch. Callers change target values; Update tests the wanted position for obstacles and
 * eases the smoothed copies towards the result. ResetCameraTarget has to run first, as it sets the
 * transform that Update moves and brings targets and smoothed values into step.
 */
#include "hero/ThirdPersonOrbitCamBasic.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/UserSettings.h"
#include "platform/render/Components.h"
#include "platform/ui/OnScreenControls.h"

#include <algorithm>

namespace {

// Whether a cast hit belongs to `who`: the collider's own object, or the body it moves with (a
// hit on a child collider of the hero's body is a hit on the hero).
bool hits(const sc::physics::RaycastHit& hit, const sc::Transform* who) {
    // A missing player or a hit without a collider counts as no match.
    if (!who || !hit.collider) return false;
    if (hit.transform() == who) return true;
    // Colliders without a rigidbody, such as plain scenery, end here as not belonging to `who`.
    const sc::physics::Rigidbody* body = hit.collider->attachedRigidbody();
    return body && &body->transform() == who;
}

}  // namespace

void ThirdPersonOrbitCamBasic::Awake() { ResetCameraTarget(); }

// Puts offsets, field of view and upper pitch limit back to their defaults without easing, so the
// camera doesn't glide across the scene after the hero has been moved. The pitch angleV is kept.
void ThirdPersonOrbitCamBasic::ResetCameraTarget() {
    cam = &transform();
    const sc::Vec3 hero = player ? player->position() : sc::Vec3(0);
    // A provisional place on the world axes, with the world origin standing in for a missing
    // player; the next Update with a player turns the offsets by the angles.
    cam->setPosition(hero + pivotOffset + camOffset);
    cam->setRotation(sc::math::identity());
    smoothPivotOffset = pivotOffset;
    smoothCamOffset = camOffset;
    // Takes whatever field of view the camera has now as the default, and must come before
    // ResetFOV copies it into the target. VehicleDriver therefore stops the chase camera, which
    // restores the view, before calling this.
    if (const sc::render::Camera* c = camera()) defaultFOV = c->fieldOfView;
    angleH = player ? player->eulerAngles().y : 0.0f;
    ResetTargetOffsets();
    ResetFOV();
    ResetMaxVerticalAngle();
    if (camOffset.y > 0)
        world().log().warning(
            "Vertical Cam Offset (Y) will be ignored during collisions!\n"
            "It is recommended to set all vertical offset in Pivot Offset.");
    if (!player) world().log().error("orbit camera " + gameObject().path() + ": no player to follow");
}

// Changes only the targets; Update does the easing. The flag lets Update drop back to the default
// pivot when this view is obstructed, which SetXCamOffset and SetYCamOffset alone don't enable.
void ThirdPersonOrbitCamBasic::SetTargetOffsets(const sc::Vec3& newPivotOffset, const sc::Vec3& newCamOffset) {
    targetPivotOffset = newPivotOffset;
    targetCamOffset = newCamOffset;
    isCustomOffset = true;
}

// Also undoes single-axis changes made through SetXCamOffset or SetYCamOffset, since the whole
// camera offset is overwritten.
void ThirdPersonOrbitCamBasic::ResetTargetOffsets() {
    targetPivotOffset = pivotOffset;
    targetCamOffset = camOffset;
    isCustomOffset = false;
}

sc::render::Camera* ThirdPersonOrbitCamBasic::camera() const { return getComponent<sc::render::Camera>(); }

float ThirdPersonOrbitCamBasic::sensitivity() const {
    const sc::UserSettings* settings = world().settings();
    return settings ? settings->cameraSensitivity() : 1.0f;
}

bool ThirdPersonOrbitCamBasic::invertLook() const {
    const sc::UserSettings* settings = world().settings();
    return settings && settings->invertLook();
}

// Angles come first, because the obstacle test and the final position both use the rotations made
// from them.
void ThirdPersonOrbitCamBasic::Update() {
    if (!player || !cam) return;
    const float dt = deltaTime();
    const float k = 60.0f * dt;  // 1 in a frame of 1/60 s

    // The joystick swings the camera too, so the hero running sideways circles it.
    if (joystick) angleH += std::clamp(joystick->horizontal(), -1.0f, 1.0f) * k * horizontalAimingSpeed;
    // The player's sensitivity scales the touch pads' drag; inverted look flips its vertical.
    const float look = sensitivity(), up = invertLook() ? -1.0f : 1.0f;
    // Each pad is clamped separately and then added, so two pads dragged together can turn the
    // camera twice as fast as one. At full drag, speed 6 and sensitivity 1, one pad gives 6
    // degrees in a 1/60 s frame, or 360 degrees per second.
    for (const sc::ui::TouchPad* pad : {TouchPad.get(), TouchPadForMovement.get()}) {
        if (!pad) continue;
        angleH += std::clamp(pad->touchPadInput.x, -1.0f, 1.0f) * k * horizontalAimingSpeed * look;
        angleV += std::clamp(pad->touchPadInput.y, -1.0f, 1.0f) * k * verticalAimingSpeed * look * up;
    }
    // Uses the limit in effect, so lowering it through SetMaxVerticalAngle cuts a steeper pitch at
    // once, without easing.
    angleV = std::clamp(angleV, minVerticalAngle, targetMaxVerticalAngle);

    // The heading-only rotation keeps the pivot offset level: looking up or down doesn't swing a
    // shoulder pivot. The pitch is negated because a positive X rotation looks down, while a
    // positive angleV looks up.
    const sc::Quat camYRotation = sc::math::euler({0, angleH, 0});
    const sc::Quat aimRotation = sc::math::euler({-angleV, angleH, 0});
    cam->setRotation(aimRotation);

    // Covers a share dt of the remaining gap: from 60 towards 90 degrees, a 1/60 s frame adds 0.5.
    if (sc::render::Camera* c = camera()) c->fieldOfView = sc::math::lerp(c->fieldOfView, targetFOV, dt);

    // Pull the camera in, 0.2 m at a time, until it sees the pivot.
    const sc::Vec3 hero = player->position();
    // The test uses the target pivot, not the smoothed one, so it judges the place the camera is
    // heading for.
    const sc::Vec3 baseTempPosition = hero + camYRotation * targetPivotOffset;
    sc::Vec3 noCollisionOffset = targetCamOffset;
    // An offset of 3 m is tried at 3.0, 2.8, 2.6 and so on, about 15 positions at worst, each
    // costing up to two sphere casts. The length condition also keeps normalize away from a zero
    // vector.
    while (glm::length(noCollisionOffset) >= kPullInStep) {
        if (DoubleViewingPosCheck(baseTempPosition + aimRotation * noCollisionOffset)) break;
        noCollisionOffset -= glm::normalize(noCollisionOffset) * kPullInStep;
    }
    // Nothing was clear down to the last step, so the camera goes right to the pivot.
    if (glm::length(noCollisionOffset) < kPullInStep) noCollisionOffset = sc::Vec3(0);

    // A shoulder view that had to be pulled in gives way to the default pivot, right at it.
    const bool customOffsetCollision =
        isCustomOffset && glm::length2(noCollisionOffset) < glm::length2(targetCamOffset);
    // At smooth 10 a 1/60 s frame covers about 0.17 of the gap. The clamp stops a frame longer
    // than 0.1 s from overshooting the target.
    const float t = std::clamp(smooth * dt, 0.0f, 1.0f);
    smoothPivotOffset = sc::math::lerp(smoothPivotOffset, customOffsetCollision ? pivotOffset : targetPivotOffset, t);
    smoothCamOffset = sc::math::lerp(smoothCamOffset, customOffsetCollision ? sc::Vec3(0) : noCollisionOffset, t);

    // The smoothed offsets place the camera, so a pull-in found above is spread over several
    // frames.
    cam->setPosition(hero + camYRotation * smoothPivotOffset + aimRotation * smoothCamOffset);
}

// Casts from the candidate position towards the default pivot, whatever pivot is currently
// targeted. Without physics or a player there is nothing to test and the view counts as clear.
bool ThirdPersonOrbitCamBasic::ViewingPosCheck(const sc::Vec3& checkPos) const {
    const sc::physics::PhysicsWorld* physics = world().physics();
    if (!physics || !player) return true;
    const sc::Vec3 target = player->position() + pivotOffset;
    const sc::Vec3 towards = target - checkPos;
    const float distance = glm::length(towards);
    // With the camera on the pivot there is no direction to cast in, and the division below would
    // be by zero.
    if (distance <= 0) return true;
    sc::physics::RaycastHit hit;
    // The cast reports one hit, and only that one is judged: the hero or a trigger leaves the view
    // clear.
    if (physics->sphereCast(checkPos, kCheckRadius, towards / distance, hit, distance))
        if (!hits(hit, player.get()) && !hit.collider->isTrigger) return false;
    return true;
}

// The same test from the pivot outwards. Here the camera's own collider may lie at the end of the
// path, so it is let through as well.
bool ThirdPersonOrbitCamBasic::ReverseViewingPosCheck(const sc::Vec3& checkPos) const {
    const sc::physics::PhysicsWorld* physics = world().physics();
    if (!physics || !player) return true;
    const sc::Vec3 origin = player->position() + pivotOffset;
    const sc::Vec3 towards = checkPos - origin;
    const float distance = glm::length(towards);
    if (distance <= 0) return true;
    sc::physics::RaycastHit hit;
    if (physics->sphereCast(origin, kCheckRadius, towards / distance, hit, distance))
        if (!hits(hit, player.get()) && !hits(hit, &transform()) && !hit.collider->isTrigger) return false;
    return true;
}

// Running state is bound beside the scene values. SetTargetOffsets is not among the ops, so
// shoulder views are set from C++.
void ThirdPersonOrbitCamBasic::bind(sc::TypeBinder<ThirdPersonOrbitCamBasic>& b) {
    b.field("player", &ThirdPersonOrbitCamBasic::player)
        .field("pivotOffset", &ThirdPersonOrbitCamBasic::pivotOffset)
        .field("camOffset", &ThirdPersonOrbitCamBasic::camOffset)
        .field("smooth", &ThirdPersonOrbitCamBasic::smooth)
        .field("horizontalAimingSpeed", &ThirdPersonOrbitCamBasic::horizontalAimingSpeed)
        .field("verticalAimingSpeed", &ThirdPersonOrbitCamBasic::verticalAimingSpeed)
        .field("maxVerticalAngle", &ThirdPersonOrbitCamBasic::maxVerticalAngle)
        .field("minVerticalAngle", &ThirdPersonOrbitCamBasic::minVerticalAngle)
        .field("XAxis", &ThirdPersonOrbitCamBasic::XAxis)
        .field("YAxis", &ThirdPersonOrbitCamBasic::YAxis)
        .field("angleH", &ThirdPersonOrbitCamBasic::angleH)
        .field("angleV", &ThirdPersonOrbitCamBasic::angleV)
        .field("cam", &ThirdPersonOrbitCamBasic::cam)
        .field("smoothPivotOffset", &ThirdPersonOrbitCamBasic::smoothPivotOffset)
        .field("smoothCamOffset", &ThirdPersonOrbitCamBasic::smoothCamOffset)
        .field("targetPivotOffset", &ThirdPersonOrbitCamBasic::targetPivotOffset)
        .field("targetCamOffset", &ThirdPersonOrbitCamBasic::targetCamOffset)
        .field("defaultFOV", &ThirdPersonOrbitCamBasic::defaultFOV)
        .field("targetFOV", &ThirdPersonOrbitCamBasic::targetFOV)
        .field("targetMaxVerticalAngle", &ThirdPersonOrbitCamBasic::targetMaxVerticalAngle)
        .field("isCustomOffset", &ThirdPersonOrbitCamBasic::isCustomOffset)
        .field("joystick", &ThirdPersonOrbitCamBasic::joystick)
        .field("TouchPad", &ThirdPersonOrbitCamBasic::TouchPad)
        .field("TouchPadForMovement", &ThirdPersonOrbitCamBasic::TouchPadForMovement)
        .op("ResetCameraTarget", &ThirdPersonOrbitCamBasic::ResetCameraTarget)
        .op("ResetTargetOffsets", &ThirdPersonOrbitCamBasic::ResetTargetOffsets)
        .op("SetYCamOffset", &ThirdPersonOrbitCamBasic::SetYCamOffset)
        .op("ResetYCamOffset", &ThirdPersonOrbitCamBasic::ResetYCamOffset)
        .op("SetXCamOffset", &ThirdPersonOrbitCamBasic::SetXCamOffset)
        .op("SetFOV", &ThirdPersonOrbitCamBasic::SetFOV)
        .op("ResetFOV", &ThirdPersonOrbitCamBasic::ResetFOV)
        .op("SetMaxVerticalAngle", &ThirdPersonOrbitCamBasic::SetMaxVerticalAngle)
        .op("ResetMaxVerticalAngle", &ThirdPersonOrbitCamBasic::ResetMaxVerticalAngle);
}
