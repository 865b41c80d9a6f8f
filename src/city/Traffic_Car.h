#pragma once
// A traffic vehicle's health and its destruction. The hero's lightning lowers `Carhealth`; the
// first frame that finds it at or below 0 replaces the vehicle by its blast, its wreck and its
// thrown parts. The wreck goes into slot 0 of `BlastParts` (the slot is overwritten for good), so
// the wreck and the parts fly up together.
//
// The copies are laid out round a vehicle standing on its wheels: each template places its
// collider in the vehicle's own frame (a wheel beside the body, the bonnet over the roof). A
// vehicle that dies on its side or its roof (kicked over, blown about) would turn those places
// into the street, and the parts would spawn inside it or under it and fall through. So when a
// copy at the vehicle's pose would reach below the vehicle's own lowest point, the whole burst
// stands upright at the vehicle's heading on the ground under it instead, as an upright
// vehicle's would; the throw is the same.

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <cstdint>

namespace sc::physics {
class Rigidbody;
}
#include <vector>

class Traffic_Car : public sc::Component {
public:
    enum class Vehicles : int32_t { Car = 0,
                                    Bus = 1,
                                    Helicopter = 2,
                                    Van = 3 };

    // The upward throw given to the wreck and every part, newtons over one physics step.
    static constexpr float kThrowForce = 600.0f;

    Vehicles VehicleType = Vehicles::Car;   // which wreck the vehicle leaves
    sc::PrefabRef BlastPrefab;              // explosion effect spawned on destruction
    std::vector<sc::PrefabRef> BlastParts;  // parts thrown on destruction; slot 0 receives the wreck
    int32_t Carhealth = 50;                 // hit points
    sc::PrefabRef DestroyedCar;
    sc::PrefabRef DestroyedBus;
    sc::PrefabRef DestroyedHeli;
    sc::PrefabRef DestroyedVan;

    void Update() override;

    // Spawns the blast, the wreck and the parts at the vehicle's pose and removes the vehicle at
    // the end of the frame.
    void DestroyCar();

    static void bind(sc::TypeBinder<Traffic_Car>& b);

private:
    // The copy of BlastParts[slot] at the pose, with its Rigidbody; null (and an error logged)
    // when the slot is empty, the copy fails or it has no body to throw.
    sc::physics::Rigidbody* spawnPart(const sc::PrefabRef& part, size_t slot, const sc::Vec3& position,
                                      const sc::Quat& rotation);
    // World height (metres) of the vehicle's lowest point: its body's box and the plane of its
    // wheels (its origin) under it.
    float lowestPoint() const;
};
