/*
 * Binds a waypoint's route links, teleport flag and junction by name, so that each can be reached
 * as a field.
 */
#include "city/TrafficWayPoint.h"

#include "city/TrafficJunction.h"
#include "platform/data/Registry.h"

void TrafficWayPoint::bind(sc::TypeBinder<TrafficWayPoint>& b) {
    b.field("isTeleport", &TrafficWayPoint::isTeleport)
        .field("nextWayPoint", &TrafficWayPoint::nextWayPoint)
        .field("lastWayPoint", &TrafficWayPoint::lastWayPoint)
        .field("junction", &TrafficWayPoint::junction);
}
