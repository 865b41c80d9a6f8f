/*
 * Answers geometric questions about colliders and passes their changes on to the simulation. The
 * bounds and nearest-point queries pick the shape by dynamic_cast and compute in world space from
 * fields and transform, sharing the capsule and mesh helpers so that both see the same shape.
 * Enabling a collider offers it to the world's physics; from then on state_ links it to the
 * simulation, and the setters write their field first and then report through shapeChanged(). The
 * bind functions at the end expose the fields and some setters to the registry.
 */
#include "platform/physics/Collider.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsState.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sc::physics {

// ---- Geometry without the simulation -----------------------------------------------------------
// bounds() and closestPoint() work from the fields and the transform, so they also answer
// before the collider is registered (a component measuring its collider in Awake).

Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    // By the Voronoi regions of the triangle's corners, edges and face.
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    // d1 to d6 are dot products of the edges ab and ac with the offsets of p from a, b and c.
    // Their signs tell which region p lies in, so corners and edges can return before the face is
    // considered.
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // vc is c's unnormalised barycentric weight: zero or less puts p on or beyond edge ab. With a
    // = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-1,0), d1 is 4 and d3 is -12, so the fraction
    // is 4 / 16 = 0.25 and the result is (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = va + vb + vc;
    // Written as a negated comparison so that a NaN sum is caught along with zero, before the
    // division.
    if (!(std::abs(denom) > 0)) return a;  // a degenerate triangle
    const float v = vb / denom, w = vc / denom;
    return a + ab * v + ac * w;
}

// The collider's own mesh wins over the MeshFilter's. The result can be null, so callers check it.
render::MeshRef colliderMesh(const MeshCollider& c) {
    if (c.mesh) return c.mesh;
    if (const auto* filter = c.getComponent<render::MeshFilter>()) return filter->mesh;
    return nullptr;
}

namespace {

constexpr float kMinExtent = 1.0e-3f;  // metres, as the simulation's shapes

// Spheres scale by the largest axis, so uneven scale keeps them round instead of making an
// ellipsoid.
float maxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// A capsule's segment between its cap centres and its radius, in world space.
struct Segment {
    Vec3 a, b;
    float radius;
};

// The height includes both caps, so the radius is taken off each half: height 2 and radius 0.5 at
// unit scale put the cap centres 0.5 from the middle and the tips at 1. A height below twice the
// radius leaves a zero-length segment, which is a sphere.
Segment capsuleSegment(const CapsuleCollider& c) {
    const Transform& t = c.transform();
    const Vec3 scale = t.lossyScale();
    const int axis = std::clamp(c.direction, 0, 2);
    // The thicker of the two scales across the axis sets the radius; the scale along the axis
    // affects only the height.
    float radial = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, std::abs(scale[i]));
    const float r = std::max(std::abs(c.radius) * radial, kMinExtent);
    const float half = std::max(0.0f, std::abs(c.height * scale[axis]) * 0.5f - r);
    Vec3 dir(0);
    dir[axis] = 1;
    dir = t.rotation() * dir;
    const Vec3 center = t.transformPoint(c.center);
    return {center - dir * half, center + dir * half, r};
}

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A zero-length segment gives t = 0 and so returns a, without dividing by zero.
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

Bounds fromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }

}  // namespace

// The result holds a centre and half-extents, aligned to the world axes. A shape matching none of
// the casts gets a zero-size box at the transform's position.
Bounds Collider::bounds() const {
    const Transform& t = transform();
    const Vec3 scale = t.lossyScale();
    if (const auto* box = dynamic_cast<const BoxCollider*>(this)) {
        // The absolute value handles mirrored (negative) scale, and the minimum keeps a flat box
        // from having zero thickness.
        const Vec3 half = glm::max(glm::abs(box->size * scale) * 0.5f, Vec3(kMinExtent));
        const glm::mat3 r = glm::mat3_cast(t.rotation());
        Vec3 extents(0);
        // Each rotated box axis adds its absolute reach along the world axes. A box with
        // half-extents (1,1,1) turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 in x and z,
        // and still 1 in y.
        for (int axis = 0; axis < 3; ++axis) extents += glm::abs(r[axis]) * half[axis];
        return {t.transformPoint(center), extents};
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(this)) {
        const float r = std::max(std::abs(sphere->radius) * maxAbs(scale), kMinExtent);
        return {t.transformPoint(center), Vec3(r)};
    }
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(this)) {
        const Segment s = capsuleSegment(*capsule);
        return fromMinMax(glm::min(s.a, s.b) - Vec3(s.radius), glm::max(s.a, s.b) + Vec3(s.radius));
    }
    if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(this)) {
        const render::MeshRef mesh = colliderMesh(*meshCollider);
        if (!mesh) return {t.transformPoint(center), Vec3(0)};
        const render::Bounds& b = mesh->bounds();
        Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the signs: i = 5 is binary 101, giving +x, -y, +z.
            // Rotation can make any corner the extreme one, so all eight are transformed; the
            // result encloses the mesh's box and may be looser than the mesh itself.
            const Vec3 corner = b.center + b.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
            const Vec3 p = t.transformPoint(corner + center);
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return fromMinMax(lo, hi);
    }
    return {t.position(), Vec3(0)};
}

// Box, sphere and capsule count as solid, so a point inside one comes back unchanged; a mesh has
// no inside.
Vec3 Collider::closestPoint(const Vec3& p) const {
    const Transform& t = transform();
    if (const auto* box = dynamic_cast<const BoxCollider*>(this)) {
        const Vec3 half = glm::max(glm::abs(box->size * t.lossyScale()) * 0.5f, Vec3(kMinExtent));
        const Quat r = t.rotation();
        const Vec3 c = t.transformPoint(center);
        // Rotation is undone but scale is not, because half already contains the scale. Distances
        // here stay in world units, so clamping finds the true nearest point.
        const Vec3 local = glm::inverse(r) * (p - c);
        const Vec3 clamped = glm::clamp(local, -half, half);
        // An inside point is returned as given, free of rounding from the trip through local
        // space.
        return clamped == local ? p : c + r * clamped;
    }
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(this)) {
        const float r = std::max(std::abs(sphere->radius) * maxAbs(t.lossyScale()), kMinExtent);
        const Vec3 c = t.transformPoint(center);
        const Vec3 d = p - c;
        const float len = glm::length(d);
        // r is at least kMinExtent, so a point at the centre takes the first branch and the
        // division never sees a zero length. The capsule below relies on the same.
        return len <= r ? p : c + d / len * r;
    }
    if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(this)) {
        const Segment s = capsuleSegment(*capsule);
        const Vec3 q = closestOnSegment(p, s.a, s.b);
        const Vec3 d = p - q;
        const float len = glm::length(d);
        return len <= s.radius ? p : q + d / len * s.radius;
    }
    if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(this)) {
        // A triangle mesh is a surface: the nearest point on any of its triangles.
        const render::MeshRef mesh = colliderMesh(*meshCollider);
        // Without a usable mesh the query point itself is returned, which a caller measuring
        // distance sees as zero.
        if (!mesh || !mesh->validate().empty()) return p;
        const Mat4 m = t.localToWorld();
        // Vertices are transformed once up front because triangles share them. This is repeated on
        // every call, so the cost grows with the whole mesh.
        std::vector<Vec3> world;
        world.reserve(mesh->vertices().size());
        for (const Vec3& v : mesh->vertices()) world.push_back(Vec3(m * Vec4(v + center, 1)));
        const auto& indices = mesh->indices();
        float best = std::numeric_limits<float>::max();
        Vec3 out = p;
        for (const render::SubMesh& sm : mesh->subMeshes())
            for (uint32_t k = sm.indexStart; k + 2 < sm.indexStart + sm.indexCount && k + 2 < indices.size(); k += 3) {
                // Sums are made in 64 bits so that adding the base vertex cannot wrap; a triangle
                // with any index outside the vertex array is skipped.
                const int64_t i0 = int64_t(indices[k]) + sm.baseVertex, i1 = int64_t(indices[k + 1]) + sm.baseVertex,
                              i2 = int64_t(indices[k + 2]) + sm.baseVertex;
                const auto n = int64_t(world.size());
                if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
                const Vec3 q = closestPointOnTriangle(p, world[size_t(i0)], world[size_t(i1)], world[size_t(i2)]);
                // Squared distance is enough for comparing and saves a square root.
                const float d = glm::length2(q - p);
                if (d < best) {
                    best = d;
                    out = q;
                }
            }
        return out;
    }
    return t.position();
}

// ---- Registration and changes ------------------------------------------------------------------

Collider::~Collider() {
    // The derived shape is already destroyed at this point, so removal must not read its fields or
    // cast to it.
    if (state_) state_->impl->removeCollider(*state_);
}

void Collider::OnEnable() {
    // In a world without physics the collider stays unregistered, and the geometry queries above
    // still work.
    if (PhysicsWorld* physics = world().physics()) physics->add(*this);
}

void Collider::OnDisable() {
    if (state_) state_->impl->removeCollider(*state_);
}

// Assigning a public field directly does not reach the simulation; this call does that. Without a
// state only the field changes.
void Collider::shapeChanged() {
    if (state_) state_->impl->colliderChanged(*state_);
}

void Collider::setTrigger(bool trigger) {
    isTrigger = trigger;
    shapeChanged();
}

void Collider::setCenter(const Vec3& c) {
    center = c;
    shapeChanged();
}

void Collider::setMaterial(const PhysicMaterial& m) {
    material = m;
    shapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    // A registered collider answers from the simulation's own link, where null means it has no
    // body.
    if (state_) return state_->body ? state_->body->component : nullptr;
    // Not in a simulation: the body it would join.
    for (const GameObject* o = &gameObject(); o;) {
        for (Component* c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c); rb && rb->enabled()) return rb;
        const Transform* parent = o->transform().parent();
        o = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

void BoxCollider::setSize(const Vec3& s) {
    size = s;
    shapeChanged();
}

void SphereCollider::setRadius(float r) {
    radius = r;
    shapeChanged();
}

void CapsuleCollider::setRadius(float r) {
    radius = r;
    shapeChanged();
}

void CapsuleCollider::setHeight(float h) {
    height = h;
    shapeChanged();
}

// Null both when nothing was hit and when the collider hit has no body.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ---- Bindings ------------------------------------------------------------------------------------

void PhysicMaterial::bind(TypeBinder<PhysicMaterial>& b) {
    b.field("dynamicFriction", &PhysicMaterial::dynamicFriction)
        .field("staticFriction", &PhysicMaterial::staticFriction)
        .field("bounciness", &PhysicMaterial::bounciness);
}

template <class T>
void Collider::bindCommon(TypeBinder<T>& b) {
    // A pointer to an inherited member has the base class's type, Collider, so each is cast to the
    // concrete T that this binder describes.
    b.field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
        .field("center", static_cast<Vec3 T::*>(&Collider::center))
        .field("material", static_cast<PhysicMaterial T::*>(&Collider::material))
        .op("setTrigger", static_cast<void (T::*)(bool)>(&Collider::setTrigger));
}

void BoxCollider::bind(TypeBinder<BoxCollider>& b) {
    bindCommon(b);
    b.field("size", &BoxCollider::size);
}

void SphereCollider::bind(TypeBinder<SphereCollider>& b) {
    bindCommon(b);
    b.field("radius", &SphereCollider::radius).op("setRadius", &SphereCollider::setRadius);
}

void CapsuleCollider::bind(TypeBinder<CapsuleCollider>& b) {
    bindCommon(b);
    // Direction is 0, 1 or 2 for the local x, y or z axis; capsuleSegment clamps other values into
    // that range.
    b.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction)
        .op("setRadius", &CapsuleCollider::setRadius)
        .op("setHeight", &CapsuleCollider::setHeight);
}

void MeshCollider::bind(TypeBinder<MeshCollider>& b) {
    bindCommon(b);
    b.field("mesh", &MeshCollider::mesh);
}

}  // namespace sc::physics
