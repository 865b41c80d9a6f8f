/*
 * Runs the physics simulation on Bullet: it registers colliders and bodies, steps them, reports
 * contacts and answers ray and sphere casts. The public methods forward to Impl, whose states are
 * tied to Bullet's objects by user pointers. A step carries field and transform changes into
 * Bullet, lets the wheels act, simulates, writes body poses back, then compares the touching pairs
 * with those of the last step to send Enter, Stay and Exit. A collider already in the simulation
 * must go through unplace before place, which rebuilds its shape. Bullet's pose of a body sits at
 * its centre of mass, not at the object's origin.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsState.h"
#include "platform/physics/WheelVehicle.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace sc::physics {

// ---- Conversions -----------------------------------------------------------------------------

btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
// The component order differs: Bullet's constructor takes w last, while Quat takes it first, so
// both conversions name each component instead of copying memory.
btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
// Bullet's transform holds rotation and position but no scale. Scale is baked into the shapes by
// buildShape, so a change of scale means building the shape again.
btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }
Vec3 toVec(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
Quat toQuat(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

namespace {

// Solid pairs closer than this (metres) touch: resting contacts hover around zero separation.
constexpr double kContactMargin = 0.01;
// What an endless cast means, in metres: far beyond any city.
constexpr float kMaxCastDistance = 1.0e5f;
// A cast's start overlaps a shape when it is deeper inside than this (metres).
constexpr double kOverlapTolerance = 1.0e-4;
// Shapes never shrink below this half size (metres) or bodies below this mass (kg).
constexpr float kMinExtent = 1.0e-3f;
constexpr float kMinMass = 1.0e-4f;
// Below these speeds (m/s, rad/s) for two seconds a body may sleep; any change game code makes wakes it.
constexpr double kSleepLinear = 0.05;
constexpr double kSleepAngular = 0.05;

// What a Bullet collision object stands for (its user index; the user pointer is the state).
constexpr int kBodyTag = 1;
constexpr int kColliderTag = 2;

// The user index is tested before the cast because the user pointer holds a BodyState for bodies
// and a ColliderState for static and following colliders; reading it as the wrong type would be
// undefined.
BodyState* bodyOf(const btCollisionObject* o) {
    return o->getUserIndex() == kBodyTag ? static_cast<BodyState*>(o->getUserPointer()) : nullptr;
}

// The collider a contact point or cast hit belongs to; `child` is the compound child index
// Bullet reports for bodies (ignored for colliders with their own object).
ColliderState* colliderAt(const btCollisionObject* o, int child) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (!shape) return nullptr;
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        // A compound stands for several colliders, so without a valid child index no single one
        // can be named and the result is null.
        if (child < 0 || child >= compound->getNumChildShapes()) return nullptr;
        shape = compound->getChildShape(child);
    }
    // Null for a body without solid colliders: its shape is the btEmptyShape made in addBody, on
    // which no user pointer is set.
    return static_cast<ColliderState*>(shape->getUserPointer());
}

// The world transform of the shape a hit or contact names.
btTransform shapeWorldTransform(const btCollisionObject* o, int child) {
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape && shape->isCompound() && child >= 0 && child < static_cast<const btCompoundShape*>(shape)->getNumChildShapes())
        return o->getWorldTransform() * static_cast<const btCompoundShape*>(shape)->getChildTransform(child);
    return o->getWorldTransform();
}

// What the pair filter needs to know of one collision object: the body it belongs to, null when
// static, and whether it is a trigger.
struct Side {
    const BodyState* body;
    bool trigger;
};

// A body's compound holds solid shapes alone, so its trigger flag is false. A follower answers
// with the body it rides on, which lets the filter see that the two belong together.
Side sideOf(const btCollisionObject* o) {
    if (const BodyState* b = bodyOf(o)) return {b, false};
    const auto* c = static_cast<const ColliderState*>(o->getUserPointer());
    return {c ? c->body : nullptr, c && c->trigger};
}

// Trigger pairs need a body on one side (kinematic counts); solid pairs a moving one.
bool mayReport(const BodyState* a, const BodyState* b, bool trigger) {
    if (trigger) return a || b;
    // A kinematic platform against a static wall gives false, since neither can be pushed; the
    // same platform against a falling crate gives true because of the crate.
    return (a && !a->kinematic) || (b && !b->kinematic);
}

Pose poseOf(const Transform& t) { return {t.position(), t.rotation(), t.lossyScale()}; }

// The largest axis scale by size, sign ignored: (1, -3, 2) gives 3. It keeps a sphere round under
// an uneven scale.
float maxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// Bullet's damping keeps (1 - d)^dt of a velocity per step; drag in 1/s makes it decay as e^(-drag·t).
double dampingOf(float drag) { return 1.0 - std::exp(-double(std::max(drag, 0.0f))); }

// Signed distance (metres, negative inside) from `p` to a convex primitive, or +inf for shapes
// that have no inside (triangle meshes are surfaces).
double signedDistance(const btCollisionShape& shape, const btTransform& xf, const btVector3& p) {
    // The point goes into the shape's own frame. The transform has no scale, so lengths measured
    // there are still metres.
    const btVector3 q = xf.invXform(p);
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // For half extents (1, 1, 1), a point at (2, 0, 0) gives d = (1, -1, -1): the outside
            // part has length 1 and the inside part is 0, so the distance is 1. At the centre d is
            // (-1, -1, -1), the outside part is 0 and the result is -1, the depth to the nearest
            // face.
            const btVector3 half = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const btVector3 d(std::abs(q.x()) - half.x(), std::abs(q.y()) - half.y(), std::abs(q.z()) - half.z());
            const btVector3 outside(std::max(d.x(), 0.0), std::max(d.y(), 0.0), std::max(d.z(), 0.0));
            return outside.length() + std::min(std::max({d.x(), d.y(), d.z()}), 0.0);
        }
        case SPHERE_SHAPE_PROXYTYPE: return q.length() - static_cast<const btSphereShape&>(shape).getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            // A capsule is the set of points within its radius of a segment. Bullet's half height
            // covers the straight part without the caps, so clamping to it gives the nearest point
            // of that segment.
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            btVector3 onAxis(0, 0, 0);
            const int axis = capsule.getUpAxis();
            onAxis[axis] = std::clamp(q[axis], -capsule.getHalfHeight(), capsule.getHalfHeight());
            return (q - onAxis).length() - capsule.getRadius();
        }
        // With an infinite distance, the test for a start inside the shape fails for other kinds;
        // triangle meshes go through meshDistance instead.
        default: return std::numeric_limits<double>::infinity();
    }
}

// Unsigned distance from `p` to the triangles of a mesh within `reach` of it (+inf when none is).
double meshDistance(const btCollisionShape& shape, const btTransform& xf, const btVector3& p, double reach) {
    // Bullet calls this once for each triangle near the query box, with corners in the mesh's own
    // frame, and it keeps the smallest distance found. Infinity stays when no triangle is visited.
    struct Nearest : btTriangleCallback {
        Vec3 point;
        double best = std::numeric_limits<double>::infinity();
        void processTriangle(btVector3* t, int, int) override {
            const Vec3 c = closestPointOnTriangle(point, toVec(t[0]), toVec(t[1]), toVec(t[2]));
            best = std::min(best, double(glm::length(c - point)));
        }
    } nearest;
    const btVector3 q = xf.invXform(p);
    nearest.point = toVec(q);
    const btVector3 r(reach, reach, reach);
    // The shape must be concave for this cast to hold, which callers check first. The box of half
    // size `reach` around the point limits the walk to nearby triangles; some visited ones may
    // still lie beyond `reach`, as the box has corners.
    static_cast<const btConcaveShape&>(shape).processAllTriangles(&nearest, q - r, q + r);
    return nearest.best;
}

}  // namespace

// ---- Bullet glue -----------------------------------------------------------------------------

// Decides which broadphase pairs get collision detection at all: never two colliders of the same
// body, and only pairs whose contacts could be reported (see mayReport).
class PairFilter : public btOverlapFilterCallback {
public:
    // Bullet asks this when a pair is about to enter its pair cache, not again for a pair already
    // in it. A body that changes between kinematic and dynamic must therefore leave the world and
    // join again.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (a.body && a.body == b.body) return false;
        // Layers are left out here because one body's compound can hold colliders of several
        // layers; they are compared for each contact point in afterNarrowphase and collectPairs.
        return mayReport(a.body, b.body, a.trigger || b.trigger);
    }
};

// The dynamics world with one hook between collision detection and solving: per collider layers
// and materials, which Bullet only knows per collision object, are applied to each contact point.
class SimulationWorld : public btDiscreteDynamicsWorld {
public:
    // The Impl reference is just stored: this runs inside Impl's constructor, before its `world`
    // pointer is set.
    SimulationWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                    PhysicsWorld::Impl& impl)
        : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl) {}

    // Bullet calls this inside its step, after which it solves the contacts. Points removed or
    // changed by the hook are thus seen by the solver of the same step.
    void performDiscreteCollisionDetection() override {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        impl_.afterNarrowphase();
    }

private:
    PhysicsWorld::Impl& impl_;
};

// The tag check keeps a body's pointer from being read as a collider state; a null object also
// gives null.
const ColliderState* colliderOfObject(const btCollisionObject* o) {
    return o && o->getUserIndex() == kColliderTag ? static_cast<const ColliderState*>(o->getUserPointer()) : nullptr;
}

btDynamicsWorld& dynamicsWorld(PhysicsWorld::Impl& impl) { return *impl.world; }

// These destructors are defined here because the header just declares the Bullet classes, and a
// unique_ptr needs the complete type to delete it.
ColliderState::~ColliderState() = default;
BodyState::~BodyState() = default;

// ---- Transform chains ------------------------------------------------------------------------

void TransformChain::take(const Transform& from, const Transform* stop) {
    // The walk ends before `stop`, whose own movement is then not recorded. If `stop` is not an
    // ancestor, the walk runs to the root, and the next check answers Reparented because it ends
    // somewhere else.
    levels_.clear();
    stop_ = stop;
    for (const Transform* t = &from; t && t != stop; t = t->parent())
        levels_.push_back({t, t->stamp(), t->localPosition(), t->localRotation(), t->localScale()});
}

// Walks the current ancestors beside the recorded levels. A different transform at some level, or
// a different length, is Reparented; otherwise differing local values are Moved. After either
// answer the caller has to take the chain again, since moved levels keep their old values here.
TransformChain::Change TransformChain::check(const Transform& from) {
    Change change = Change::None;
    size_t i = 0;
    const Transform* t = &from;
    for (; t && t != stop_; t = t->parent(), ++i) {
        if (i >= levels_.size() || levels_[i].transform != t) return Change::Reparented;
        Level& l = levels_[i];
        // Once a moved level is found, values need no more comparing, but the walk goes on because
        // a new parent higher up outranks a move.
        if (change != Change::None || l.stamp == t->stamp()) continue;
        if (l.position != t->localPosition() || l.rotation != t->localRotation() || l.scale != t->localScale())
            change = Change::Moved;
        else
            l.stamp = t->stamp();
    }
    // Catches a chain that became shorter, such as an object moved from under a parent to the
    // root: the loop ends with i = 1 while two levels were recorded.
    if (i != levels_.size() || t != stop_) return Change::Reparented;
    return change;
}

// ---- The world -------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(const PhysicsSettings& s) : settings(s) {
    // The order matters: the dispatcher takes the configuration, and the world takes raw pointers
    // to the dispatcher, broadphase and solver, which Impl owns. The filter is installed before an
    // object is added, so that it judges the first pairs too.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    filter = std::make_unique<PairFilter>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<SimulationWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get(), *this);
    world->setGravity(toBt(settings.gravity));
    // Static colliders keep their boxes until they move (we update those ourselves).
    world->setForceUpdateAllAabbs(false);
    // At least one solver pass runs, even with a setting of zero or less.
    world->getSolverInfo().m_numIterations = std::max(1, settings.solverIterations);
}

// Takes the world apart from the outside in: vehicles are told while the Bullet world still
// exists, then objects are removed from it, and after that the states that own those objects and
// their shapes are freed.
PhysicsWorld::Impl::~Impl() {
    for (WheelVehicle* v : vehicles) v->worldGone();
    vehicles.clear();
    // Components that outlive the world find no state and leave nothing behind.
    for (auto& b : bodies) {
        b->component->setState(nullptr);
        if (b->inWorld) world->removeRigidBody(b->rigid.get());
    }
    for (auto& c : colliders) {
        c->collider->setState(nullptr);
        if (c->object) world->removeCollisionObject(c->object.get());
    }
    bodies.clear();
    colliders.clear();
    // The world points to the solver, broadphase and dispatcher, so it goes while those members
    // are still alive.
    world.reset();
}

Log* PhysicsWorld::Impl::logOf(const Collider& c) const { return &c.world().log(); }

// ---- Colliders -------------------------------------------------------------------------------

void PhysicsWorld::Impl::readColliderFields(ColliderState& s) const {
    // s.desc.kind must be set before this is called, since it selects the casts below; addCollider
    // sets it from the component's real type.
    const Collider& c = *s.collider;
    s.trigger = c.isTrigger;
    s.center = c.center;
    s.material = c.material;
    // The clamp keeps the layer a valid bit number for the 32-bit masks: 40 becomes 31 and -1
    // becomes 0.
    s.layer = std::clamp(c.gameObject().layer(), 0, 31);
    // Starting from a fresh description leaves the fields of other kinds at their defaults, so
    // comparing two descriptions shows just changes that matter to this kind.
    ShapeDesc d;
    d.kind = s.desc.kind;
    switch (d.kind) {
        case ShapeKind::Box: d.size = static_cast<const BoxCollider&>(c).size; break;
        case ShapeKind::Sphere: d.radius = static_cast<const SphereCollider&>(c).radius; break;
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            d.radius = capsule.radius;
            d.height = capsule.height;
            d.direction = capsule.direction;
            break;
        }
        case ShapeKind::Mesh:
            // The reference is kept in the state so that the raw pointer in the description stays
            // valid. The version is stored with it, which is how an edit of the same mesh object
            // is noticed later.
            s.meshRef = colliderMesh(static_cast<const MeshCollider&>(c));
            d.mesh = s.meshRef.get();
            d.meshVersion = s.meshRef ? s.meshRef->version() : 0;
            break;
    }
    s.desc = d;
}

// Whether the component's fields differ from what the simulation uses. The mesh of a MeshFilter
// is not looked up again here (that is a search); a new mesh there needs shapeChanged().
static bool fieldsDiffer(const ColliderState& s) {
    // The layer is not compared here: syncBeforeStep copies it directly, as no shape depends on
    // it. Equality is exact, so the smallest edit counts as a change.
    const Collider& c = *s.collider;
    if (c.isTrigger != s.trigger || c.center != s.center || c.material.dynamicFriction != s.material.dynamicFriction ||
        c.material.staticFriction != s.material.staticFriction || c.material.bounciness != s.material.bounciness)
        return true;
    switch (s.desc.kind) {
        case ShapeKind::Box: return static_cast<const BoxCollider&>(c).size != s.desc.size;
        case ShapeKind::Sphere: return static_cast<const SphereCollider&>(c).radius != s.desc.radius;
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            return capsule.radius != s.desc.radius || capsule.height != s.desc.height ||
                   capsule.direction != s.desc.direction;
        }
        case ShapeKind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            // Without a mesh of its own the collider is compared with the mesh found last time. An
            // edit of that mesh still shows through its version.
            const render::Mesh* now = mesh.mesh ? mesh.mesh.get() : s.meshRef.get();
            return now != s.desc.mesh || (now && now->version() != s.desc.meshVersion);
        }
    }
    return false;
}

// Builds the shape from s.desc and s.scale and sets its volume. A mesh that cannot be used leaves
// `shape` null, which place turns into Outside. Nothing in the simulation may still use the old
// shape, as it is freed first.
void PhysicsWorld::Impl::buildShape(ColliderState& s) {
    // The shape is freed before the triangles because a mesh shape points into them.
    s.shape.reset();
    s.triangles.reset();
    s.volume = 0;
    const Vec3 scale = s.scale;
    const ShapeDesc& d = s.desc;
    switch (d.kind) {
        case ShapeKind::Box: {
            // Size 1 on each axis with scale (2, -1, 0) gives half extents (1, 0.5, 0.001):
            // mirroring is dropped and a flat axis gets the minimum thickness.
            const Vec3 half = glm::max(glm::abs(d.size * scale) * 0.5f, Vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // Bullet rounds a box's edges by its margin; keep that small against the box's size.
            box->setMargin(std::min(0.04, 0.2 * double(std::min({half.x, half.y, half.z}))));
            // The half extents multiply to an eighth of the box, hence the 8. The body's centre of
            // mass is weighted by this volume.
            s.volume = 8.0 * half.x * half.y * half.z;
            s.shape = std::move(box);
            break;
        }
        case ShapeKind::Sphere: {
            // A radius of 0.5 under scale (1, 3, 2) becomes 1.5 metres.
            const double r = std::max(std::abs(d.radius) * maxAbs(scale), kMinExtent);
            s.volume = 4.0 / 3.0 * M_PI * r * r * r;
            s.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ShapeKind::Capsule: {
            // A direction outside 0 to 2 is brought to the nearest valid axis before it is used as
            // an index into the scale.
            const int axis = std::clamp(d.direction, 0, 2);
            float radial = 0;
            for (int i = 0; i < 3; ++i)
                if (i != axis) radial = std::max(radial, std::abs(scale[i]));
            const double r = std::max(std::abs(d.radius) * radial, kMinExtent);
            // Bullet wants the length of the straight part, not the full height. With radius 0.5,
            // height 2 and scale 1 that is 2 - 2 * 0.5 = 1 metre.
            const double cylinder = std::abs(d.height * scale[axis]) - 2.0 * r;
            if (cylinder <= 1e-6) {  // no straight part left: a sphere
                s.volume = 4.0 / 3.0 * M_PI * r * r * r;
                s.shape = std::make_unique<btSphereShape>(r);
            } else {
                // The two caps make one whole ball. For radius 0.5 and a straight part of 1 the
                // sum is about 0.785 + 0.524 = 1.309 m³.
                s.volume = M_PI * r * r * cylinder + 4.0 / 3.0 * M_PI * r * r * r;
                // Bullet has a separate capsule class for each axis, which spares a rotation of
                // the shape.
                if (axis == 0) s.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
                else if (axis == 1) s.shape = std::make_unique<btCapsuleShape>(r, cylinder);
                else s.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            break;
        }
        case ShapeKind::Mesh: {
            // The volume stays 0 for a mesh. It does not enter a centre of mass, since place keeps
            // triangle meshes out of a body's compound.
            const render::Mesh* mesh = s.meshRef.get();
            if (!mesh) {
                logOf(*s.collider)->warning("the MeshCollider on " + s.collider->gameObject().path() + " has no mesh (none set and no MeshFilter beside it); it collides with nothing");
                return;
            }
            if (const std::string problem = mesh->validate(); !problem.empty()) {
                logOf(*s.collider)->error("the mesh '" + mesh->name() + "' of the MeshCollider on " + s.collider->gameObject().path() + " cannot collide: " + problem);
                return;
            }
            // The flags ask for 32-bit indices and vertices of three components.
            auto triangles = std::make_unique<btTriangleMesh>(true, false);
            // Passing false keeps duplicate vertices, so vertex numbers here equal those of the
            // mesh and its indices can be used as they are. Scale is applied now, as Bullet's
            // transforms carry none.
            for (const Vec3& v : mesh->vertices()) triangles->findOrAddVertex(toBt(v * scale), false);
            const auto& indices = mesh->indices();
            const auto vertexCount = int64_t(mesh->vertices().size());
            for (const render::SubMesh& sm : mesh->subMeshes())
                for (uint32_t k = sm.indexStart; k + 2 < sm.indexStart + sm.indexCount && k + 2 < indices.size(); k += 3) {
                    // The sum is made in 64 bits so that a large index or a negative base vertex
                    // shows up as out of range instead of wrapping into a valid number.
                    const int64_t i0 = int64_t(indices[k]) + sm.baseVertex, i1 = int64_t(indices[k + 1]) + sm.baseVertex,
                                  i2 = int64_t(indices[k + 2]) + sm.baseVertex;
                    // One bad triangle is skipped and the rest of the mesh still collides.
                    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
                    triangles->addTriangleIndices(int(i0), int(i1), int(i2));
                }
            if (triangles->getNumTriangles() == 0) {
                logOf(*s.collider)->warning("the mesh '" + mesh->name() + "' of the MeshCollider on " + s.collider->gameObject().path() + " has no triangles; it collides with nothing");
                return;
            }
            // Bullet's shape refers to the triangle data without copying it, so the state keeps
            // both. `triangles` is declared before `shape` and is therefore destroyed after it.
            s.shape = std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true);
            s.triangles = std::move(triangles);
            break;
        }
    }
    // colliderAt finds the collider of a contact or hit through this pointer, also when the shape
    // is a child of a compound.
    s.shape->setUserPointer(&s);
}

// Climbs from the collider's own object towards the root and takes the first Rigidbody registered
// in this world. A Rigidbody without a state here is passed over, so the collider can join a body
// further up.
BodyState* PhysicsWorld::Impl::resolveOwner(const Collider& c) const {
    for (const GameObject* o = &c.gameObject(); o;) {
        for (Component* comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp))
                if (rb->state() && rb->state()->impl == this) return rb->state();
        const Transform* parent = o->transform().parent();
        o = parent ? &parent->gameObject() : nullptr;
    }
    return nullptr;
}

void PhysicsWorld::Impl::addCollider(Collider& c) {
    // Adding a collider that already has a state does nothing, so a second registration cannot
    // create a duplicate.
    if (c.state()) return;
    ShapeKind kind;
    if (dynamic_cast<BoxCollider*>(&c)) kind = ShapeKind::Box;
    else if (dynamic_cast<SphereCollider*>(&c)) kind = ShapeKind::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(&c)) kind = ShapeKind::Capsule;
    else if (dynamic_cast<MeshCollider*>(&c)) kind = ShapeKind::Mesh;
    else {
        logOf(c)->error("a collider of an unknown kind on " + c.gameObject().path() + " is left out of physics");
        return;
    }
    auto owned = std::make_unique<ColliderState>();
    ColliderState& s = *owned;
    s.impl = this;
    s.collider = &c;
    // Orders start at 1 and are shared with bodies. They serve as pair keys and are not reused, so
    // an old key cannot come to mean a new collider.
    s.order = nextOrder++;
    s.index = colliders.size();
    // The kind is set before the fields are read because readColliderFields picks its casts by it.
    s.desc.kind = kind;
    colliders.push_back(std::move(owned));
    c.setState(&s);
    readColliderFields(s);
    place(s, resolveOwner(c));
}

// Decides how a collider takes part in the simulation. Without an owner it becomes Static; under a
// body a trigger becomes a Follower, a mesh a Follower if the body is kinematic and otherwise
// Outside, and other solid shapes become a Child. A collider without a shape is Outside. It must
// not be placed already, since the old shape is freed and the body's list gains an entry.
void PhysicsWorld::Impl::place(ColliderState& s, BodyState* owner) {
    s.body = owner;
    // The marker matches no real pose count, so a follower is checked against its body at the next
    // step.
    s.bodyPoseSeen = ColliderState::kNeverSeen;
    const Transform& t = s.collider->transform();
    s.scale = t.lossyScale();
    buildShape(s);
    if (!owner) {
        s.chain.take(t, nullptr);
        if (s.shape) createOwnObject(s, false);
        else s.placement = Placement::Outside;
        return;
    }
    auto& list = owner->colliders;
    // The insert keeps the list sorted by registration order whatever the order of joining: orders
    // 3 and 7 with a new 5 become 3, 5, 7.
    list.insert(std::upper_bound(list.begin(), list.end(), &s,
                                 [](const ColliderState* a, const ColliderState* b) { return a->order < b->order; }),
                &s);
    // The chain stops below the body's object, so the body's own motion does not count as a move
    // of the collider on it.
    s.chain.take(t, &owner->component->transform());
    if (!s.shape) {
        s.placement = Placement::Outside;
    } else if (s.trigger) {
        createOwnObject(s, true);
    } else if (s.desc.kind == ShapeKind::Mesh) {
        if (owner->kinematic) {
            createOwnObject(s, true);
            // A mesh that got in clears the flag, so the error can be logged again if the body
            // later stops being kinematic; while it stays out, the flag keeps the message to one.
            s.meshUnderBodyReported = false;
        } else {
            s.placement = Placement::Outside;
            if (!s.meshUnderBodyReported)
                logOf(*s.collider)->error("the MeshCollider on " + s.collider->gameObject().path() +
                                          " is under a non-kinematic Rigidbody: triangle meshes collide only while "
                                          "static or kinematic, so it is left out of physics");
            s.meshUnderBodyReported = true;
        }
    } else {
        s.placement = Placement::Child;
        // The whole compound is built again because a new solid shape shifts the centre of mass,
        // and with it the offset of the other children.
        rebuildBody(*owner);
    }
}

// Takes a collider out of the simulation but keeps its state and registration order. Its shape
// stays allocated until the next buildShape or the end of the state.
void PhysicsWorld::Impl::unplace(ColliderState& s) {
    if (s.object) {
        // Neighbours are woken while the object still has its shape and pose, which the search
        // needs; a body resting on it would otherwise stay asleep in the air.
        wakeAround(*s.object);
        world->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    BodyState* b = s.body;
    const bool wasChild = s.placement == Placement::Child;
    s.body = nullptr;
    s.placement = Placement::Outside;
    s.childIndex = -1;
    if (b) {
        auto& list = b->colliders;
        // The collider leaves the list before the rebuild, so the new compound no longer points to
        // its shape and that shape may then be freed.
        list.erase(std::remove(list.begin(), list.end(), &s), list.end());
        if (wasChild) rebuildBody(*b);
    }
}

// Gives the collider a collision object of its own, used for static colliders and for followers.
// The shape must be built already, and the state owns both.
void PhysicsWorld::Impl::createOwnObject(ColliderState& s, bool follower) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s.shape.get());
    o->setUserPointer(&s);
    o->setUserIndex(kColliderTag);
    int flags = follower ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Contacts with a trigger are still detected, so the pair can be reported, but the solver does
    // not act on them.
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);
    const Transform& t = s.collider->transform();
    // transformPoint applies the object's scale, rotation and position to the centre offset. The
    // scale of the shape itself is already in its dimensions.
    o->setWorldTransform(toBt(t.transformPoint(s.center), t.rotation()));
    // The group and mask let these objects meet each other freely; the choice of pairs is left to
    // PairFilter.
    world->addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // Static objects sleep like Bullet's static bodies, so sleeping bodies resting on them cost
    // nothing; followers stay awake to be tested wherever their body takes them.
    o->forceActivationState(follower ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    s.object = std::move(o);
    s.placement = follower ? Placement::Follower : Placement::Static;
    // Sleeping bodies where the object appears are woken so that they react to it.
    wakeAround(*s.object);
}

void PhysicsWorld::Impl::syncOwnObject(ColliderState& s, const Pose& pose) {
    const btTransform xf = toBt(s.collider->transform().transformPoint(s.center), pose.rotation);
    // An unchanged pose ends here, so neither the broadphase box is updated nor neighbours are
    // woken for nothing.
    if (xf == s.object->getWorldTransform()) return;
    // Waking happens at the old place and again at the new one: the first frees bodies that rested
    // on the collider, the second reaches those it now touches.
    if (s.placement == Placement::Static) wakeAround(*s.object);
    s.object->setWorldTransform(xf);
    // Forced box updates are turned off in the constructor, so a moved static object would keep
    // its old broadphase box and be missed by contacts and casts there.
    world->updateSingleAabb(s.object.get());
    if (s.placement == Placement::Static) wakeAround(*s.object);
}

// Removes the collider together with its touching pairs, so no Exit is sent for them. The
// reference is invalid after this call.
void PhysicsWorld::Impl::removeCollider(ColliderState& s) {
    dropPairs(s.order);
    unplace(s);
    s.collider->setState(nullptr);
    const size_t i = s.index;
    // The last state takes the freed slot, which avoids shifting the vector. The list is therefore
    // not in registration order, and the stored index has to follow. For the last element the swap
    // changes nothing.
    std::swap(colliders[i], colliders.back());
    colliders[i]->index = i;
    colliders.pop_back();  // destroys s
}

// Reads the fields again and does as much work as the change needs: a trigger switch registers the
// collider anew, a new shape or centre places it again, and a new material needs no more than the
// copied values.
void PhysicsWorld::Impl::colliderChanged(ColliderState& s) {
    const bool wasTrigger = s.trigger;
    const ShapeDesc oldDesc = s.desc;
    const Vec3 oldCenter = s.center;
    readColliderFields(s);
    if (s.trigger != wasTrigger) {
        // Another kind of collider: it leaves and joins again, its pairs dropped without an Exit.
        dropPairs(s.order);
        unplace(s);
        // A new order gives its pairs new keys, so the first contact afterwards arrives as Enter
        // of the new kind.
        s.order = nextOrder++;
        place(s, resolveOwner(*s.collider));
    } else if (!(s.desc == oldDesc) || s.center != oldCenter) {
        BodyState* owner = s.body;
        // The order stays the same here, so a pair that still touches after the shape change goes
        // on as Stay.
        unplace(s);
        place(s, owner);
    }
    // Materials are mixed into every contact point at each step; nothing to rebuild for them.
}

// Wakes the dynamic bodies whose broadphase box overlaps the object's box. The object must still
// have its shape.
void PhysicsWorld::Impl::wakeAround(const btCollisionObject& object) {
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (BodyState* b = bodyOf(o); b && !b->kinematic) b->rigid->activate(true);
            // Returning true lets Bullet go on to the next overlapping box.
            return true;
        }
    } waker;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    // Five centimetres of slack reach bodies that rest with a small gap, which is more than the
    // one centimetre at which solid pairs count as touching.
    const btVector3 slack(0.05, 0.05, 0.05);
    broadphase->aabbTest(lo - slack, hi + slack, waker);
}

void PhysicsWorld::Impl::dropPairs(uint64_t order) {
    // While callbacks run, dispatch holds pointers to the records in `touching`; erasing one now
    // would leave such a pointer dangling. The order is noted and handled after the callbacks.
    if (dispatching) {
        droppedWhileDispatching.push_back(order);
        return;
    }
    for (auto it = touching.begin(); it != touching.end();)
        it = (it->first.first == order || it->first.second == order) ? touching.erase(it) : std::next(it);
}

// ---- Bodies ----------------------------------------------------------------------------------

void PhysicsWorld::Impl::addBody(Rigidbody& b) {
    // A body that already has a state is left as it is.
    if (b.state()) return;
    auto owned = std::make_unique<BodyState>();
    BodyState& s = *owned;
    s.impl = this;
    s.component = &b;
    s.order = nextOrder++;
    s.index = bodies.size();
    s.mass = b.mass;
    s.drag = b.drag;
    s.angularDrag = b.angularDrag;
    s.useGravity = b.useGravity;
    s.kinematic = b.isKinematic;
    s.constraints = b.constraints;
    s.empty = std::make_unique<btEmptyShape>();
    // The body starts with the empty shape and a provisional inertia. rebuildBody at the end sets
    // the real shape, pose and mass properties before it enters the world.
    btRigidBody::btRigidBodyConstructionInfo info(std::max(b.mass, kMinMass), nullptr, s.empty.get(), btVector3(1, 1, 1));
    s.rigid = std::make_unique<btRigidBody>(info);
    s.rigid->setUserPointer(&s);
    s.rigid->setUserIndex(kBodyTag);
    // We set each body's gravity ourselves (useGravity); the world's would overwrite it.
    s.rigid->setFlags(s.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    s.rigid->setSleepingThresholds(kSleepLinear, kSleepAngular);
    bodies.push_back(std::move(owned));
    b.setState(&s);

    // Colliders already registered in its subtree that now belong to it leave their old place.
    std::vector<ColliderState*> mine;
    // An explicit stack walks the object and its descendants. The world's collider list is not
    // searched, so the cost depends on this subtree.
    std::vector<const GameObject*> stack{&b.gameObject()};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        // Asking resolveOwner leaves colliders under a nearer body alone. With a body on a car and
        // another on its door, the door's colliders stay with the door.
        for (Component* comp : o->components())
            if (auto* c = dynamic_cast<Collider*>(comp); c && c->state() && c->state()->impl == this)
                if (resolveOwner(*c) == &s) mine.push_back(c->state());
        for (size_t i = 0; i < o->transform().childCount(); ++i) stack.push_back(&o->transform().child(i).gameObject());
    }
    std::sort(mine.begin(), mine.end(), [](auto* x, auto* y) { return x->order < y->order; });
    for (ColliderState* c : mine) {
        unplace(*c);
        place(*c, &s);
    }
    // A body without solid colliders was not rebuilt by place; this call gives it its pose and
    // puts it into the world.
    rebuildBody(s);
}

// Removes a body and gives its colliders a new home. The reference is invalid after this call.
void PhysicsWorld::Impl::removeBody(BodyState& s) {
    if (s.inWorld) wakeAround(*s.rigid);
    removeBodyFromWorld(s);
    // The rigid body points to the compound, so it is switched to the empty shape before the
    // compound is freed.
    s.rigid->setCollisionShape(s.empty.get());
    s.compound.reset();  // its children's shapes are rebuilt below
    // A copy is walked because the state's own list is cleared now, while the colliders still have
    // to be visited twice.
    std::vector<ColliderState*> attached = s.colliders;
    s.colliders.clear();
    // Clearing the state first keeps resolveOwner from finding this body again when the colliders
    // look for an owner below.
    s.component->setState(nullptr);
    // The colliders are detached by hand here: unplace would rebuild this body for each solid
    // child, and that would put it back into the world.
    for (ColliderState* c : attached) {
        if (c->object) {
            world->removeCollisionObject(c->object.get());
            c->object.reset();
        }
        c->body = nullptr;
        c->placement = Placement::Outside;
        c->childIndex = -1;
    }
    // Its colliders that stay (on objects that stay active) become static or join a body above.
    for (ColliderState* c : attached) {
        if (c->collider->isActiveAndEnabled()) place(*c, resolveOwner(*c->collider));
        else removeCollider(*c);
    }
    const size_t i = s.index;
    std::swap(bodies[i], bodies.back());
    bodies[i]->index = i;
    bodies.pop_back();  // destroys s
}

void PhysicsWorld::Impl::addBodyToWorld(BodyState& s) {
    if (s.inWorld) return;
    world->addRigidBody(s.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    s.inWorld = true;
    // Kinematic bodies are kept from sleeping so that their moves are taken up at each step;
    // dynamic ones start awake with a fresh sleep timer.
    if (s.kinematic) {
        s.rigid->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        s.rigid->forceActivationState(ACTIVE_TAG);
        s.rigid->setDeactivationTime(0);
    }
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyState& s) {
    if (!s.inWorld) return;
    world->removeRigidBody(s.rigid.get());
    s.inWorld = false;
}

// Carries mass, inertia, gravity, constraints and damping into Bullet. The compound must be the
// current one, since the inertia comes from it, which is why rebuildBody calls this after swapping
// shapes.
void PhysicsWorld::Impl::applyBodySettings(BodyState& s) {
    btRigidBody& r = *s.rigid;
    if (s.kinematic) {
        // Bullet marks a body of zero mass as static, so the flags are corrected after this call
        // and not before it.
        r.setMassProps(0, btVector3(0, 0, 0));
        // Kinematic, not static: Bullet then derives its velocity from how it is moved.
        r.setCollisionFlags((r.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
        r.setLinearFactor(btVector3(1, 1, 1));
        r.setAngularFactor(btVector3(1, 1, 1));
        r.setGravity(btVector3(0, 0, 0));
    } else {
        const double mass = std::max(s.mass, kMinMass);
        btVector3 inertia(0, 0, 0);
        // A lone shape works out its own inertia; for several shapes Bullet's compound estimates
        // it from the box around them.
        if (s.compound && s.compound->getNumChildShapes() == 1) {
            s.compound->getChildShape(0)->calculateLocalInertia(mass, inertia);
        } else if (s.compound && s.compound->getNumChildShapes() > 1) {
            s.compound->calculateLocalInertia(mass, inertia);
        } else {
            // A solid ball has inertia 2/5 · m · r², and r² is 0.25 here: a mass of 10 kg gives 1
            // kg·m² on each axis.
            const double i = 0.4 * mass * 0.25;  // a ball of 0.5 m radius for a body without solid shapes
            inertia = btVector3(i, i, i);
        }
        r.setCollisionFlags(r.getCollisionFlags() &
                            ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        r.setMassProps(mass, inertia);
        r.updateInertiaTensor();
        // Bullet stores gravity as a force made from the current mass, so this has to follow
        // setMassProps.
        r.setGravity(s.useGravity ? toBt(settings.gravity) : btVector3(0, 0, 0));
        // A factor of 0 removes motion along an axis and 1 keeps it. Constraints of 80 (16 + 64)
        // give angular factors (0, 1, 0): the body can turn about Y alone.
        const int c = s.constraints;
        const btVector3 linear(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1);
        const btVector3 angular(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1);
        r.setLinearFactor(linear);
        r.setAngularFactor(angular);
        // Frozen axes hold still from now on, whatever they were doing.
        r.setLinearVelocity(r.getLinearVelocity() * linear);
        r.setAngularVelocity(r.getAngularVelocity() * angular);
    }
    // Drag 1 becomes a damping of 1 - e^-1, about 0.632. Negative drag counts as 0, so it cannot
    // speed a body up.
    r.setDamping(dampingOf(s.drag), dampingOf(s.angularDrag));
}

void PhysicsWorld::Impl::bodyChanged(BodyState& s) {
    const Rigidbody& b = *s.component;
    const bool wasKinematic = s.kinematic;
    s.mass = b.mass;
    s.drag = b.drag;
    s.angularDrag = b.angularDrag;
    s.useGravity = b.useGravity;
    s.kinematic = b.isKinematic;
    s.constraints = b.constraints;
    // As long as the body stays of the same kind, its settings can change in place and it need not
    // leave the world.
    if (s.kinematic == wasKinematic) {
        applyBodySettings(s);
        wake(s);
        return;
    }
    // Re-added so Bullet and our pair filter see the new kind.
    removeBodyFromWorld(s);
    applyBodySettings(s);
    if (!s.kinematic) {  // a body let go by its mover starts at rest where it is
        s.rigid->setLinearVelocity(btVector3(0, 0, 0));
        s.rigid->setAngularVelocity(btVector3(0, 0, 0));
        // Bullet derives a kinematic body's velocity from the step between the interpolation pose
        // and the current one. Setting both equal and zeroing the velocities clears what the last
        // move left behind.
        s.rigid->setInterpolationWorldTransform(s.rigid->getWorldTransform());
        s.rigid->setInterpolationLinearVelocity(btVector3(0, 0, 0));
        s.rigid->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    }
    addBodyToWorld(s);
    wake(s);
    // Triangle meshes ride only on kinematic bodies.
    std::vector<ColliderState*> meshes;
    // The meshes are gathered first because unplace and place change s.colliders, which would
    // break a loop over it. Triggers are left out: they are followers under both kinds of body.
    for (ColliderState* c : s.colliders)
        if (c->desc.kind == ShapeKind::Mesh && !c->trigger) meshes.push_back(c);
    for (ColliderState* c : meshes) {
        unplace(*c);
        place(*c, &s);
    }
}

// Builds the body's compound, centre of mass and Bullet pose again from its Child colliders and
// the object's transform, keeping the velocity of a dynamic body. It also puts a body into the
// world that was not there yet.
void PhysicsWorld::Impl::rebuildBody(BodyState& s) {
    const Transform& bt = s.component->transform();
    const Pose pose = poseOf(bt);
    const Quat inverse = glm::inverse(pose.rotation);
    std::vector<ColliderState*> children;
    glm::dvec3 weighted(0);
    double volume = 0;
    for (ColliderState* c : s.colliders) {
        if (c->placement != Placement::Child) continue;
        const Transform& ct = c->collider->transform();
        // The offset is in the body's rotated frame but in real metres: the collider's point is
        // taken in world space, scale included, and just the body's position and rotation are
        // undone.
        c->relative.position = inverse * (ct.transformPoint(c->center) - pose.position);
        c->relative.rotation = glm::normalize(inverse * ct.rotation());
        c->relative.scale = c->scale;
        // Volumes 1 and 3 with centres at x = 0 and x = 4 give (0 * 1 + 4 * 3) / 4 = 3.
        weighted += glm::dvec3(c->relative.position) * c->volume;
        volume += c->volume;
        children.push_back(c);
    }
    // Uniform density: the centre of mass is the volume-weighted centre of the solid shapes.
    s.centerOfMass = volume > 0 ? Vec3(weighted / volume) : Vec3(0);

    std::unique_ptr<btCompoundShape> compound;
    if (!children.empty()) {
        compound = std::make_unique<btCompoundShape>(true, int(children.size()));
        for (ColliderState* c : children) {
            // The index is noted as the child goes in, so that syncBeforeStep can later move this
            // child without a rebuild.
            c->childIndex = compound->getNumChildShapes();
            // Bullet turns a body about the origin of its shape, so the children are shifted until
            // the centre of mass lies there.
            compound->addChildShape(toBt(c->relative.position - s.centerOfMass, c->relative.rotation), c->shape.get());
        }
    }
    // The velocities are read now and set again after the settings are applied, through the new
    // axis factors, so a rebuild does not stop a moving body.
    const btVector3 v = s.rigid->getLinearVelocity(), w = s.rigid->getAngularVelocity();
    // Leaving the world drops the cached pairs and contacts, whose child indices refer to the old
    // compound.
    removeBodyFromWorld(s);
    // The rigid body gets its new shape before the next line frees the old compound, to which it
    // pointed until now.
    s.rigid->setCollisionShape(compound ? static_cast<btCollisionShape*>(compound.get()) : s.empty.get());
    s.compound = std::move(compound);
    s.rigid->setCenterOfMassTransform(toBt(pose.position + pose.rotation * s.centerOfMass, pose.rotation));
    applyBodySettings(s);
    if (!s.kinematic) {
        s.rigid->setLinearVelocity(v * s.rigid->getLinearFactor());
        s.rigid->setAngularVelocity(w * s.rigid->getAngularFactor());
    }
    addBodyToWorld(s);
    // The pose is recorded as already seen, so the next step does not take it for a move from
    // outside. The count tells followers that their body may have moved.
    s.lastPose = pose;
    ++s.poseCount;
    s.chain.take(bt, nullptr);
    for (ColliderState* c : s.colliders)
        if (c->placement == Placement::Follower) syncOwnObject(*c, poseOf(c->collider->transform()));
}

// Undoes the shift to the centre of mass. With the centre at (0, 1, 0), no rotation and Bullet's
// origin at (0, 5, 0), the object is at (0, 4, 0). The scale comes from the last known pose, as
// Bullet has none.
Pose PhysicsWorld::Impl::objectPose(const BodyState& s) const {
    const btTransform& xf = s.rigid->getWorldTransform();
    const Quat r = toQuat(xf.getRotation());
    const btVector3 origin = xf.getOrigin() - xf.getBasis() * toBt(s.centerOfMass);
    return {toVec(origin), r, s.lastPose.scale};
}

void PhysicsWorld::Impl::wake(BodyState& s) {
    // Kinematic bodies are kept awake by their activation state, so there is nothing to do for
    // them.
    if (!s.kinematic) s.rigid->activate(true);
}

// Writes the transform first and reads the full pose back, so the part passed as null keeps its
// present value. A waiting kinematic target of the same part is dropped, as it would otherwise
// undo the jump at the next step.
void PhysicsWorld::Impl::teleport(BodyState& s, const Vec3* position, const Quat* rotation) {
    Transform& t = s.component->transform();
    if (position) {
        t.setPosition(*position);
        s.movePosition.reset();
    }
    if (rotation) {
        t.setRotation(glm::normalize(*rotation));
        s.moveRotation.reset();
    }
    const Pose pose = poseOf(t);
    const btTransform xf = toBt(pose.position + pose.rotation * s.centerOfMass, pose.rotation);
    s.rigid->setWorldTransform(xf);
    s.rigid->setInterpolationWorldTransform(xf);  // a jump, not a sweep: no velocity from it
    if (s.inWorld) world->updateSingleAabb(s.rigid.get());
    s.lastPose = pose;
    ++s.poseCount;
    s.chain.take(t, nullptr);
    for (ColliderState* c : s.colliders)
        if (c->placement == Placement::Follower) syncOwnObject(*c, poseOf(c->collider->transform()));
    wake(s);
}

// ---- The step --------------------------------------------------------------------------------

void PhysicsWorld::Impl::syncBeforeStep(float dt) {
    // Bodies first: their poses decide where the colliders on them are.
    std::vector<BodyState*> scaled;
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyState& b = *bodies[i];
        const Rigidbody& rb = *b.component;
        if (rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.useGravity ||
            rb.isKinematic != b.kinematic || rb.constraints != b.constraints)
            bodyChanged(b);
        Transform& t = b.component->transform();
        // Targets are written to the transform and consumed. The chain check below then sees the
        // move and passes it on, just as for a transform moved directly.
        if (b.kinematic) {
            if (b.movePosition) t.setPosition(*b.movePosition);
            if (b.moveRotation) t.setRotation(*b.moveRotation);
            b.movePosition.reset();
            b.moveRotation.reset();
        }
        if (b.chain.check(t) == TransformChain::Change::None) continue;
        const Pose pose = poseOf(t);
        // A collider's chain stops below its body, so it cannot show that the body's scale
        // changed. These bodies are noted for the second loop.
        if (pose.scale != b.lastPose.scale) scaled.push_back(&b);
        const btTransform xf = toBt(pose.position + pose.rotation * b.centerOfMass, pose.rotation);
        // For a kinematic body the interpolation pose is left at the old place, and Bullet gets
        // its velocity from the difference: 0.1 m in a step of 0.02 s is 5 m/s.
        b.rigid->setWorldTransform(xf);
        if (!b.kinematic) {  // moved from outside: a teleport that keeps the velocity
            b.rigid->setInterpolationWorldTransform(xf);
            b.rigid->activate(true);
        }
        if (b.inWorld) world->updateSingleAabb(b.rigid.get());
        b.lastPose = pose;
        ++b.poseCount;
        b.chain.take(t, nullptr);
    }

    // Colliders to be placed again are collected and handled after the walk, because placing them
    // rebuilds compounds and renumbers the children the walk relies on.
    std::vector<ColliderState*> changed, moved;
    for (size_t i = 0; i < colliders.size(); ++i) {
        // Every collider is looked at (its fields may be written directly), so the walk waits
        // on memory: fetch the state, the component and the object of those a few ahead.
        if (i + 8 < colliders.size()) __builtin_prefetch(colliders[i + 8].get());
        // The distances are staggered because each address is read from the data before it: the
        // state is fetched eight ahead, its component four ahead, and the object that component
        // names two ahead.
        if (i + 4 < colliders.size()) __builtin_prefetch(colliders[i + 4]->collider);
        if (i + 2 < colliders.size()) __builtin_prefetch(&colliders[i + 2]->collider->gameObject());
        ColliderState& s = *colliders[i];
        const Collider& c = *s.collider;
        // The layer takes effect without a rebuild, since contacts read it from the state when
        // they are judged.
        s.layer = std::clamp(c.gameObject().layer(), 0, 31);
        if (fieldsDiffer(s)) {
            changed.push_back(&s);
            continue;
        }
        const Transform& t = c.transform();
        const TransformChain::Change change = s.chain.check(t);
        if (change == TransformChain::Change::Reparented) {
            moved.push_back(&s);  // maybe under another body now
            continue;
        }
        const bool bodyScaled = s.body && std::find(scaled.begin(), scaled.end(), s.body) != scaled.end();
        // A follower's chain ends at its body's object: it also moves when that body did.
        const bool bodyMoved = s.placement == Placement::Follower && s.body->poseCount != s.bodyPoseSeen;
        if (change == TransformChain::Change::None && !bodyScaled && !bodyMoved) continue;
        // The count is stored before the pose is applied, so a follower of a resting body is
        // skipped from the next step on.
        if (s.placement == Placement::Follower) s.bodyPoseSeen = s.body->poseCount;
        const Pose pose = poseOf(t);
        if (pose.scale != s.scale) {
            moved.push_back(&s);  // the shape is built again at the new scale
            continue;
        }
        switch (s.placement) {
            case Placement::Static:
            case Placement::Follower: syncOwnObject(s, pose); break;
            case Placement::Child: {
                // The first loop has already refreshed lastPose, so the collider is measured
                // against where the body is in this step.
                const Pose& bp = s.body->lastPose;
                const Quat inverse = glm::inverse(bp.rotation);
                const Vec3 rel = inverse * (t.transformPoint(s.center) - bp.position);
                // For unit quaternions the absolute dot product is 1 when they describe the same
                // rotation, as q and -q do. Together with the 0.01 mm position limit this keeps
                // rounding noise from waking the body at each step.
                const Quat relRot = glm::normalize(inverse * pose.rotation);
                // Moved on its body (an animated limb): its place in the compound follows.
                if (glm::length(rel - s.relative.position) > 1e-5f || std::abs(glm::dot(relRot, s.relative.rotation)) < 1 - 1e-7f) {
                    s.relative.position = rel;
                    s.relative.rotation = relRot;
                    // Only the child's place in the compound changes; the centre of mass stays
                    // that of the last rebuild, so the same offset must be subtracted as there.
                    s.body->compound->updateChildTransform(s.childIndex, toBt(rel - s.body->centerOfMass, relRot), true);
                    wake(*s.body);
                }
                break;
            }
            case Placement::Outside: break;
        }
        // The new values become the reference for the next check, with the same end as before.
        // Colliders that left the loop early get theirs in place.
        s.chain.take(t, s.chain.stop());
    }
    for (ColliderState* s : changed) colliderChanged(*s);
    // The owner is looked up again because a new parent can mean another body, or none. The shape
    // is built again at the present scale on the way.
    for (ColliderState* s : moved) {
        unplace(*s);
        place(*s, resolveOwner(*s->collider));
    }

    // Accelerations act over this step; contacts report the velocities bodies come in with.
    for (auto& owned : bodies) {
        BodyState& b = *owned;
        // An acceleration of 10 m/s² over a step of 0.02 s adds 0.2 m/s, and frozen axes take
        // nothing through the linear factor.
        if (!b.kinematic) {
            btRigidBody& r = *b.rigid;
            if (b.pendingAcceleration != Vec3(0))
                r.setLinearVelocity(r.getLinearVelocity() + toBt(b.pendingAcceleration) * double(dt) * r.getLinearFactor());
            if (b.pendingAngularAcceleration != Vec3(0))
                r.setAngularVelocity(r.getAngularVelocity() +
                                     toBt(b.pendingAngularAcceleration) * double(dt) * r.getAngularFactor());
            // Read before the solver runs: after it, a body that hit the floor has already lost
            // its falling speed, and the contact report would show next to none.
            b.velocityBeforeStep = toVec(r.getLinearVelocity());
        }
        // Cleared for kinematic bodies as well, so an acceleration given to one does not take
        // effect later when it becomes dynamic.
        b.pendingAcceleration = Vec3(0);
        b.pendingAngularAcceleration = Vec3(0);
    }
}

// Copies the simulated poses of dynamic bodies to their transforms. It runs before collectPairs,
// which needs the kinematic velocities set here, and before the callbacks, which then see the new
// transforms.
void PhysicsWorld::Impl::writeBack() {
    for (auto& owned : bodies) {
        BodyState& b = *owned;
        if (b.kinematic) {
            b.velocityBeforeStep = toVec(b.rigid->getLinearVelocity());  // what its move this step amounts to
            continue;
        }
        const Pose pose = objectPose(b);
        // A sleeping body gives the same pose again, so its transform is left untouched.
        if (pose.position == b.lastPose.position && pose.rotation == b.lastPose.rotation) continue;
        Transform& t = b.component->transform();
        t.setPosition(pose.position);
        t.setRotation(pose.rotation);
        b.lastPose = pose;
        ++b.poseCount;
        // Taking the chain again marks this write as known; without it the next step would treat
        // the body as teleported and wake it.
        b.chain.take(t, nullptr);
    }
}

// Goes through the contacts Bullet just found, removes those whose layers do not touch and sets
// friction and bounce on the others from both materials.
void PhysicsWorld::Impl::afterNarrowphase() {
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;  // trigger pairs push nothing
        // Counts down because removeContactPoint moves the last point into the gap; counting up
        // would skip that point.
        for (int j = m->getNumContacts() - 1; j >= 0; --j) {
            btManifoldPoint& p = m->getContactPoint(j);
            const ColliderState* a = colliderAt(o0, p.m_index0);
            const ColliderState* b = colliderAt(o1, p.m_index1);
            if (!a || !b || !layersTouch(a->layer, b->layer)) {
                m->removeContactPoint(j);
                continue;
            }
            // Averages, as documented on PhysicMaterial. Bullet has one friction coefficient
            // and no sliding test of its own, so the dynamic friction is used throughout.
            p.m_combinedFriction = std::max(0.0f, (a->material.dynamicFriction + b->material.dynamicFriction) * 0.5f);
            // Bounciness 0.5 against 0 gives 0.25, and the clamp keeps contacts from adding energy
            // when a material exceeds 1.
            p.m_combinedRestitution = std::clamp((a->material.bounciness + b->material.bounciness) * 0.5f, 0.0f, 1.0f);
        }
    }
}

// Sums Bullet's contact points up into one record for each touching pair of colliders, keyed by
// their registration orders with the lower first.
void PhysicsWorld::Impl::collectPairs(std::map<std::pair<uint64_t, uint64_t>, PairRecord>& out) const {
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            ColliderState* a = colliderAt(o0, p.m_index0);
            ColliderState* b = colliderAt(o1, p.m_index1);
            if (!a || !b || a == b || (a->body && a->body == b->body)) continue;
            const bool trigger = a->trigger || b->trigger;
            // A trigger pair has to overlap, while a solid pair counts up to one centimetre apart.
            // Without that margin a resting box would flicker between Enter and Exit.
            if (p.getDistance() > (trigger ? 0.0 : kContactMargin)) continue;
            if (!layersTouch(a->layer, b->layer) || !mayReport(a->body, b->body, trigger)) continue;
            // Bullet's normal points from b towards a.
            Vec3 normal = toVec(p.m_normalWorldOnB);
            // Swapping the sides makes the key the same whichever object Bullet lists first, and
            // the normal is turned so that it still points towards a.
            if (a->order > b->order) {
                std::swap(a, b);
                normal = -normal;
            }
            // Several points, even from different manifolds, can belong to one pair. The lookup
            // creates an empty record the first time, which the null collider reveals, and later
            // points add to it.
            PairRecord& r = out[{a->order, b->order}];
            if (!r.a.collider) {
                r.a = {a->collider, a->collider->lifetimeToken(), a->order};
                r.b = {b->collider, b->collider->lifetimeToken(), b->order};
                r.trigger = trigger;
                // Static colliders count as standing still. If a falls at (0, -5, 0) onto a static
                // b, the relative velocity for a is (0, 5, 0).
                const Vec3 va = a->body ? a->body->velocityBeforeStep : Vec3(0);
                const Vec3 vb = b->body ? b->body->velocityBeforeStep : Vec3(0);
                r.relativeVelocityForA = vb - va;
            }
            // Trigger pairs carry no contact points. For solid pairs the reported point is halfway
            // between the two surfaces.
            if (!trigger)
                r.contacts.push_back({toVec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5), normal,
                                      float(p.getDistance())});
        }
    }
}

namespace {

// Whether a pair began touching in this step, still touches, or has stopped.
enum class Phase { Enter,
                   Stay,
                   Exit };

// The token is tested before the pointer is followed, because the collider may have been destroyed
// by a callback. The order check rejects a collider that left and joined again since the record
// was made.
bool live(const PhysicsWorld::Impl& impl, const PairSide& s) {
    if (s.token.expired()) return false;
    const ColliderState* state = s.collider->state();
    return state && state->impl == &impl && state->order == s.order;
}

// Tells every enabled component of `receiver`'s own object about `other`; stops as soon as
// either collider has left the world (a callback may disable or destroy anything).
void deliver(const PhysicsWorld::Impl& impl, const PairRecord& r, bool toA, Phase phase) {
    const PairSide& receiver = toA ? r.a : r.b;
    const PairSide& other = toA ? r.b : r.a;
    if (!live(impl, receiver) || !live(impl, other)) return;
    // A snapshot of the object's components, each with its token: a callback may add, disable
    // or destroy any of them. Objects rarely carry many, so the snapshot is kept on the stack.
    struct Target {
        Component* component;
        std::weak_ptr<const void> token;
    };
    // Up to twelve components need no allocation.
    constexpr size_t kOnStack = 12;
    std::array<Target, kOnStack> onStack;
    std::vector<Target> onHeap;
    size_t count = 0;
    receiver.collider->gameObject().forEachComponent([&](Component& c) {
        // When a thirteenth component turns up, the twelve on the stack move to the vector, so the
        // targets lie in one contiguous array either way.
        if (count == kOnStack) onHeap.assign(std::make_move_iterator(onStack.begin()), std::make_move_iterator(onStack.end()));
        if (count < kOnStack) onStack[count] = {&c, c.lifetimeToken()};
        else onHeap.push_back({&c, c.lifetimeToken()});
        ++count;
    });
    Target* targets = count <= kOnStack ? onStack.data() : onHeap.data();
    Collision collision;
    if (!r.trigger && phase != Phase::Exit) {
        collision.contacts = r.contacts;
        // The record's normals point towards a, so they are turned round in the copy that b
        // receives.
        if (!toA)
            for (ContactPoint& p : collision.contacts) p.normal = -p.normal;
    }
    collision.relativeVelocity = toA ? r.relativeVelocityForA : -r.relativeVelocityForA;
    for (size_t i = 0; i < count; ++i) {
        // Checked again before each call, since the callback just made may have removed either
        // collider.
        if (!live(impl, receiver) || !live(impl, other)) return;
        // A component destroyed or disabled by an earlier callback gets no call. The token comes
        // first because the pointer may no longer be valid.
        if (targets[i].token.expired() || !targets[i].component->isActiveAndEnabled()) continue;
        Component& c = *targets[i].component;
        Collider& o = *other.collider;
        if (r.trigger) {
            if (phase == Phase::Enter) c.OnTriggerEnter(o);
            else if (phase == Phase::Stay) c.OnTriggerStay(o);
            else c.OnTriggerExit(o);
            continue;
        }
        collision.collider = &o;
        // The body is looked up for each receiver, as an earlier callback may have changed it.
        collision.rigidbody = o.attachedRigidbody();
        collision.gameObject = &o.gameObject();
        collision.transform = &o.transform();
        if (phase == Phase::Enter) c.OnCollisionEnter(collision);
        else if (phase == Phase::Stay) c.OnCollisionStay(collision);
        else c.OnCollisionExit(collision);
    }
}

}  // namespace

// Compares this step's pairs with those of the last: a key in both is Stay, a new one Enter, and
// one that is gone Exit. The map is walked in key order, so callbacks come in order of
// registration and not in Bullet's order.
void PhysicsWorld::Impl::dispatch(std::map<std::pair<uint64_t, uint64_t>, PairRecord>&& now) {
    std::vector<std::pair<const PairRecord*, Phase>> events;
    events.reserve(now.size());
    for (const auto& [key, record] : now) events.emplace_back(&record, touching.count(key) ? Phase::Stay : Phase::Enter);
    std::vector<PairRecord> exits;
    for (auto& [key, record] : touching)
        if (!now.count(key)) exits.push_back(std::move(record));
    // The new pairs become `touching` without a copy; `events` keeps pointing at them, so while
    // callbacks run, a collider that leaves has its pairs dropped only once they are done.
    touching.swap(now);
    dispatching = true;
    // The side registered first hears of the pair first. Exits follow after the Enter and Stay
    // calls of all pairs.
    for (const auto& [record, phase] : events) {
        deliver(*this, *record, true, phase);
        deliver(*this, *record, false, phase);
    }
    for (const PairRecord& record : exits) {
        deliver(*this, record, true, Phase::Exit);
        deliver(*this, record, false, Phase::Exit);
    }
    dispatching = false;
    // Pairs of colliders that left during the callbacks are erased now that no event points into
    // the map. This keeps them from sending an Exit at the next step.
    for (uint64_t order : droppedWhileDispatching) dropPairs(order);
    droppedWhileDispatching.clear();
}

void PhysicsWorld::Impl::step(float dt) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(dt > 0)) return;
    syncBeforeStep(dt);
    // The wheels take their controls, and find the body under them, before the step they act in.
    for (WheelVehicle* v : vehicles) v->beforeStep(dt);
    // One fixed step of exactly dt: no sub-steps and no interpolation of poses.
    world->stepSimulation(dt, 0, dt);
    writeBack();
    std::map<std::pair<uint64_t, uint64_t>, PairRecord> now;
    collectPairs(now);
    // The callbacks come last, when Bullet is no longer stepping, so they can add and remove
    // bodies and colliders.
    dispatch(std::move(now));
}

// ---- Casts -----------------------------------------------------------------------------------

namespace {

// What both kinds of cast keep: the nearest acceptable hit.
struct CastFilter {
    const PhysicsWorld::Impl* impl;
    btVector3 origin;
    double radius;
    uint32_t layerMask;
    bool hitTriggers;
    // Remembers the answer for a collider, as the same one may be asked about in the object test
    // and again for each hit. It is mutable because the tests are const.
    mutable std::vector<std::pair<const ColliderState*, bool>> startsInside;  // cache per collider

    bool acceptsCollider(const ColliderState* c) const {
        if (!c) return false;
        // The layer is read from the object itself, so a change shows in casts before the next
        // step copies it to the state.
        const int layer = std::clamp(c->collider->gameObject().layer(), 0, 31);
        if (!(layerMask & (1u << layer))) return false;
        return hitTriggers || !c->trigger;
    }
    // Whether an object may give a reportable hit. Convex shapes that hold the cast's start are
    // never reported, so they are left out here: Bullet would otherwise run its penetration
    // solver on each (a ground probe starts inside its own body's capsule every step).
    bool acceptsObject(const btBroadphaseProxy* proxy) const {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // A body passes if at least one child could give a hit; the others are sorted out when
        // their hits arrive. Without this, one child around the start would hide the rest of the
        // body.
        if (bodyOf(o)) {
            const btCollisionShape* shape = o->getCollisionShape();
            if (!shape || !shape->isCompound()) return true;
            const int children = static_cast<const btCompoundShape*>(shape)->getNumChildShapes();
            for (int i = 0; i < children; ++i)
                if (mayHit(colliderAt(o, i), o, i)) return true;
            return false;
        }
        return mayHit(static_cast<const ColliderState*>(o->getUserPointer()), o, -1);
    }
    bool mayHit(const ColliderState* c, const btCollisionObject* o, int child) const {
        if (!acceptsCollider(c)) return false;
        // Concave meshes go through without the inside test, which would visit triangles;
        // nearerHit makes that test if the cast really hits one.
        return !c->shape || c->shape->isConcave() || !overlapsStart(c, o, child);
    }
    // Shapes that already hold the cast's start are not reported.
    bool overlapsStart(const ColliderState* c, const btCollisionObject* o, int child) const {
        for (const auto& [state, inside] : startsInside)
            if (state == c) return inside;
        const btCollisionShape& shape = *c->shape;
        const btTransform xf = shapeWorldTransform(o, child);
        bool inside;
        // A ray has no radius and so cannot start inside a surface. For a sphere of radius 0.5, a
        // triangle 0.3 m from its centre counts as overlapping, since 0.3 is below 0.4999.
        if (shape.isConcave()) inside = radius > 0 && meshDistance(shape, xf, origin, radius) < radius - kOverlapTolerance;
        else inside = signedDistance(shape, xf, origin) < radius - kOverlapTolerance;
        startsInside.emplace_back(c, inside);
        return inside;
    }
    // The collider hit on child `child` of `o` when that hit is reportable and nearer than the
    // best one so far (at `closest`, when there is one); else null.
    const ColliderState* nearerHit(const btCollisionObject* o, int child, double fraction, bool haveBest,
                                   double closest) const {
        const ColliderState* c = colliderAt(o, child);
        // The cheap tests come first and the overlap test last. At equal fractions the hit found
        // earlier is kept.
        if (!acceptsCollider(c) || (haveBest && fraction >= closest) || overlapsStart(c, o, child)) return nullptr;
        return c;
    }
};

// Receives Bullet's ray hits in no particular order and keeps the nearest one the filter accepts.
struct RayCallback : btCollisionWorld::RayResultCallback {
    CastFilter filter;
    const ColliderState* best = nullptr;
    btVector3 normal{0, 1, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.acceptsObject(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For compounds Bullet puts the child number in m_triangleIndex. For a mesh it is a
        // triangle number, which colliderAt ignores as the shape is not a compound.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderState* c = filter.nearerHit(r.m_collisionObject, child, r.m_hitFraction, best, m_closestHitFraction);
        // Returning the old fraction leaves the search range as it was, so a refused hit does not
        // hide the colliders behind it.
        if (!c) return m_closestHitFraction;
        best = c;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // Some Bullet tests give the normal in the object's frame; it is rotated then, without a
        // translation, as it is a direction.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

// The same as RayCallback for a moving sphere, but it also keeps the contact point, which lies on
// the surface and not on the path of the centre.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    CastFilter filter;
    const ColliderState* best = nullptr;
    const btCollisionObject* bestObject = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 1, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.acceptsObject(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ColliderState* c = filter.nearerHit(r.m_hitCollisionObject, child, r.m_hitFraction, best, m_closestHitFraction);
        if (!c) return m_closestHitFraction;
        best = c;
        bestObject = r.m_hitCollisionObject;
        m_closestHitFraction = r.m_hitFraction;
        // In spite of its name this point is in world space for sweeps, so it is not transformed.
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

}  // namespace

bool PhysicsWorld::Impl::cast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit,
                              float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) const {
    const float length = glm::length(direction);
    // The negated comparisons also refuse NaN. An infinite maxDistance passes and is cut to a
    // finite length below, as Bullet needs an end point.
    if (!(length > 1e-12f) || !std::isfinite(length) || !(maxDistance >= 0) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z) || !std::isfinite(radius))
        return false;
    const double distance = std::min(maxDistance, kMaxCastDistance);
    if (!(distance > 0)) return false;  // nothing lies ahead of a start that overlaps nothing reportable
    const btVector3 from = toBt(origin);
    // Dividing by the length makes distances metres whatever the length of `direction`: (0, 0, 5)
    // casts no further than (0, 0, 1).
    const btVector3 dir = toBt(direction) / double(length);
    const btVector3 to = from + dir * distance;
    CastFilter filter{this, from, std::max(0.0, double(radius)), layerMask, triggers == QueryTriggerInteraction::Collide || (triggers == QueryTriggerInteraction::UseGlobal && settings.queriesHitTriggers), {}};
    const ColliderState* best = nullptr;
    double fraction = 0;
    btVector3 point, normal;
    // A zero radius takes Bullet's ray test; a positive one sweeps a sphere from start to end
    // without turning it.
    if (filter.radius <= 0) {
        RayCallback cb;
        cb.filter = filter;
        world->rayTest(from, to, cb);
        best = cb.best;
        fraction = cb.m_closestHitFraction;
        // The ray's hit point follows from the fraction: from 0 to 40 m, a fraction of 0.25 lies
        // at 10 m.
        point = from.lerp(to, fraction);
        normal = cb.normal;
    } else {
        SweepCallback cb;
        cb.filter = filter;
        btSphereShape sphere(filter.radius);
        world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                               btTransform(btQuaternion::getIdentity(), to), cb, 0);
        best = cb.best;
        fraction = cb.m_closestHitFraction;
        point = cb.point;
        normal = cb.normal;
    }
    if (!best) return false;
    if (hit) {
        // A normal too short to normalize is replaced by the direction back along the cast, so
        // callers still get a unit vector.
        if (normal.length2() > 1e-12) normal.normalize();
        else normal = -dir;
        if (normal.dot(dir) > 0) normal = -normal;  // always facing back along the cast
        hit->point = toVec(point);
        hit->normal = toVec(normal);
        // The fraction refers to the shortened cast, so it is multiplied by `distance` and not by
        // maxDistance, which may be infinite.
        hit->distance = float(fraction * distance);
        hit->collider = best->collider;
    }
    return true;
}

// ---- The public face ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : impl_(std::make_unique<Impl>(settings)) {}
// Defined here because Impl is complete in this file, as its unique_ptr requires.
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return impl_->settings.gravity; }

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->settings.gravity = g;
    impl_->world->setGravity(toBt(g));
    // Bodies are flagged to ignore the world's gravity, so the new value is given to each dynamic
    // one and it is woken to feel it. Kinematic bodies pick it up in applyBodySettings when they
    // are let go.
    for (auto& b : impl_->bodies)
        if (!b->kinematic) {
            b->rigid->setGravity(b->useGravity ? toBt(g) : btVector3(0, 0, 0));
            impl_->wake(*b);
        }
}

bool PhysicsWorld::queriesHitTriggers() const { return impl_->settings.queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool on) { impl_->settings.queriesHitTriggers = on; }

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
        // Both directions are stored so that layersTouch can look at one entry in either order:
        // ignoring 3 and 8 sets bit 8 of ignore[3] and bit 3 of ignore[8].
        impl_->ignore[a] |= 1u << b;
        impl_->ignore[b] |= 1u << a;
    } else {
        impl_->ignore[a] &= ~(1u << b);
        impl_->ignore[b] &= ~(1u << a);
    }
    for (auto& body : impl_->bodies) impl_->wake(*body);  // resting pairs are judged again
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    // Layers outside 0 to 31 are reported as not ignored, in line with ignoreLayerCollision, which
    // does nothing for them.
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !impl_->layersTouch(a, b);
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction triggers) const {
    return impl_->cast(origin, 0, direction, &hit, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           QueryTriggerInteraction triggers) const {
    return impl_->cast(origin, 0, direction, nullptr, maxDistance, layerMask, triggers);
}

bool PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) const {
    // A radius of zero, below zero or NaN turns the sweep into a plain ray instead of failing.
    if (!(radius > 0)) return impl_->cast(origin, 0, direction, &hit, maxDistance, layerMask, triggers);
    return impl_->cast(origin, radius, direction, &hit, maxDistance, layerMask, triggers);
}

int PhysicsWorld::bodyCount() const { return int(impl_->bodies.size()); }
// Counts registered colliders, including those placed Outside that take no part in contacts or
// casts.
int PhysicsWorld::colliderCount() const { return int(impl_->colliders.size()); }

void PhysicsWorld::add(Collider& c) { impl_->addCollider(c); }
void PhysicsWorld::remove(Collider& c) {
    // A collider without a state, or one registered in another world, is ignored, so this world
    // does not touch a state it does not own. The other forwarding calls for existing states test
    // the same.
    if (ColliderState* s = c.state(); s && s->impl == impl_.get()) impl_->removeCollider(*s);
}
void PhysicsWorld::add(Rigidbody& b) { impl_->addBody(b); }
void PhysicsWorld::remove(Rigidbody& b) {
    if (BodyState* s = b.state(); s && s->impl == impl_.get()) impl_->removeBody(*s);
}
void PhysicsWorld::colliderChanged(Collider& c) {
    if (ColliderState* s = c.state(); s && s->impl == impl_.get()) impl_->colliderChanged(*s);
}
void PhysicsWorld::bodyChanged(Rigidbody& b) {
    if (BodyState* s = b.state(); s && s->impl == impl_.get()) impl_->bodyChanged(*s);
}

}  // namespace sc::physics
