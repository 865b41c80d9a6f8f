#pragma once
// A node of a traffic route: its object's position and rotation are the waypoint's. Routes are
// singly linked chains that the traffic agents drive along; the waypoint itself does nothing.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace sc {
template <class T>
class TypeBinder;
}  // namespace sc

class TrafficJunction;

class TrafficWayPoint : public sc::Component {
public:
    // A vehicle that has passed this waypoint jumps at once to the following one.
    bool isTeleport = false;
    // The next node of the route; none ends the route.
    sc::Ref<TrafficWayPoint> nextWayPoint;
    // The previous node; the agents do not read it.
    sc::Ref<TrafficWayPoint> lastWayPoint;
    // The junction the way from here to the next node runs through, or none. The first waypoint
    // of a lane that has it is the lane's stop line there: vehicles wait at it until the junction
    // lets them in, and are inside until they pass a waypoint without it.
    sc::Ref<TrafficJunction> junction;

    static void bind(sc::TypeBinder<TrafficWayPoint>& b);
};
