#include "hero/VehicleDriver.h"

#include "city/DrivableVehicle.h"
#include "hero/AimBehaviourBasic.h"
#include "hero/AllPowers.h"
#include "hero/BasicBehaviour.h"
#include "hero/DrivingControls.h"
#include "hero/FlyBehaviour.h"
#include "hero/HeroRootMotion.h"
#include "hero/MoveBehaviour.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "hero/VehicleCamera.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/OnScreenControls.h"

#include <limits>

namespace {

// The distance from p to the nearest point of a box (world, axis-aligned).
float distanceToBounds(const sc::Vec3& p, const sc::physics::Bounds& b) {
    const sc::Vec3 d = glm::max(glm::abs(p - b.center) - b.extents, sc::Vec3(0));
    return glm::length(d);
}

sc::Quat headingOf(const sc::Quat& q) {
    const sc::Vec3 f = q * sc::math::kForward;
    return glm::angleAxis(std::atan2(f.x, f.z), sc::math::kUp);
}

}  // namespace

DrivableVehicle* VehicleDriver::vehicleInReach() const {
    if (vehicle) return nullptr;
    const sc::Vec3 here = transform().position();
    DrivableVehicle* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    // Asked every frame for the ENTER CAR button: the search walks only the vehicles, and a
    // vehicle whose origin is further than any vehicle is long (a bus: 12 m) is passed over
    // before its collider's bounds are asked for.
    constexpr float kLongestVehicle = 14;  // metres
    // Most of the time goes into the origins' world positions, each its parents' matrices
    // multiplied out again. The vehicles hang under a few groups (the traffic, the parked ones),
    // so each parent's matrix is made once per look and the origin is that matrix times its
    // local position: the very sum Transform::position() does, so the same bits come out.
    struct Parent {
        const sc::Transform* transform;
        sc::Mat4 toWorld;
    };
    constexpr size_t kParentsKept = 8;  // beyond that (vehicles each under their own parent) ask the transform
    Parent parents[kParentsKept];
    size_t parentCount = 0;
    auto originOf = [&](const sc::Transform& t) {
        const sc::Transform* parent = t.parent();
        if (!parent) return t.localPosition();
        for (size_t i = 0; i < parentCount; ++i)
            if (parents[i].transform == parent) return sc::Vec3(parents[i].toWorld * sc::Vec4(t.localPosition(), 1));
        if (parentCount == kParentsKept) return t.position();
        parents[parentCount] = {parent, parent->localToWorld()};
        return sc::Vec3(parents[parentCount++].toWorld * sc::Vec4(t.localPosition(), 1));
    };
    for (DrivableVehicle* v : world().findObjectsOfType<DrivableVehicle>()) {
        if (v->driver) continue;
        const float far = glm::length(originOf(v->transform()) - here);
        if (far > reach + kLongestVehicle) continue;
        const auto* box = v->getComponent<sc::physics::BoxCollider>();
        const float d = box ? distanceToBounds(here, box->bounds()) : far;
        if (d <= reach && d < bestDistance) {
            best = v;
            bestDistance = d;
        }
    }
    return best;
}

void VehicleDriver::EnterCar() {
    DrivableVehicle* best = vehicleInReach();
    if (best && best->takeDriver(*this)) takeSeat(*best);
}

void VehicleDriver::takeSeat(DrivableVehicle& v) {
    vehicle = sc::Ref<DrivableVehicle>(&v);
    auto* manager = getComponent<BasicBehaviour>();
    // Land and lower the arms first, while the locomotion still runs.
    if (auto* aim = getComponent<AimBehaviourBasic>(); aim && aim->aim) aim->AimOff();
    if (auto* flight = getComponent<FlyBehaviour>(); flight && flight->fly) flight->FlyNow();
    if (auto* walk = getComponent<MoveBehaviour>()) walk->jump = false;
    if (auto* powers = getComponent<AllPowers>()) {
        powers->LaserOff();
        powers->OffPlayerwhenEnterCar(false);
    }
    if (manager) manager->setEnabled(false);
    if (auto* motion = getComponent<HeroRootMotion>()) motion->setEnabled(false);
    if (!heroModel)
        if (sc::Transform* m = transform().find("Model")) heroModel = sc::Ref<sc::GameObject>(&m->gameObject());
    if (heroModel) heroModel->setActive(false);
    followSeat();

    ThirdPersonOrbitCamBasic* orbit = manager ? manager->GetCamScript() : nullptr;
    if (!orbit) orbit = world().findObjectOfType<ThirdPersonOrbitCamBasic>();
    if (VehicleCamera* chase = vehicleCamera()) {
        if (orbit) orbit->setEnabled(false);
        chase->follow(v);
    }
    if (auto* controls = world().findObjectOfType<DrivingControls>()) controls->setDriving(true, v.flies);
}

void VehicleDriver::ExitCar() {
    DrivableVehicle* v = vehicle.get();
    if (!v) return;
    const sc::Vec3 where = v->exitPoint();
    const sc::Vec3 moving = v->speed() > 0 ? v->getComponent<sc::physics::Rigidbody>()->velocity() : sc::Vec3(0);
    v->releaseDriver();
    // He steps out with what is left of the vehicle's speed along the ground (none at a standstill).
    stepOut(where, sc::Vec3(moving.x, 0, moving.z) * 0.5f);
}

void VehicleDriver::throwClear(DrivableVehicle& from) {
    if (vehicle.get() != &from) return;
    const sc::Vec3 where = from.exitPoint();
    sc::Vec3 away = where - from.transform().position();
    away.y = 0;
    away = glm::length(away) > 0.01f ? glm::normalize(away) : from.transform().right() * -1.0f;
    from.driver = {};
    stepOut(where + sc::Vec3(0, 0.3f, 0), (away + sc::math::kUp) * (throwSpeed * 0.7071f));
}

void VehicleDriver::stepOut(const sc::Vec3& where, const sc::Vec3& velocity) {
    const sc::Quat facing = vehicle ? headingOf(vehicle->transform().rotation()) : headingOf(transform().rotation());
    vehicle = {};
    brake_ = climb_ = dive_ = false;
    transform().setPositionAndRotation(where, facing);
    if (auto* powers = getComponent<AllPowers>()) powers->OffPlayerwhenEnterCar(true);
    if (auto* body = getComponent<sc::physics::Rigidbody>()) {
        body->setPosition(where);
        body->setRotation(facing);
        body->setVelocity(velocity);
    }
    if (heroModel) heroModel->setActive(true);
    if (auto* motion = getComponent<HeroRootMotion>()) motion->setEnabled(true);
    auto* manager = getComponent<BasicBehaviour>();
    if (manager) {
        manager->setEnabled(true);
        manager->SetLastDirection(facing * sc::math::kForward);
    }
    if (VehicleCamera* chase = vehicleCamera()) chase->stop();
    ThirdPersonOrbitCamBasic* orbit = manager ? manager->GetCamScript() : nullptr;
    if (!orbit) orbit = world().findObjectOfType<ThirdPersonOrbitCamBasic>();
    if (orbit) {
        orbit->setEnabled(true);
        orbit->ResetCameraTarget();  // behind the hero, who faces the way the vehicle did
    }
    if (auto* controls = world().findObjectOfType<DrivingControls>()) controls->setDriving(false);
}

VehicleCamera* VehicleDriver::vehicleCamera() const {
    auto* manager = getComponent<BasicBehaviour>();
    if (ThirdPersonOrbitCamBasic* orbit = manager ? manager->GetCamScript() : nullptr)
        if (auto* chase = orbit->getComponent<VehicleCamera>()) return chase;
    return world().findObjectOfType<VehicleCamera>();
}

void VehicleDriver::followSeat() {
    DrivableVehicle* v = vehicle.get();
    if (!v) return;
    // The body is kinematic while seated: moving the transform carries it along at the next step.
    transform().setPositionAndRotation(v->seatPosition(), v->transform().rotation());
}

void VehicleDriver::Update() {
    DrivableVehicle* v = vehicle.get();
    if (!v) return;
    float h = 0, vertical = 0;
    if (auto* manager = getComponent<BasicBehaviour>(); manager && manager->joystick) {
        h = manager->joystick->horizontal();
        vertical = manager->joystick->vertical();
    }
    const VehicleCamera* chase = vehicleCamera();
    v->drive(h, vertical, chase ? chase->climbAngle() : 0.0f, brake_, float(climb_) - float(dive_));
    followSeat();
}

void VehicleDriver::OnDisable() {
    // The hero leaves the scene or is switched off at the wheel: the vehicle is let go.
    if (DrivableVehicle* v = vehicle.get()) v->releaseDriver();
}

void VehicleDriver::bind(sc::TypeBinder<VehicleDriver>& b) {
    b.field("reach", &VehicleDriver::reach)
        .field("heroModel", &VehicleDriver::heroModel)
        .field("throwSpeed", &VehicleDriver::throwSpeed)
        .op("EnterCar", &VehicleDriver::EnterCar)
        .op("ExitCar", &VehicleDriver::ExitCar)
        .op("HoldBrake", &VehicleDriver::HoldBrake)
        .op("ReleaseBrake", &VehicleDriver::ReleaseBrake)
        .op("HoldClimb", &VehicleDriver::HoldClimb)
        .op("ReleaseClimb", &VehicleDriver::ReleaseClimb)
        .op("HoldDive", &VehicleDriver::HoldDive)
        .op("ReleaseDive", &VehicleDriver::ReleaseDive);
}
