#pragma once
// The physics simulation of one world, over Bullet. Rigidbody and Collider components register
// with it when enabled and leave it when disabled or destroyed. The world steps it once per
// fixed step, after every FixedUpdate; contact callbacks follow each step (see Collider.h).
//
// Callback order is deterministic: pairs are reported sorted by the registration order of their
// two colliders, enters and stays before exits; within a pair the first-registered side first.
// A collider registers when it is enabled (OnEnable), so a collider enabled again, or switched
// between trigger and solid, counts as newly registered. A collider that is disabled,
// deactivated or destroyed leaves at once: no Exit is sent for it and nothing stale reaches
// anyone; callbacks may disable, destroy or change anything.
//
// Touching: a solid pair touches when its shapes are closer than 1 cm, a trigger pair when its
// shapes overlap; both as they stood at the start of the step. A trigger pair is reported when
// one side has a Rigidbody (kinematic counts), a solid pair when one side has a non-kinematic one.
// Contacts and their relative velocity are those the bodies came into the step with.
//
// Materials: two touching colliders use the average of their values. Bullet has one friction
// coefficient per contact and cannot tell sliding from sticking, so the average *dynamic*
// friction is used throughout (staticFriction is kept for the scene data but has no effect).
//
// Sleep: a body slower than 5 cm/s (and 0.05 rad/s) for 2 s sleeps until something touches it
// or game code sets a velocity, adds a force, moves it or changes its settings.
//
// Casts report the first hit along the cast; shapes that already hold the ray's origin (or
// overlap the sphere where it starts) are not reported, so a cast may start inside its caster.
// An endless cast stops at 100 km.

#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>

namespace sc::physics {

class Collider;
class Rigidbody;
class WheelVehicle;

struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0};      // m/s²
    bool queriesHitTriggers = true;  // whether casts with UseGlobal report trigger colliders
    int solverIterations = 10;
};

class PhysicsWorld {
public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- Settings --------------------------------------------------------------------------
    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    bool queriesHitTriggers() const;
    void setQueriesHitTriggers(bool on);
    // Layers a and b do not touch (no contacts, no triggers) when ignored; layers outside 0..31
    // are ignored by this call.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;

    // ---- Stepping --------------------------------------------------------------------------
    // One step of `dt` seconds: pushes moved transforms into the simulation, simulates, writes
    // the poses of dynamic bodies back, then sends the contact callbacks.
    void step(float dt);

    // ---- Casts (first hit along the cast) -------------------------------------------------
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                 uint32_t layerMask = Layers::DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                 uint32_t layerMask = Layers::DefaultRaycastLayers,
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                    float maxDistance = kInfinity, uint32_t layerMask = Layers::DefaultRaycastLayers,
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;

    // ---- Counts, for tests and benchmarks ------------------------------------------------
    int bodyCount() const;      // rigid bodies in the simulation
    int colliderCount() const;  // enabled colliders

    // ---- For the components ------------------------------------------------------------------
    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void colliderChanged(Collider& c);  // shape, trigger flag or material changed
    void bodyChanged(Rigidbody& b);     // mass, kinematic, gravity, constraints or drag changed
    void add(WheelVehicle& v);          // its wheels act in each step from now on
    void remove(WheelVehicle& v);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc::physics
