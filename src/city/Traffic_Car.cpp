#include "city/Traffic_Car.h"

#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"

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

    for (size_t slot = 0; slot < BlastParts.size(); ++slot) spawnAndThrow(BlastParts[slot], slot, position, rotation);

    world().destroy(gameObject());
}

void Traffic_Car::spawnAndThrow(const sc::PrefabRef& part, size_t slot, const sc::Vec3& position,
                                const sc::Quat& rotation) {
    const std::string where = "Traffic_Car on '" + gameObject().name() + "': BlastParts[" + std::to_string(slot) + "]";
    if (!part) {
        world().log().error(where + " is empty, nothing thrown from it");
        return;
    }
    sc::GameObject* copy = world().instantiate(*part, position, rotation);
    if (!copy) {
        world().log().error(where + " ('" + part->name() + "') could not be spawned");
        return;
    }
    auto* body = copy->getComponent<sc::physics::Rigidbody>();
    if (!body) {
        world().log().error(where + " ('" + part->name() + "') has no Rigidbody on its root, it is not thrown");
        return;
    }
    body->addForce(sc::Vec3(0, kThrowForce, 0));  // the default mode: a force over one step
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
