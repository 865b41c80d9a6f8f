#pragma once
// The trigger volume of a traffic vehicle sits on an object of its own (a child, on the Ignore
// Raycast layer so that aiming rays pass through it), and contacts reach only that object: this
// hands them on to the TrafficAgent of the vehicle, while that agent drives.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace sc {
template <class T>
class TypeBinder;
}

class TrafficAgent;

class TrafficSensor : public sc::Component {
public:
    void OnTriggerEnter(sc::physics::Collider& other) override;
    void OnTriggerExit(sc::physics::Collider& other) override;

    static void bind(sc::TypeBinder<TrafficSensor>& b);

private:
    // The nearest agent on this object or above it, while it drives; null otherwise.
    TrafficAgent* agent();

    sc::Ref<TrafficAgent> agent_;
};
