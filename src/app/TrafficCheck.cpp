/*
 * Samples the vehicles once per rendered frame and folds each sample into running totals and worst
 * cases, so a long run needs no log. A Render hook calls look(), which compares each driving
 * vehicle with its Track from the frame before to time waits, count stops and notice junction
 * exits. The same pass collects a ground rectangle per vehicle, and a sweep along x then tests
 * nearby pairs for overlap. passed() and print() only read the totals, so they can be called at
 * any point.
 */
#include "app/TrafficCheck.h"

#include "city/TrafficAgent.h"
#include "city/Traffic_Car.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sc {

namespace {

// A driving vehicle's box on the ground: centre, half extents along its right and forward, and
// its height span.
struct Footprint {
    Vec2 centre;
    Vec2 right, forward;  // unit
    float halfWidth, halfLength;
    float bottom, top;
    float reach;  // radius round the centre
    const GameObject* object;
};

Footprint footprintOf(const TrafficAgent& agent) {
    const Transform& t = agent.transform();
    Vec3 size{2, 1.5f, 4}, centre{0, 0.75f, 0};
    if (const auto* box = agent.getComponent<physics::BoxCollider>()) {
        size = box->size * t.lossyScale();
        centre = box->center * t.lossyScale();
    }
    // Both branches leave `centre` already scaled, so the scale is divided out before the point
    // goes through the transform.
    const Vec3 c = t.transformPoint(centre / t.lossyScale());
    const Vec3 f = t.forward();
    Footprint p;
    p.centre = {c.x, c.z};
    // A vehicle pointing straight up or down has no heading on the ground; normalizing a near-zero
    // vector would give NaN, so +z is used.
    p.forward = glm::length(Vec2(f.x, f.z)) > 1e-6f ? glm::normalize(Vec2(f.x, f.z)) : Vec2(0, 1);
    // A quarter turn of forward: facing +z, (0, 1), gives right = (1, 0), which is +x.
    p.right = {p.forward.y, -p.forward.x};
    p.halfWidth = size.x / 2;
    p.halfLength = size.z / 2;
    p.bottom = c.y - size.y / 2;
    p.top = c.y + size.y / 2;
    // Half the rectangle's diagonal, so the circle holds it at any heading: a 2 by 4 m box reaches
    // hypot(1, 2), about 2.24 m.
    p.reach = std::hypot(p.halfWidth, p.halfLength);
    p.object = &agent.gameObject();
    return p;
}

// How far two footprints overlap on the ground along the axis that separates them best (m; 0 or
// less: apart).
float overlapDepth(const Footprint& a, const Footprint& b) {
    const Vec2 d = b.centre - a.centre;
    float least = INFINITY;
    // Separating axis test: two rectangles are apart exactly when their shadows are apart on one
    // of their four side directions. Two parallel cars 2 m wide, side by side with centres 1.5 m
    // apart, give 1 + 1 - 1.5 = 0.5 m on the right axis.
    for (const Vec2& axis : {a.right, a.forward, b.right, b.forward}) {
        // Half the length of the rectangle's shadow on this axis: each half extent counts by how
        // far its direction leans along the axis.
        const float ra = a.halfWidth * std::abs(glm::dot(a.right, axis)) + a.halfLength * std::abs(glm::dot(a.forward, axis));
        const float rb = b.halfWidth * std::abs(glm::dot(b.right, axis)) + b.halfLength * std::abs(glm::dot(b.forward, axis));
        least = std::min(least, ra + rb - std::abs(glm::dot(d, axis)));
    }
    return least;
}

bool isHelicopter(const TrafficAgent& agent) {
    const auto* car = agent.getComponent<Traffic_Car>();
    return car && car->VehicleType == Traffic_Car::Vehicles::Helicopter;
}

}  // namespace

TrafficCheck::TrafficCheck(World& world) : world_(world), self_(std::make_shared<TrafficCheck*>(this)) {
    // The hook holds a weak pointer only, so once the check is destroyed it finds nothing to lock
    // and does nothing, even if the world keeps calling it.
    world_.addHook(FramePhase::Render, [weak = std::weak_ptr<TrafficCheck*>(self_)] {
        if (auto self = weak.lock()) (*self)->look();
    });
}

TrafficCheck::~TrafficCheck() = default;

void TrafficCheck::look() {
    const double now = world_.clock().time;
    std::vector<TrafficAgent*> agents = world_.findObjectsOfType<TrafficAgent>();
    std::vector<Footprint> feet;
    feet.reserve(agents.size());
    size_t driving = 0;
    for (TrafficAgent* a : agents) {
        if (!a->isActiveAndEnabled() || a->hasLeftRoute()) continue;
        ++driving;
        const Vec3 p = a->transform().position();
        const std::string who = a->gameObject().path();
        // A vehicle seen for the first time starts at its present position, and `fresh` keeps that
        // frame's zero movement from counting as standing still.
        auto [it, fresh] = tracks_.try_emplace(a, Track{p.x, p.y, p.z});
        Track& t = it->second;
        const float moved = std::hypot(p.x - t.x, p.z - t.z);
        if (!fresh && moved < 5.0f) driven_ += moved;  // not the jumps at teleport waypoints
        t.x = p.x, t.y = p.y, t.z = p.z;
        // Only ground movement counts, so a vehicle bobbing in place is still. The limit is per
        // frame: 0.1 mm, or 6 mm/s at 60 frames a second.
        const bool still = !fresh && moved < 1e-4f;
        if (a->isStopped && !t.stopped) ++stops_;
        t.stopped = a->isStopped;
        const bool waiting = a->isDetectingObstacleAhead || a->isWaitingAtJunction();
        if (still && a->isWaitingAtJunction()) {
            // The timer starts at the first still frame and is dropped at the first frame that
            // moves or no longer waits, so only unbroken waits are measured.
            if (t.junctionSince < 0) t.junctionSince = now;
            longestJunctionWait_ = std::max(longestJunctionWait_, now - t.junctionSince);
        } else {
            t.junctionSince = -1;
        }
        if (still && !waiting) {
            if (t.idleSince < 0) t.idleSince = now;
            if (now - t.idleSince > longestIdle_) {
                longestIdle_ = now - t.idleSince;
                longestIdleWho_ = who;
            }
        } else {
            t.idleSince = -1;
        }
        if (still && waiting) {
            if (t.waitSince < 0) t.waitSince = now;
            longestWait_ = std::max(longestWait_, now - t.waitSince);
        } else {
            t.waitSince = -1;
        }
        // A crossing that gave way: the vehicle waited at the stop line for crossing traffic
        // (counted when it leaves the junction).
        if (a->isWaitingAtJunction()) t.gaveWay = true;
        const bool inJunction = a->isInJunction();
        // A crossing is counted on the frame the vehicle leaves, once per passage. The flag is
        // then cleared so that one wait cannot mark the next junction too.
        if (t.inJunction && !inJunction) {
            ++crossings_;
            if (t.gaveWay) ++gaveWay_;
            t.gaveWay = false;
        }
        t.inJunction = inJunction;
        if (!isHelicopter(*a)) {
            const float over = p.y - kStreetY;
            // lowest_ starts at 0, so a run in which no ground vehicle dips below the street
            // reports 0 and names none.
            if (over < lowest_) {
                lowest_ = over;
                lowestWho_ = who;
            }
        }
        feet.push_back(footprintOf(*a));
    }
    if (frames_ == 0) vehiclesAtStart_ = driving;
    vehiclesAtEnd_ = driving;
    ++frames_;

    // Pairs near enough to touch, found along x.
    std::sort(feet.begin(), feet.end(), [](const Footprint& a, const Footprint& b) { return a.centre.x < b.centre.x; });
    for (size_t i = 0; i < feet.size(); ++i) {
        for (size_t j = i + 1; j < feet.size(); ++j) {
            const Footprint& a = feet[i];
            const Footprint& b = feet[j];
            // The list is sorted by x, so every later vehicle is at least as far away and the
            // inner loop can stop. The z test below can only skip one pair, as z is unsorted.
            if (b.centre.x - a.centre.x > a.reach + b.reach) break;
            if (std::abs(b.centre.y - a.centre.y) > a.reach + b.reach) continue;
            // Height spans that only touch count as apart, so a vehicle passing over another is no
            // overlap.
            if (a.top <= b.bottom || b.top <= a.bottom) continue;
            const float depth = overlapDepth(a, b);
            if (depth <= kOverlapTolerance) continue;
            // Each pair counts again every frame it stays overlapped, 60 for one second at 60
            // frames a second, but only the first is described.
            if (overlaps_++ == 0) {
                char text[256];
                std::snprintf(text, sizeof text, "%s and %s, %.2f m into each other at t = %.2f s, x = %.1f, z = %.1f",
                              a.object->path().c_str(), b.object->path().c_str(), depth, now, a.centre.x, a.centre.y);
                firstOverlap_ = text;
            }
        }
    }
}

void TrafficCheck::print(std::FILE* out) const {
    const double t = world_.clock().time;
    std::fprintf(out, "traffic check: %.1f s of game time, %zu frames, %zu vehicles driving at the start, %zu at the end\n",
                 t, frames_, vehiclesAtStart_, vehiclesAtEnd_);
    // The average divides by the vehicles driving at the first look: 6000 m in 60 s by 10 vehicles
    // is 10 m/s. No time or no vehicles prints 0.
    std::fprintf(out, "  driven: %.1f km in all, %.1f m/s a vehicle on average; %zu stops\n", driven_ / 1000.0,
                 t > 0 && vehiclesAtStart_ ? driven_ / t / double(vehiclesAtStart_) : 0.0, stops_);
    std::fprintf(out, "  longest wait behind an obstacle or at a stop line: %.1f s\n", longestWait_);
    std::fprintf(out, "  longest wait at a junction's stop line: %.1f s\n", longestJunctionWait_);
    std::fprintf(out, "  junctions crossed: %zu, %zu of them after giving way to crossing traffic\n", crossings_,
                 gaveWay_);
    std::fprintf(out, "  inside each other: %zu (pair-frames)%s%s\n", overlaps_, overlaps_ ? "; first: " : "",
                 firstOverlap_.c_str());
    std::fprintf(out, "  longest standstill with nothing ahead: %.1f s%s%s (limit %.0f s)\n", longestIdle_,
                 longestIdleWho_.empty() ? "" : ", ", longestIdleWho_.c_str(), kLongestIdle);
    std::fprintf(out, "  lowest ground vehicle: %.3f m over the street%s%s\n", lowest_, lowestWho_.empty() ? "" : ", ",
                 lowestWho_.c_str());
    std::fprintf(out, "traffic check: %s\n", passed() ? "passed" : "FAILED");
}

}  // namespace sc
