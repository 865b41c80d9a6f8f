#pragma once
// The damage dealer of the hero's bolts, strikes, bullets, missiles and thrown hammer. Each
// trigger contact that begins with an enemy or a traffic vehicle takes `Damagetoobj` off its
// health; the dealer flies on and hits everything it passes through. Unless it is the hammer it
// removes its own object 4 s after it is enabled.

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

#include <cstdint>

class LightningStrike : public sc::Component {
public:
    static constexpr float kLifetime = 4.0f;  // s from enabling to removal (not for the hammer)

    int32_t Damagetoobj = 0;  // hit points per contact
    bool isAxe = false;       // the thrown hammer: never expires; its hits ask for the electric death
    bool isBullet = false;    // a bullet: its hits ask for no electric death
    bool isPower = false;     // a power's bolt or strike: its hits ask for the electric death

    void OnEnable() override;
    void OnTriggerEnter(sc::physics::Collider& other) override;
    sc::Routine Destroythis();

    static void bind(sc::TypeBinder<LightningStrike>& b);
};
