#pragma once
// A traffic vehicle's health and its destruction. The hero's lightning lowers `Carhealth`; the
// first frame that finds it at or below 0 replaces the vehicle by its blast, its wreck and its
// thrown parts. The wreck goes into slot 0 of `BlastParts` (the slot is overwritten for good), so
// the wreck and the parts fly up together.

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <cstdint>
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
    void spawnAndThrow(const sc::PrefabRef& part, size_t slot, const sc::Vec3& position, const sc::Quat& rotation);
};
