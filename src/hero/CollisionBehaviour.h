#pragma once
// On the hero's root object (beside FlyBehaviour): when the hero enters the current mission's
// location marker (a trigger tagged "MissionReachLocation") it lands him, marks the location
// reached, removes the marker, orders the fight, lets the mission's squad out and starts the
// completion check. The dialog and the first completion check run as routines of THIS component.
// No fields and no state: a marker is used once because it is destroyed on contact.

#include "platform/core/Object.h"

namespace sc {
template <class T>
class TypeBinder;
}

class CollisionBehaviour : public sc::Component {
public:
    void OnTriggerEnter(sc::physics::Collider& other) override;

    static void bind(sc::TypeBinder<CollisionBehaviour>& b);
};
