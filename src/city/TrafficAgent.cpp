#include "city/TrafficAgent.h"

#include "city/TrafficJunction.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>

void TrafficAgent::Awake() {
    // Placed past a stop line by the scene: inside that junction from the start.
    if (TrafficWayPoint* last = lastWayPoint.get(); last && nextWayPoint && last->junction) {
        junction_ = last->junction;
        junction_->enter(*this, transform().forward());
    }
    CheckWayPoints();
    speed = baseSpeed;
}

void TrafficAgent::OnDisable() {
    // Switched off (kicked, taken over, its object put away): no longer in anyone's way at a
    // junction. The junction forgets it by itself as well; this keeps the count right at once.
    waitingAtJunction_ = false;
    if (TrafficJunction* j = junction_.get()) j->leave(*this);
    junction_ = nullptr;
}

void TrafficAgent::Update() {
    if (leftRoute_) return;
    // Ask for this frame's scattered reads (the vehicle's transform, the waypoint driven to, the
    // flag of the waypoint passed) all at once instead of waiting for each in turn. A prefetch
    // never faults, so an address kept from a waypoint destroyed since is harmless.
    __builtin_prefetch(&transform().localPosition());
    __builtin_prefetch(nextPositionAddress_);
    __builtin_prefetch(lastTeleportAddress_);
    // A tracked obstacle that is destroyed or put away sends no exit event: it is dropped before
    // this frame's speed is worked out, so nothing brakes for a vehicle that is not there.
    if (isDetectingObstacleAhead &&
        (!obstacleAhead || !obstacleAhead->gameObject().activeInHierarchy() ||
         (trackedCollider_ && (!obstacleCollider_ || !obstacleCollider_->isActiveAndEnabled()))))
        UnRegisterObstacleAhead();

    if (CheckWayPoints()) {
        UpdateDirection();
        const float v = GetUpdatedSpeed();
        transform().translate(transform().forward() * v * deltaTime());
    }

    // The speed above used last frame's distance.
    if (isDetectingObstacleAhead) {
        if (const sc::Transform* obstacle = obstacleAhead.get()) {
            distanceToObstacleAhead = glm::distance(transform().position(), obstacle->position());
            if (!ObstacleIsAhead(*obstacle)) UnRegisterObstacleAhead();
        } else {
            UnRegisterObstacleAhead();  // destroyed at once by a hook of this frame
        }
    }

    if (!isStopped && speed <= 0) {
        isStopped = true;
        OnStopMoving();
        if (!isStoppedAtObstacle && isDetectingObstacleAhead && distanceToObstacleAhead <= distanceAtStop) {
            isStoppedAtObstacle = true;
            OnStopMovingAtObstacle(obstacleAhead.get());
        }
    } else if (isStopped && speed > 0) {
        isStopped = false;
        OnStartMoving();
        if (isStoppedAtObstacle) {
            isStoppedAtObstacle = false;
            OnStartMovingAtObstacle(obstacleAhead.get());
        }
    }
}

void TrafficAgent::leaveRoute() {
    if (leftRoute_) return;
    leftRoute_ = true;
    UnRegisterObstacleAhead();
    waitingAtJunction_ = false;
    if (TrafficJunction* j = junction_.get()) j->leave(*this);
    junction_ = nullptr;
    // Without a waypoint to drive to, the agent stands even if something enables it again.
    nextWayPoint = nullptr;
    setEnabled(false);
}

void TrafficAgent::OnCollisionEnter(const sc::physics::Collision& collision) {
    // Only free bodies knock a vehicle off its route; people walking into it do not.
    if (!collision.rigidbody || collision.rigidbody->isKinematic) return;
    if (collision.gameObject && (collision.gameObject->compareTag("Player") || collision.gameObject->compareTag("Enemy")))
        return;
    if (auto* body = getComponent<sc::physics::Rigidbody>(); body && body->isKinematic) body->setKinematic(false);
    leaveRoute();
}

// ---- Waypoints ---------------------------------------------------------------------------------

bool TrafficAgent::CheckWayPoints() {
    if (!nextWayPoint) return false;
    OnCheckWayPoints();
    TrafficWayPoint* next = nextWayPoint.get();
    if (!next) return false;  // a jump onto a route's last node
    // The turn and the speed of this frame use the same points, read here once: the waypoints
    // are other objects, and reading them is most of what driving costs. The waypoint's transform
    // is kept from the last frame while it is the same waypoint (a component never changes its
    // object), which saves reading the waypoint component itself. The kept Ref, alive, means no
    // other waypoint can have taken its address.
    if (next != nextTarget_.get()) keepNext(*next);
    nextPosition_ = nextTransform_->position();
    here_ = transform().position();
    if (glm::distance(here_, nextPosition_) >= wayPointTolerance) return true;
    if (!mayPass(*next)) return false;  // waits at the stop line: neither turns nor moves
    AtWayPoint(*next);
    if (!nextWayPoint) return false;
    TrafficWayPoint* after = nextWayPoint->nextWayPoint.get();
    if (!after) return false;  // the end of the route: the vehicle stays here
    lastWayPoint = nextWayPoint;
    nextWayPoint = after;
    leaveJunctionBehind();
    keepNext(*after);
    nextPosition_ = nextTransform_->position();
    here_ = transform().position();  // a hook at the waypoint may have moved the vehicle
    return true;
}

void TrafficAgent::keepNext(TrafficWayPoint& next) {
    nextTarget_ = &next;
    nextTransform_ = &next.transform();
    nextPositionAddress_ = &nextTransform_->localPosition();
}

void TrafficAgent::OnCheckWayPoints() {
    const TrafficWayPoint* last = lastWayPoint.get();
    if (!last) return;
    lastTeleportAddress_ = &last->isTeleport;
    if (last->isTeleport) JumpToNext();
}

void TrafficAgent::JumpToNext() {
    const sc::Transform& to = nextWayPoint->transform();
    transform().setPositionAndRotation(to.position(), to.rotation());
    UpdateNextPoint();
}

void TrafficAgent::UpdateNextPoint() {
    lastWayPoint = nextWayPoint;
    nextWayPoint = nextWayPoint->nextWayPoint;
    leaveJunctionBehind();
}

bool TrafficAgent::mayPass(TrafficWayPoint& stopLine) {
    TrafficJunction* j = stopLine.junction.get();
    if (!j || j == junction_.get()) {
        waitingAtJunction_ = false;
        return true;
    }
    // The way it will drive through: from the stop line to the waypoint after it.
    sc::Vec3 heading = transform().forward();
    if (const TrafficWayPoint* after = stopLine.nextWayPoint.get()) {
        const sc::Vec3 to = after->transform().position() - nextPosition_;
        if (glm::length2(sc::Vec3(to.x, 0, to.z)) > 1e-6f) heading = glm::normalize(sc::Vec3(to.x, 0, to.z));
    }
    if (!j->tryEnter(*this, heading)) {
        waitingAtJunction_ = true;
        speed = 0;
        return false;
    }
    waitingAtJunction_ = false;
    if (TrafficJunction* before = junction_.get()) before->leave(*this);  // straight on into the next
    junction_ = j;
    return true;
}

void TrafficAgent::leaveJunctionBehind() {
    TrafficJunction* j = junction_.get();
    if (!j) return;
    const TrafficWayPoint* last = lastWayPoint.get();
    if (last && last->junction.get() == j) return;
    j->leave(*this);
    junction_ = nullptr;
}

void TrafficAgent::UpdateDirection() {
    // Turning leaves the position as it is: it is the one CheckWayPoints read.
    const sc::Vec3 to = nextPosition_ - here_;
    if (glm::length2(to) < 1e-12f) return;  // on the point itself: no direction to turn to
    const sc::Quat from = transform().rotation();
    sc::Quat target = sc::math::lookRotation(to, sc::math::kUp);
    if (glm::dot(from, target) < 0) target = -target;  // the short way round
    const float t = std::clamp(deltaTime() * GetRotateSpeedFactor(), 0.0f, 1.0f);
    transform().setRotation(glm::normalize(from * (1 - t) + target * t));
}

float TrafficAgent::GetRotateSpeedFactor() const { return std::max(rotateSpeedMultiplier * speed, 2.0f); }

// ---- Speed -------------------------------------------------------------------------------------

float TrafficAgent::GetUpdatedSpeed() {
    speed += GetUpdatedAcceleration();
    NoBackingClamp();
    const sc::Vec3 to = nextPosition_ - here_;
    const float length = glm::length(to);
    const float facing = length > 1e-6f ? glm::dot(to / length, transform().forward()) : 1.0f;
    speed *= facing;
    return speed;
}

float TrafficAgent::GetUpdatedAcceleration() {
    acceleration = (baseSpeed - speed) * 0.5f;
    if (isDetectingObstacleAhead) {
        if (distanceToObstacleAhead <= distanceAtStop) {
            acceleration = -kInf;
        } else {
            // Zero at the distance of detection, falling without bound as the gap closes. An
            // obstacle first seen exactly at the stopping distance gives no pull at all rather
            // than an endless one.
            const float atDetection = distanceAtDetection - distanceAtStop;
            acceleration = (atDetection != 0 ? 0.1f / atDetection : 0.0f) -
                           0.1f / (distanceToObstacleAhead - distanceAtStop);
        }
    }
    return acceleration;
}

void TrafficAgent::NoBackingClamp() {
    const float dt = deltaTime();
    if (speed < 0) {
        waitBuffer += dt;
        speed = 0;
    }
    if (waitBuffer > 0) speed = 0;
    waitBuffer = std::clamp(waitBuffer - dt, 0.0f, 5.0f);
}

bool TrafficAgent::CheckStopped() const { return speed <= 0; }

bool TrafficAgent::CheckStoppedAtObstacle() const {
    return isDetectingObstacleAhead && distanceToObstacleAhead <= distanceAtStop && speed <= 0;
}

// ---- Obstacles ---------------------------------------------------------------------------------

void TrafficAgent::OnObstacleEnter(sc::physics::Collider& other) {
    sc::Transform& t = other.transform();
    if (ObstacleIsTracked(t)) return;
    if (!IsObstacle(other.gameObject())) return;
    if (!ObstacleIsAhead(t)) return;
    if (IsFacingObstacle(t) && HasRightOfWayOver(other.gameObject())) return;
    RegisterObstacleAhead(t);
    if (obstacleAhead == &t) {
        obstacleCollider_ = &other;
        trackedCollider_ = true;
    }
}

void TrafficAgent::OnObstacleExit(sc::physics::Collider& other) {
    if (ObstacleIsTracked(other.transform())) UnRegisterObstacleAhead();
}

bool TrafficAgent::ObstacleIsTracked(const sc::Transform& obstacle) const {
    return isDetectingObstacleAhead && obstacleAhead && &obstacleAhead->gameObject() == &obstacle.gameObject();
}

void TrafficAgent::RegisterObstacleAhead(sc::Transform& obstacle) {
    const float d = glm::distance(transform().position(), obstacle.position());
    if (isDetectingObstacleAhead && d > distanceToObstacleAhead) return;  // a nearer one is tracked
    obstacleAhead = &obstacle;
    obstacleCollider_ = nullptr;
    trackedCollider_ = false;
    distanceToObstacleAhead = distanceAtDetection = d;
    isDetectingObstacleAhead = true;
}

void TrafficAgent::UnRegisterObstacleAhead() {
    isDetectingObstacleAhead = false;
    obstacleAhead = nullptr;
    obstacleCollider_ = nullptr;
    trackedCollider_ = false;
    distanceToObstacleAhead = distanceAtDetection = kInf;
}

const std::vector<std::string>& TrafficAgent::GetObstacleTagList() {
    if (!obstacleTagListBuilt_) {
        obstacleTagList.assign(obstacleTags.begin(), obstacleTags.end());
        obstacleTagListBuilt_ = true;
    }
    return obstacleTagList;
}

bool TrafficAgent::IsObstacle(const sc::GameObject& obstacle) {
    const auto& tags = GetObstacleTagList();
    return std::find(tags.begin(), tags.end(), obstacle.tag()) != tags.end();
}

bool TrafficAgent::HasRightOfWayOver(const sc::GameObject& obstacle) const {
    // An agent that no longer drives (kicked, driven by the hero) gives way to nobody: the
    // vehicle facing it brakes.
    const TrafficAgent* other = obstacle.getComponent<TrafficAgent>();
    if (!other || !other->isActiveAndEnabled()) return false;
    if (rightOfWayPriority < other->rightOfWayPriority) return true;
    if (rightOfWayPriority > other->rightOfWayPriority) return false;
    const float d = baseSpeed - other->baseSpeed;
    if (d > 0.5f) return true;
    if (d < -0.5f) return false;
    return gameObject().instanceId() > obstacle.instanceId();
}

bool TrafficAgent::ObstacleIsAhead(const sc::Transform& agent, const sc::Transform& other) {
    return glm::dot(agent.forward(), other.position() - agent.position()) > 0;
}

bool TrafficAgent::ObstacleIsAhead(const sc::Transform& obstacle) const { return ObstacleIsAhead(transform(), obstacle); }

bool TrafficAgent::IsFacingObstacle(const sc::Transform& obstacle) const {
    return ObstacleIsAhead(transform(), obstacle) && ObstacleIsAhead(obstacle, transform());
}

void TrafficAgent::bind(sc::TypeBinder<TrafficAgent>& b) {
    b.field("baseSpeed", &TrafficAgent::baseSpeed)
        .field("speed", &TrafficAgent::speed)
        .field("acceleration", &TrafficAgent::acceleration)
        .field("waitBuffer", &TrafficAgent::waitBuffer)
        .field("rotateSpeedMultiplier", &TrafficAgent::rotateSpeedMultiplier)
        .field("wayPointTolerance", &TrafficAgent::wayPointTolerance)
        .field("lastWayPoint", &TrafficAgent::lastWayPoint)
        .field("nextWayPoint", &TrafficAgent::nextWayPoint)
        .field("rightOfWayPriority", &TrafficAgent::rightOfWayPriority)
        .field("distanceAtStop", &TrafficAgent::distanceAtStop)
        .field("obstacleTags", &TrafficAgent::obstacleTags)
        .field("isDetectingObstacleAhead", &TrafficAgent::isDetectingObstacleAhead)
        .field("obstacleAhead", &TrafficAgent::obstacleAhead)
        .field("distanceToObstacleAhead", &TrafficAgent::distanceToObstacleAhead)
        .field("isStopped", &TrafficAgent::isStopped)
        .field("isStoppedAtObstacle", &TrafficAgent::isStoppedAtObstacle)
        .op("leaveRoute", &TrafficAgent::leaveRoute);
}
