#pragma once
// A place where traffic lanes cross at grade. Each lane that runs through it has a stop line: a
// waypoint whose `junction` is this one (so are the waypoints inside, up to the one where the lane
// leaves the junction). A vehicle drives past its stop line only when no vehicle crossing its way
// is inside and no crossing vehicle has been waiting at its own stop line for longer; until then
// it waits there. Vehicles on parallel lanes (both ways along one street) share the junction.
//
// So the vehicle already inside keeps its way, whatever the right of way between the two would
// say, and two that reach their stop lines in the same frame are let in one after the other (the
// vehicles step in turn). The right of way between two vehicles that face each other is left as
// it is; it is never asked between one inside and one crossing it, because they are never both
// inside. Nobody waits for ever: the one that has waited longest goes next once the vehicles
// crossing it are out.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}  // namespace sc

class TrafficAgent;

class TrafficJunction : public sc::Component {
public:
    // Headings whose dot product is below this (in size) cross each other: more than about 45°.
    static constexpr float kParallel = 0.7f;

    // Asks for `agent`, at its stop line, to drive in along `heading` (unit, on the ground): true
    // when it may, and it is then inside until leave(). Asked again each frame while it waits.
    bool tryEnter(TrafficAgent& agent, sc::Vec3 heading);
    // Takes the agent in without asking (one that starts inside).
    void enter(TrafficAgent& agent, sc::Vec3 heading);
    void leave(const TrafficAgent& agent);

    size_t insideCount() const { return inside_.size(); }
    size_t waitingCount() const { return waiting_.size(); }

    static void bind(sc::TypeBinder<TrafficJunction>& b);

private:
    struct Entry {
        sc::Ref<TrafficAgent> agent;
        sc::Vec3 heading;
        float since;  // s of game time: when it came in, or began to wait
    };
    // Forgets vehicles that no longer drive (destroyed, kicked off their route, switched off).
    void prune();

    std::vector<Entry> inside_;
    std::vector<Entry> waiting_;
};
