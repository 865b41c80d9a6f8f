#pragma once
// Collider components. A collider on an object (or a descendant) of a Rigidbody moves with that
// body as one compound body and still reports its own object in casts and contacts. A collider
// with no Rigidbody above it is static: it may be moved by its transform (the physics world
// picks the change up at the next step) but physics never moves it.
//
// Trigger colliders (isTrigger) do not push anything; they report OnTriggerEnter / Stay / Exit
// to the components of both objects when they overlap another collider.

#include "platform/core/Object.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Mesh.h"

namespace sc::physics {

class Rigidbody;
class PhysicsWorld;
struct ColliderState;  // the physics world's data for this collider

class Collider : public Component {
public:
    ~Collider() override;

    // Scene fields.
    bool isTrigger = false;
    Vec3 center{0, 0, 0};     // offset of the shape from the object's origin, in the object's own space (metres before its scale)
    PhysicMaterial material;  // read it, then setMaterial() to change it at run time
    // Fields written directly (not through the setters) reach the simulation at the next step.

    void setTrigger(bool trigger);
    void setCenter(const Vec3& c);
    void setMaterial(const PhysicMaterial& m);

    // The body it moves with: the nearest Rigidbody on this object or an ancestor; null when static.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape, from the fields and the transform (so also before the
    // collider is enabled, and in worlds without physics).
    Bounds bounds() const;
    // The point on the collider closest to `p` (p itself when inside).
    Vec3 closestPoint(const Vec3& p) const;

    void OnEnable() override;
    void OnDisable() override;

    // For the physics world.
    ColliderState* state() const { return state_; }
    void setState(ColliderState* s) { state_ = s; }
    // Called when a shape field changed so the world rebuilds the shape (at once; the fields are
    // also compared at every step). A new mesh on the MeshFilter beside a MeshCollider needs it.
    void shapeChanged();

    // Binds the fields above for a concrete collider type (defined beside the bindings).
    template <class T>
    static void bindCommon(TypeBinder<T>& b);

private:
    ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1, 1, 1};  // metres, before the object's scale
    void setSize(const Vec3& s);
    static void bind(TypeBinder<BoxCollider>& b);
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;  // metres, scaled by the largest axis of the object's scale
    void setRadius(float r);
    static void bind(TypeBinder<SphereCollider>& b);
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;  // metres, scaled by the larger scale of the two axes across the capsule
    float height = 2.0f;  // metres, end to end including both caps, scaled along its axis (shorter than 2 radii: a ball)
    int direction = 1;    // the long axis: 0 X, 1 Y, 2 Z
    void setRadius(float r);
    void setHeight(float h);
    static void bind(TypeBinder<CapsuleCollider>& b);
};

// A triangle mesh: `mesh`, or the mesh of the MeshFilter beside it when null. Static or under
// a kinematic body only: one under a non-kinematic Rigidbody is an error reported at enable
// time and is left out of physics (no contacts, no casts) while its body is not kinematic.
// Both faces of its triangles are solid to casts.
class MeshCollider : public Collider {
public:
    render::MeshRef mesh;
    static void bind(TypeBinder<MeshCollider>& b);
};

}  // namespace sc::physics
