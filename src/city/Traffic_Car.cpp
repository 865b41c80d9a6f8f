#include "city/Traffic_Car.h"

#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <string>

void Traffic_Car::Update() {
    // Polled, not pushed: several hits in one physics step all land before the check, and the
    // vehicle bursts once because its object is gone at the end of this frame.
    if (Carhealth <= 0) DestroyCar();
}

void Traffic_Car::DestroyCar() {
    const sc::Vec3 position = transform().position();
    const sc::Quat rotation = transform().rotation();
    const std::string where = "Traffic_Car on '" + gameObject().name() + "'";

    if (BlastPrefab) world().instantiate(*BlastPrefab, position, rotation);
    else world().log().error(where + ": no BlastPrefab, the vehicle bursts without a blast");

    if (BlastParts.empty()) {
        // Slot 0 is where the wreck goes; without it the vehicle leaves no wreck.
        world().log().error(where + ": BlastParts has no slot for the wreck, none is left");
    } else {
        switch (VehicleType) {
            case Vehicles::Car: BlastParts[0] = DestroyedCar; break;
            case Vehicles::Bus: BlastParts[0] = DestroyedBus; break;
            case Vehicles::Helicopter: BlastParts[0] = DestroyedHeli; break;
            case Vehicles::Van: BlastParts[0] = DestroyedVan; break;
            default: break;  // an unnamed value keeps whatever the scene put in slot 0
        }
    }

    std::vector<sc::physics::Rigidbody*> thrown;
    for (size_t slot = 0; slot < BlastParts.size(); ++slot)
        if (sc::physics::Rigidbody* body = spawnPart(BlastParts[slot], slot, position, rotation)) thrown.push_back(body);

    // Laid out at the vehicle's pose, does any copy reach under the vehicle? (1 cm: rounding)
    const float floor = lowestPoint();
    bool intoTheGround = false;
    for (sc::physics::Rigidbody* body : thrown)
        for (const sc::physics::Collider* c : body->gameObject().getComponents<sc::physics::Collider>())
            if (!c->isTrigger && c->bounds().center.y - c->bounds().extents.y < floor - 0.01f) intoTheGround = true;
    if (intoTheGround) {
        // Upright at the vehicle's heading, standing where its body's middle is over the ground.
        sc::Vec3 ahead = rotation * sc::math::kForward;
        if (ahead.x * ahead.x + ahead.z * ahead.z < 1e-4f) ahead = rotation * sc::math::kUp;  // on its nose or tail
        const sc::Quat upright = glm::angleAxis(std::atan2(ahead.x, ahead.z), sc::math::kUp);
        sc::Vec3 footprint = position;
        if (const auto* box = getComponent<sc::physics::BoxCollider>()) footprint = box->bounds().center;
        footprint.y = floor;
        for (sc::physics::Rigidbody* body : thrown) {
            body->transform().setPositionAndRotation(footprint, upright);
            body->setPosition(footprint);
            body->setRotation(upright);
        }
    }
    for (sc::physics::Rigidbody* body : thrown) body->addForce(sc::Vec3(0, kThrowForce, 0));  // the default mode: a force over one step

    world().destroy(gameObject());
}

float Traffic_Car::lowestPoint() const {
    float lowest = transform().position().y;
    if (const auto* box = getComponent<sc::physics::BoxCollider>()) {
        const sc::physics::Bounds b = box->bounds();
        lowest = std::min(lowest, b.center.y - b.extents.y);
        // The corners of the wheels' plane (the origin's height) under the box.
        for (const float x : {-0.5f, 0.5f})
            for (const float z : {-0.5f, 0.5f}) {
                const sc::Vec3 corner(box->center.x + box->size.x * x, 0, box->center.z + box->size.z * z);
                lowest = std::min(lowest, transform().transformPoint(corner).y);
            }
    }
    return lowest;
}

sc::physics::Rigidbody* Traffic_Car::spawnPart(const sc::PrefabRef& part, size_t slot, const sc::Vec3& position,
                                               const sc::Quat& rotation) {
    const std::string where = "Traffic_Car on '" + gameObject().name() + "': BlastParts[" + std::to_string(slot) + "]";
    if (!part) {
        world().log().error(where + " is empty, nothing thrown from it");
        return nullptr;
    }
    sc::GameObject* copy = world().instantiate(*part, position, rotation);
    if (!copy) {
        world().log().error(where + " ('" + part->name() + "') could not be spawned");
        return nullptr;
    }
    auto* body = copy->getComponent<sc::physics::Rigidbody>();
    if (!body) world().log().error(where + " ('" + part->name() + "') has no Rigidbody on its root, it is not thrown");
    return body;
}

void Traffic_Car::bind(sc::TypeBinder<Traffic_Car>& b) {
    b.field("VehicleType", &Traffic_Car::VehicleType)
        .field("BlastPrefab", &Traffic_Car::BlastPrefab)
        .field("BlastParts", &Traffic_Car::BlastParts)
        .field("Carhealth", &Traffic_Car::Carhealth)
        .field("DestroyedCar", &Traffic_Car::DestroyedCar)
        .field("DestroyedBus", &Traffic_Car::DestroyedBus)
        .field("DestroyedHeli", &Traffic_Car::DestroyedHeli)
        .field("DestroyedVan", &Traffic_Car::DestroyedVan)
        .op("DestroyCar", &Traffic_Car::DestroyCar);
}
