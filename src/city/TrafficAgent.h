#pragma once
// Drives one traffic vehicle along its route of waypoints by setting its pose directly (its body
// is kinematic while the agent drives). It eases towards `baseSpeed`, brakes for the nearest
// obstacle of its tags ahead (to a dead stop at `distanceAtStop`), lets the vehicle with the
// right of way go first when two face each other, and jumps past teleport waypoints. Where lanes
// cross at grade it waits at its stop line until the junction lets it in (TrafficJunction).
//
// Speeds are in units per second; the acceleration is a change of speed per frame, so braking
// and easing follow the frame rate as the game was tuned. The agent hears its trigger volume
// through a TrafficSensor on the volume's object (contacts reach only that object).
//
// The virtual hooks, in their slot order: Update, OnStopMoving, OnStopMovingAtObstacle,
// OnStartMoving, OnStartMovingAtObstacle, OnObstacleEnter, OnObstacleExit, AtWayPoint,
// OnCheckWayPoints. The stop and start hooks and AtWayPoint do nothing here: they are where a
// specialised agent reacts.

#include "city/TrafficWayPoint.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <limits>
#include <string>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
namespace physics {
class Collider;
struct Collision;
}  // namespace physics
}  // namespace sc

class TrafficJunction;
class TrafficSensor;

class TrafficAgent : public sc::Component {
public:
    static constexpr float kInf = std::numeric_limits<float>::infinity();

    float baseSpeed = 2.0f;                 // cruising speed, units/s; also a right-of-way tie-break
    float speed = 2.0f;                     // current speed, units/s; set to baseSpeed when created
    float acceleration = 0.0f;              // last computed change of speed, units/s per frame
    float rotateSpeedMultiplier = 2.0f;     // turn rate (1/s) per unit/s of speed
    float wayPointTolerance = 0.7f;         // units: a waypoint nearer than this is reached
    sc::Ref<TrafficWayPoint> lastWayPoint;  // passed last; must be set while nextWayPoint is
    sc::Ref<TrafficWayPoint> nextWayPoint;  // driven to; none: the vehicle stands
    int rightOfWayPriority = 0;             // the lower number has the right of way
    float distanceAtStop = 1.0f;            // units from the obstacle at which the vehicle stops dead
    bool isDetectingObstacleAhead = false;
    bool isStopped = false;
    bool isStoppedAtObstacle = false;
    float distanceToObstacleAhead = kInf;  // units, measured each frame

private:
    // What every frame of driving reads, kept beside the fields above so that a frame touches few
    // cache lines of the agent (ten thousand agents do not fit in the cache).
    float waitBuffer = 0.0f;  // s of hold-back during which the speed stays 0, in [0, 5]
    bool leftRoute_ = false;
    sc::Vec3 nextPosition_{0, 0, 0};  // of nextWayPoint, as CheckWayPoints read it this frame
    sc::Vec3 here_{0, 0, 0};          // of the vehicle, as CheckWayPoints read it this frame
    // The waypoint driven to when last read and its transform, used while nextWayPoint still
    // gives that same, living waypoint.
    const sc::Transform* nextTransform_ = nullptr;
    sc::Ref<TrafficWayPoint> nextTarget_;
    // Only prefetched, never read: where the next frame's scattered reads will be.
    const void* nextPositionAddress_ = nullptr;
    const void* lastTeleportAddress_ = nullptr;
    void keepNext(TrafficWayPoint& next);
    // Asks the junction of a stop line reached to let the vehicle in; false: it waits there.
    bool mayPass(TrafficWayPoint& stopLine);
    // After lastWayPoint changed: out of the junction once past its last waypoint.
    void leaveJunctionBehind();

public:
    std::vector<std::string> obstacleTags;  // tags of the objects that count as obstacles
    sc::Ref<sc::Transform> obstacleAhead;   // the tracked obstacle, or none

    void Awake() override;
    void OnDisable() override;

    // Takes the vehicle off its route for good: the agent stops driving, forgets its route and
    // obstacle, and the vehicle is left to whoever moves it now (physics, a driver). The kick,
    // a hit by a flying body and the hero taking the wheel all go through here.
    void leaveRoute();
    bool hasLeftRoute() const { return leftRoute_; }
    // Let into a junction at its stop line, and not yet out of it.
    bool isInJunction() const { return junction_.get() != nullptr; }
    // Standing at a stop line this frame, waiting for the junction to let it in.
    bool isWaitingAtJunction() const { return waitingAtJunction_; }

    // A vehicle hit by a free body (a kicked car, flying wreckage) is knocked off its route.
    void OnCollisionEnter(const sc::physics::Collision& collision) override;

    static void bind(sc::TypeBinder<TrafficAgent>& b);

protected:
    void Update() override;
    virtual void OnStopMoving() {}
    virtual void OnStopMovingAtObstacle(sc::Transform* obstacle) { (void)obstacle; }
    virtual void OnStartMoving() {}
    virtual void OnStartMovingAtObstacle(sc::Transform* obstacle) { (void)obstacle; }
    // Another collider entered or left the agent's trigger volume.
    virtual void OnObstacleEnter(sc::physics::Collider& other);
    virtual void OnObstacleExit(sc::physics::Collider& other);
    virtual void AtWayPoint(TrafficWayPoint& wayPoint) { (void)wayPoint; }
    virtual void OnCheckWayPoints();

    bool ObstacleIsTracked(const sc::Transform& obstacle) const;
    void RegisterObstacleAhead(sc::Transform& obstacle);
    void UnRegisterObstacleAhead();

    // True when the vehicle drives on this frame; it then also holds the position of the waypoint
    // driven to, which UpdateDirection and GetUpdatedSpeed read in the same frame.
    bool CheckWayPoints();
    void JumpToNext();
    void UpdateDirection();
    void UpdateNextPoint();
    float GetUpdatedSpeed();
    void NoBackingClamp();
    float GetUpdatedAcceleration();
    float GetRotateSpeedFactor() const;
    bool IsObstacle(const sc::GameObject& obstacle);
    const std::vector<std::string>& GetObstacleTagList();
    bool HasRightOfWayOver(const sc::GameObject& obstacle) const;
    bool ObstacleIsAhead(const sc::Transform& obstacle) const;
    static bool ObstacleIsAhead(const sc::Transform& agent, const sc::Transform& other);
    bool IsFacingObstacle(const sc::Transform& obstacle) const;
    bool CheckStopped() const;
    bool CheckStoppedAtObstacle() const;

private:
    friend class TrafficSensor;
    friend class TrafficAgentAccess;  // tests

    std::vector<std::string> obstacleTagList;  // obstacleTags, copied at first use
    bool obstacleTagListBuilt_ = false;
    float distanceAtDetection = kInf;  // units, when the obstacle was registered
    // The collider the tracked obstacle entered with: switched off or destroyed, it sends no
    // exit event, so the agent looks at it each frame.
    sc::Ref<sc::physics::Collider> obstacleCollider_;
    bool trackedCollider_ = false;
    // Read only at waypoints, so kept out of the lines each frame reads.
    sc::Ref<TrafficJunction> junction_;  // the junction it is inside, if any
    bool waitingAtJunction_ = false;
};
