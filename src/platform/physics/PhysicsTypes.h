#pragma once
// Plain values shared by the physics components and the physics world: force modes, body
// constraints, layers, physic materials, cast hits and contact reports.

#include "platform/core/Math.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace sc {
class GameObject;
class Transform;
template <class T>
class TypeBinder;
}  // namespace sc

namespace sc::physics {

class Collider;
class Rigidbody;

// How Rigidbody::addForce reads its vector.
enum class ForceMode : int {
    Force = 0,           // N, applied over one physics step, divided by mass (the default)
    Acceleration = 5,    // m/s², applied over one physics step, mass ignored
    Impulse = 1,         // N·s, an instant change of momentum, divided by mass
    VelocityChange = 2,  // m/s, an instant change of velocity, mass ignored
};

// Bits of Rigidbody::constraints: which axes physics may not move or turn.
enum RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

// Collision layers are GameObject::layer(), 0..31.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
inline constexpr uint32_t AllLayers = 0xFFFFFFFFu;
// What casts see unless told otherwise: everything but "Ignore Raycast".
inline constexpr uint32_t DefaultRaycastLayers = ~(1u << IgnoreRaycast);
}  // namespace Layers

// Whether a cast reports trigger colliders.
enum class QueryTriggerInteraction : int {
    UseGlobal = 0,  // PhysicsWorld::queriesHitTriggers decides
    Ignore = 1,
    Collide = 2,
};

// Surface of a collider. Friction is unitless, 0 (ice) to 1 and more; two touching colliders
// use the average of their values.
struct PhysicMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;  // 0..1

    static void bind(TypeBinder<PhysicMaterial>& b);
};

// Axis-aligned box in world space.
struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};  // half the size on each axis
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
};

// What a ray or sphere cast hit first.
struct RaycastHit {
    Vec3 point{0, 0, 0};   // world position of the hit (on the collider's surface)
    Vec3 normal{0, 1, 0};  // surface normal there, unit length
    float distance = 0;    // metres along the cast from its origin (for sphere casts: the sphere's centre travel)
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;  // the body the collider belongs to, or null for static colliders
    Transform* transform() const;  // the hit collider's transform
};

struct ContactPoint {
    Vec3 point{0, 0, 0};   // world position
    Vec3 normal{0, 1, 0};  // unit length, pointing from the other collider towards this one
    float separation = 0;  // metres, negative when penetrating
};

// A collision report as one side sees it: `collider` and `gameObject` are the OTHER side.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the other side's body, or null when it is static
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vec3 relativeVelocity{0, 0, 0};      // m/s, other minus this
    std::vector<ContactPoint> contacts;  // at least one on Enter and Stay, may be empty on Exit
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace sc::physics
