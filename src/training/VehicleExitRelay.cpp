/*
 * Polls the driver and turns its change from driving to not driving into one onExit call; seated_
 * carries the ride from frame to frame.
 */
#include "training/VehicleExitRelay.h"

#include "hero/VehicleDriver.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

void VehicleExitRelay::Update() {
    if (!driver) driver = world().findObjectOfType<VehicleDriver>();
    if (!driver) return;
    if (driver->driving()) {
        seated_ = true;
        return;
    }
    if (!seated_) return;
    seated_ = false;
    onExit.invoke(world());
}

void VehicleExitRelay::bind(sc::TypeBinder<VehicleExitRelay>& b) {
    b.field("driver", &VehicleExitRelay::driver).field("onExit", &VehicleExitRelay::onExit);
}
