#pragma once
// Tells the scene when the hero gets out of a vehicle he sat in while this relay was on: the
// training's "Exit Car" task is done by really leaving the car. It fires once per ride, on the
// frame he is out.

#include "platform/core/EventList.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace sc {
template <class T>
class TypeBinder;
}

class VehicleDriver;

class VehicleExitRelay : public sc::Component {
public:
    sc::Ref<VehicleDriver> driver;  // the hero's; the scene's first when unset
    sc::EventList onExit;

    void OnEnable() override { seated_ = false; }
    void Update() override;

    static void bind(sc::TypeBinder<VehicleExitRelay>& b);

private:
    bool seated_ = false;  // seen at the wheel since the relay came on
};
