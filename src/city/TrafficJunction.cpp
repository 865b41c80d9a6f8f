/*
 * Decides who may drive through a crossing by comparing headings against two lists, the vehicles
 * inside and those waiting. An agent asks through tryEnter until it moves from the waiting list to
 * the inside one, and stays there until leave. Vehicles that stopped driving are dropped only at
 * the next tryEnter.
 */
#include "city/TrafficJunction.h"

#include "city/TrafficAgent.h"
#include "platform/data/Registry.h"

#include <algorithm>
#include <cmath>

namespace {

// Opposite unit headings give -1, which abs makes parallel; a right angle gives 0 and crosses.
bool crosses(sc::Vec3 a, sc::Vec3 b) { return std::abs(glm::dot(a, b)) < TrafficJunction::kParallel; }

}  // namespace

void TrafficJunction::prune() {
    const auto gone = [](const Entry& e) {
        const TrafficAgent* a = e.agent.get();
        return !a || !a->isActiveAndEnabled() || a->hasLeftRoute();
    };
    std::erase_if(inside_, gone);
    std::erase_if(waiting_, gone);
}

bool TrafficJunction::tryEnter(TrafficAgent& agent, sc::Vec3 heading) {
    prune();
    auto mine = std::find_if(waiting_.begin(), waiting_.end(), [&](const Entry& e) { return e.agent.get() == &agent; });
    // Only the first ask queues the agent; later ones keep its time and heading, and so its turn.
    if (mine == waiting_.end()) {
        waiting_.push_back({&agent, heading, time()});
        mine = waiting_.end() - 1;
    }
    const Entry me = *mine;
    for (const Entry& e : inside_)
        if (crosses(e.heading, me.heading)) return false;
    // First come, first served between the crossing ways; the same frame is settled by the
    // instance identifier, so that of two only one gives way.
    const int64_t id = agent.gameObject().instanceId();
    for (const Entry& e : waiting_) {
        if (e.agent.get() == &agent || !crosses(e.heading, me.heading)) continue;
        if (e.since < me.since || (e.since == me.since && e.agent->gameObject().instanceId() < id)) return false;
    }
    waiting_.erase(mine);
    inside_.push_back({&agent, heading, time()});
    return true;
}

void TrafficJunction::enter(TrafficAgent& agent, sc::Vec3 heading) {
    // Dropping old entries first keeps the agent from being listed twice.
    leave(agent);
    inside_.push_back({&agent, heading, time()});
}

void TrafficJunction::leave(const TrafficAgent& agent) {
    const auto same = [&](const Entry& e) { return e.agent.get() == &agent; };
    std::erase_if(inside_, same);
    std::erase_if(waiting_, same);
}

void TrafficJunction::bind(sc::TypeBinder<TrafficJunction>&) {}
