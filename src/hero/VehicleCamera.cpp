/*
 * Runs a chase view from follow until stop. follow takes over the camera's present heading,
 * distance and field of view, so that the switch shows no jump in them, and LateUpdate eases these
 * towards the vehicle's values each frame. The heading is kept as two parts, one trailing the
 * vehicle and one for the player's looking around, which are added only when the view is built.
 * stop gives the field of view back, so it belongs before the orbit camera's reset.
 */
#include "hero/VehicleCamera.h"

#include "city/DrivableVehicle.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/UserSettings.h"
#include "platform/render/Components.h"
#include "platform/ui/OnScreenControls.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegrees = 57.2957795f;
constexpr float kViewRadius = 0.3f;  // metres kept between the camera and what it would look through
// Obstacles can't push the camera nearer than this, though a vehicle with a shorter cameraDistance
// can.
constexpr float kNearest = 1.5f;     // metres: the camera never comes closer to the pivot

// Heading in degrees from the forward vector's ground components: +Z gives 0, +X gives 90. Pitch
// and roll don't need to be taken apart.
float yawOf(const sc::Quat& q) {
    const sc::Vec3 f = q * sc::math::kForward;
    return std::atan2(f.x, f.z) * kDegrees;
}

// The signed difference b - a in (-180, 180].
float deltaAngle(float a, float b) {
    // fmod keeps the sign of its input, so both ends need wrapping: from 350 to 10 gives -340,
    // then 20, the short way round.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// The share of the way an exponential approach at `rate` (1/s) covers in dt: the same path at any frame step.
float approach(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

}  // namespace

void VehicleCamera::follow(DrivableVehicle& vehicle) {
    vehicle_ = sc::Ref<DrivableVehicle>(&vehicle);
    // From where the orbit camera left off: its heading and distance, eased into the chase.
    const sc::Vec3 pivot = vehicle.drawnPosition() + sc::Vec3(0, vehicle.cameraHeight, 0);
    // Splits the present heading into the vehicle's own and the remainder. With the camera at 100
    // and the vehicle at 30, lookYaw_ becomes 70 and yaw_ 30; their sum is still 100.
    yaw_ = yawOf(transform().rotation());
    lookYaw_ = deltaAngle(yawOf(vehicle.drawnRotation()), yaw_);
    yaw_ -= lookYaw_;
    pitch_ = restPitch;
    distance_ = std::max(glm::length(transform().position() - pivot), kNearest);
    height_ = vehicle.cameraHeight;
    // The delay starts afresh, so a car's view holds its old heading for a moment before swinging
    // in behind.
    sinceDrag_ = 0;
    if (auto* camera = getComponent<sc::render::Camera>()) {
        // Remembered as the base for widening and for stop. Following again without a stop in
        // between would take an already widened view as the base.
        baseFov_ = camera->fieldOfView;
        haveFov_ = true;
    }
    setEnabled(true);
}

// haveFov_ guards the restore, so a stop without a preceding follow leaves the camera's field of
// view alone.
void VehicleCamera::stop() {
    vehicle_ = {};
    if (auto* camera = getComponent<sc::render::Camera>(); camera && haveFov_) camera->fieldOfView = baseFov_;
    haveFov_ = false;
    setEnabled(false);
}

void VehicleCamera::LateUpdate() {
    DrivableVehicle* vehicle = vehicle_.get();
    if (!vehicle) return;
    const float dt = deltaTime();
    const float k = 60.0f * dt;

    // Look around with the pad, as the orbit camera turns.
    const sc::UserSettings* settings = world().settings();
    const float look = settings ? settings->cameraSensitivity() : 1.0f;
    const float up = settings && settings->invertLook() ? -1.0f : 1.0f;
    sc::Vec2 drag(0);
    if (TouchPad) drag = glm::clamp(TouchPad->touchPadInput, sc::Vec2(-1), sc::Vec2(1));
    // Not wrapped, so it can pass a full turn. The return below uses the shortest difference: 370
    // settles at 360, the same direction as 0.
    lookYaw_ += drag.x * k * aimingSpeed * look;
    pitch_ = std::clamp(pitch_ + drag.y * k * aimingSpeed * look * up, minPitch, maxPitch);
    sinceDrag_ = (drag.x != 0 || drag.y != 0) ? 0.0f : sinceDrag_ + dt;
    if (sinceDrag_ > lookReturnDelay) {
        const float back = approach(lookReturnRate, dt);
        lookYaw_ += deltaAngle(lookYaw_, 0) * back;
        if (!vehicle->flies) pitch_ += (restPitch - pitch_) * back;
    }

    // Swing in behind the vehicle's heading.
    const sc::Vec3 drawn = vehicle->drawnPosition();
    // At followRate 3.5 a 1/60 s frame closes about 5.7 percent of the gap, along the shorter way
    // round.
    yaw_ += deltaAngle(yaw_, yawOf(vehicle->drawnRotation())) * approach(followRate, dt);
    const float settle = approach(approachRate, dt);
    height_ += (vehicle->cameraHeight - height_) * settle;
    const float wanted = vehicle->cameraDistance;
    distance_ += (wanted - distance_) * settle;

    // For a helicopter with pitch_ 38, rest -12 and share 0.4, the view tilts to -12 + 50 * 0.4 =
    // 8 degrees, while climbAngle still reports the full 50.
    const float viewPitch = vehicle->flies ? restPitch + (pitch_ - restPitch) * climbViewShare : pitch_;
    const sc::Quat view = sc::math::euler(sc::Vec3(-viewPitch, yaw_ + lookYaw_, 0));
    const sc::Vec3 pivot = drawn + sc::Vec3(0, height_, 0);
    const sc::Vec3 back = view * -sc::math::kForward;
    // A separate value, so an obstacle shortens the view within this frame and leaves the eased
    // distance_ untouched for when the way is clear.
    float reach = distance_;
    // Keep the pivot in sight: stop short of whatever stands between, but not of the vehicle itself.
    if (sc::physics::PhysicsWorld* physics = world().physics()) {
        sc::physics::RaycastHit hit;
        // With distance_ 6, a hit at 4 m gives 4 and one at 0.8 m gives 1.5. The inner min keeps
        // the lower bound from exceeding the upper when distance_ is below kNearest, which
        // std::clamp requires.
        if (physics->sphereCast(pivot, kViewRadius, back, hit, distance_, sc::physics::Layers::DefaultRaycastLayers,
                                sc::physics::QueryTriggerInteraction::Ignore) &&
            hit.rigidbody() != vehicle->getComponent<sc::physics::Rigidbody>())
            reach = std::clamp(hit.distance, std::min(kNearest, distance_), distance_);
    }
    transform().setPositionAndRotation(pivot + back * reach, view);

    if (auto* camera = getComponent<sc::render::Camera>(); camera && haveFov_) {
        // The floor of 0.1 prevents a division by zero for a vehicle without a top speed. Half the
        // top speed widens the view by half of speedWidening.
        const float pace = std::clamp(vehicle->speed() / std::max(vehicle->topSpeed, 0.1f), 0.0f, 1.0f);
        camera->fieldOfView += (baseFov_ + speedWidening * pace - camera->fieldOfView) * approach(2.0f, dt);
    }
}

// Only the pad and the tuning values are bound; the running state is set by follow.
void VehicleCamera::bind(sc::TypeBinder<VehicleCamera>& b) {
    b.field("TouchPad", &VehicleCamera::TouchPad)
        .field("followRate", &VehicleCamera::followRate)
        .field("restPitch", &VehicleCamera::restPitch)
        .field("minPitch", &VehicleCamera::minPitch)
        .field("maxPitch", &VehicleCamera::maxPitch)
        .field("aimingSpeed", &VehicleCamera::aimingSpeed)
        .field("lookReturnDelay", &VehicleCamera::lookReturnDelay)
        .field("lookReturnRate", &VehicleCamera::lookReturnRate)
        .field("speedWidening", &VehicleCamera::speedWidening)
        .field("approachRate", &VehicleCamera::approachRate)
        .field("climbViewShare", &VehicleCamera::climbViewShare);
}
