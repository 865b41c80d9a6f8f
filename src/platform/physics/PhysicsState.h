#pragma once
// Private to src/platform/physics: the physics world's data for each registered collider and
// body, and the world's implementation. Bullet's classes are only named here (declared, never
// included): their definitions stay in the .cpp files of this folder.

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btDefaultCollisionConfiguration;
class btDynamicsWorld;
class btQuaternion;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btTransform;
class btTriangleMesh;
class btVector3;

namespace sc {
class Log;
}

namespace sc::physics {

// The mesh a MeshCollider uses: its own, or the one of the MeshFilter beside it (Collider.cpp).
render::MeshRef colliderMesh(const MeshCollider& c);
// The point of triangle abc closest to p (Collider.cpp).
Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

class WheelVehicle;
struct ColliderState;
// The collider a collision object of a static or following collider stands for; null for bodies
// (PhysicsWorld.cpp).
const ColliderState* colliderOfObject(const btCollisionObject* o);
// The Bullet world under the implementation, for the actions that live in it (PhysicsWorld.cpp).
btDynamicsWorld& dynamicsWorld(PhysicsWorld::Impl& impl);

// Conversions between the game's maths and Bullet's (defined in PhysicsWorld.cpp).
btVector3 toBt(const Vec3& v);
btQuaternion toBt(const Quat& q);
btTransform toBt(const Vec3& p, const Quat& q);
Vec3 toVec(const btVector3& v);
Quat toQuat(const btQuaternion& q);

// A world pose with the scale the hierarchy gives (Transform::lossyScale).
struct Pose {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1, 1, 1};
};

// The local values of a transform and its ancestors up to `stop` (exclusive; null: the root),
// as last seen. Comparing them tells, without composing matrices, whether an object moved or
// was moved under another parent since then.
class TransformChain {
public:
    enum class Change { None,
                        Moved,
                        Reparented };
    void take(const Transform& from, const Transform* stop);
    // Levels whose stamp is unchanged are not compared; written ones with the same values keep
    // their new stamp, so a transform set to where it was costs one comparison next time.
    Change check(const Transform& from);
    const Transform* stop() const { return stop_; }

private:
    struct Level {
        const Transform* transform;  // compared by address only, never followed
        uint64_t stamp;              // Transform::stamp() when the values were taken
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    std::vector<Level> levels_;
    const Transform* stop_ = nullptr;
};

enum class ShapeKind { Box,
                       Sphere,
                       Capsule,
                       Mesh };

// The shape fields of a collider, as applied to the simulation.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 size{1, 1, 1};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    const render::Mesh* mesh = nullptr;
    uint64_t meshVersion = 0;
    bool operator==(const ShapeDesc&) const = default;
};

// Where a registered collider sits in the simulation.
enum class Placement {
    Outside,   // no shape (an empty mesh, a triangle mesh under a moving body): in no cast or contact
    Static,    // its own static collision object
    Child,     // a child shape of its body's compound
    Follower,  // its own collision object that follows its transform every step (triggers; meshes of kinematic bodies)
};

struct BodyState;

struct ColliderState {
    ~ColliderState();

    PhysicsWorld::Impl* impl = nullptr;
    Collider* collider = nullptr;
    uint64_t order = 0;  // registration order: callbacks are sorted by it
    size_t index = 0;    // position in Impl::colliders

    // Applied values (compared with the component's fields every step).
    ShapeDesc desc;
    bool trigger = false;
    Vec3 center{0, 0, 0};
    PhysicMaterial material;
    int layer = 0;
    Vec3 scale{1, 1, 1};      // the collider's lossy scale the shape was built with
    render::MeshRef meshRef;  // keeps the mesh alive while its triangles are in use

    BodyState* body = nullptr;  // the body it belongs to; null when static
    Placement placement = Placement::Outside;
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> shape;    // its user pointer is this state
    std::unique_ptr<btCollisionObject> object;  // Static and Follower only; its user pointer is this state
    double volume = 0;                          // m³ of the built shape, for the body's centre of mass
    int childIndex = -1;                        // Child: index in the body's compound
    Pose relative;                              // Child: pose relative to the body's object (position in the object's rotated frame, metres)
    TransformChain chain;                       // Static: up to the root; Child/Follower: up to the body's object
    bool meshUnderBodyReported = false;
    static constexpr uint64_t kNeverSeen = UINT64_MAX;
    uint64_t bodyPoseSeen = kNeverSeen;  // Follower: the body's poseCount when last synced
};

struct BodyState {
    ~BodyState();

    PhysicsWorld::Impl* impl = nullptr;
    Rigidbody* component = nullptr;
    uint64_t order = 0;
    size_t index = 0;  // position in Impl::bodies

    std::unique_ptr<btRigidBody> rigid;  // its user pointer is this state
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> empty;  // the shape of a body with no solid collider
    std::vector<ColliderState*> colliders;    // attached, in registration order
    Vec3 centerOfMass{0, 0, 0};               // from the object's origin, in its rotated frame (metres)
    bool inWorld = false;

    // Applied values.
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    int constraints = 0;

    TransformChain chain;                      // the body's object, up to the root
    Pose lastPose;                             // the object's world pose as last synced or written
    uint64_t poseCount = 0;                    // how often lastPose was set: followers compare it to know it moved
    Vec3 pendingAcceleration{0, 0, 0};         // m/s², applied over the next step
    Vec3 pendingAngularAcceleration{0, 0, 0};  // rad/s², applied over the next step
    std::optional<Vec3> movePosition;          // kinematic targets for the next step
    std::optional<Quat> moveRotation;
    Vec3 velocityBeforeStep{0, 0, 0};  // m/s, what contacts of this step report
};

class SimulationWorld;
class PairFilter;

// One touching pair of colliders after a step, as each side will hear of it.
struct PairSide {
    Collider* collider = nullptr;
    std::weak_ptr<const void> token;
    uint64_t order = 0;
};
struct PairRecord {
    PairSide a, b;  // a registered first
    bool trigger = false;
    std::vector<ContactPoint> contacts;  // normals pointing towards a
    Vec3 relativeVelocityForA{0, 0, 0};  // b's velocity minus a's (m/s)
};

struct PhysicsWorld::Impl {
    explicit Impl(const PhysicsSettings& s);
    ~Impl();

    // ---- Registration ------------------------------------------------------------------------
    void addCollider(Collider& c);
    void removeCollider(ColliderState& s);
    void colliderChanged(ColliderState& s);  // reads the collider's fields now
    void addBody(Rigidbody& b);
    void removeBody(BodyState& s);
    void bodyChanged(BodyState& s);  // reads the body's fields now

    // ---- Poses -------------------------------------------------------------------------------
    Pose objectPose(const BodyState& s) const;  // the body's object pose from the simulation
    // Places the body (and its object) at once; either may be null (unchanged).
    void teleport(BodyState& s, const Vec3* position, const Quat* rotation);
    void wake(BodyState& s);

    // ---- Stepping and casts --------------------------------------------------------------------
    void step(float dt);
    bool cast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit, float maxDistance,
              uint32_t layerMask, QueryTriggerInteraction triggers) const;

    // ---- Inside the simulation -----------------------------------------------------------------
    BodyState* resolveOwner(const Collider& c) const;
    void readColliderFields(ColliderState& s) const;
    void buildShape(ColliderState& s);
    void place(ColliderState& s, BodyState* owner);
    void unplace(ColliderState& s);
    void createOwnObject(ColliderState& s, bool follower);
    void syncOwnObject(ColliderState& s, const Pose& pose);
    void rebuildBody(BodyState& s);
    void addBodyToWorld(BodyState& s);
    void removeBodyFromWorld(BodyState& s);
    void applyBodySettings(BodyState& s);
    void wakeAround(const btCollisionObject& object);
    void dropPairs(uint64_t order);
    void syncBeforeStep(float dt);
    void writeBack();
    void afterNarrowphase();  // layer filter and material mixing, between collision detection and solving
    void collectPairs(std::map<std::pair<uint64_t, uint64_t>, PairRecord>& out) const;
    void dispatch(std::map<std::pair<uint64_t, uint64_t>, PairRecord>&& now);
    bool layersTouch(int a, int b) const { return !(ignore[a & 31] & (1u << (b & 31))); }
    Log* logOf(const Collider& c) const;

    PhysicsSettings settings;
    uint32_t ignore[32] = {};  // bit b of ignore[a]: layers a and b do not touch
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<PairFilter> filter;
    std::unique_ptr<SimulationWorld> world;

    std::vector<std::unique_ptr<ColliderState>> colliders;
    std::vector<std::unique_ptr<BodyState>> bodies;
    std::vector<WheelVehicle*> vehicles;  // enabled ones, told before each step (WheelVehicle.cpp)
    uint64_t nextOrder = 1;
    // Pairs touching after the last step, by the registration orders (lower first).
    std::map<std::pair<uint64_t, uint64_t>, PairRecord> touching;
    bool dispatching = false;                       // contact callbacks are running: pairs are dropped after them
    std::vector<uint64_t> droppedWhileDispatching;  // registration orders of colliders that left
};

}  // namespace sc::physics
