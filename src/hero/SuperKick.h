#pragma once
// The kick trigger on the hero's kicking leg. While the kick routine has it armed, the first
// traffic vehicle it touches is knocked away by a force that grows with its distance from the
// hero; touching anything else neither uses up nor ends the kick. The kick does no damage.

#include "platform/core/Object.h"
#include "platform/data/Registry.h"

class SuperKick : public sc::Component {
public:
    float ForceMultiplier = 0;  // newtons per metre between hero and vehicle, over one physics step
    bool iskicking = false;     // armed; set and cleared by the kick routine, cleared by a vehicle

    void OnTriggerEnter(sc::physics::Collider& other) override;

    static void bind(sc::TypeBinder<SuperKick>& b);
};
