#include "platform/physics/WheelVehicle.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsState.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace sc::physics {

namespace {

constexpr float kDegrees = 57.2957795f;

// The wheels' rays see every solid shape but the chassis's own: the default caster of Bullet only
// reports rigid bodies, and our static colliders are plain collision objects.
class WheelRaycaster : public btVehicleRaycaster {
public:
    WheelRaycaster(btDynamicsWorld& world, const BodyState& chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            Callback(const btVector3& a, const btVector3& b, const BodyState& self)
                : ClosestRayResultCallback(a, b), self_(self) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self_.rigid.get() || !o->hasContactResponse()) return false;  // itself, triggers
                if (const ColliderState* c = colliderOfObject(o); c && c->body == &self_) return false;
                return ClosestRayResultCallback::needsCollision(proxy);
            }
            const BodyState& self_;
        } callback(from, to, chassis_);
        world_.rayTest(from, to, callback);
        if (!callback.hasHit()) return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        // The vehicle only tests the answer for null; it treats every ground as fixed.
        return const_cast<btCollisionObject*>(callback.m_collisionObject);
    }

private:
    btDynamicsWorld& world_;
    const BodyState& chassis_;
};

}  // namespace

// The raycast vehicle built for one chassis; rebuilt when the body under it changes. It is not
// one of Bullet's actions: WheelVehicle::beforeStep runs it.
class WheelVehicleState {
public:
    WheelVehicleState(PhysicsWorld::Impl& impl, BodyState& body, const WheelVehicle& settings)
        : body_(&body), bodyOrder_(body.order), centerOfMass_(body.centerOfMass), raycaster_(dynamicsWorld(impl), body) {
        btRaycastVehicle::btVehicleTuning tuning;
        const float wheels = float(std::max<size_t>(settings.wheels.size(), 1));
        const float stiffness = std::max(settings.suspensionStiffness, 1.0f);
        const float gravity = std::abs(impl.settings.gravity.y);
        // Where the spring holds the hub on level ground: the connection sits that much higher.
        const float restCompression = gravity / (wheels * stiffness);
        tuning.m_suspensionStiffness = stiffness;
        tuning.m_suspensionCompression = settings.dampingCompression;
        tuning.m_suspensionDamping = settings.dampingRelaxation;
        tuning.m_maxSuspensionTravelCm = std::max(settings.suspensionRestLength, 0.01f) * 100.0f;
        tuning.m_frictionSlip = settings.frictionSlip;
        // Room for hard landings: six times the share of the chassis's weight each wheel carries (N).
        tuning.m_maxSuspensionForce = 6.0f * std::max(body.mass, 1.0f) * gravity / wheels;
        vehicle_ = std::make_unique<btRaycastVehicle>(tuning, body.rigid.get(), &raycaster_);
        vehicle_->setCoordinateSystem(0, 1, 2);
        for (const WheelSettings& w : settings.wheels) {
            // Chassis space is the body's centre of mass, in the object's rotated frame.
            const Vec3 connection = w.position + Vec3(0, settings.suspensionRestLength - restCompression, 0) - centerOfMass_;
            btWheelInfo& info = vehicle_->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                   settings.suspensionRestLength, std::max(w.radius, 0.05f), tuning,
                                                   w.steered);
            info.m_rollInfluence = settings.rollInfluence;
        }
    }

    // Whether this vehicle still stands on the body the component's Rigidbody has now.
    bool standsOn(const BodyState* body) const {
        return body == body_ && body->order == bodyOrder_ && body->centerOfMass == centerOfMass_;
    }
    bool acting() const { return body_->inWorld && !body_->kinematic; }
    btRaycastVehicle& vehicle() { return *vehicle_; }
    const btRaycastVehicle& vehicle() const { return *vehicle_; }
    const BodyState& body() const { return *body_; }

private:
    BodyState* body_;
    uint64_t bodyOrder_;
    Vec3 centerOfMass_;
    WheelRaycaster raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
};

void WheelSettings::bind(TypeBinder<WheelSettings>& b) {
    b.field("position", &WheelSettings::position)
        .field("radius", &WheelSettings::radius)
        .field("steered", &WheelSettings::steered)
        .field("powered", &WheelSettings::powered)
        .field("visual", &WheelSettings::visual);
}

WheelVehicle::WheelVehicle() = default;
WheelVehicle::~WheelVehicle() {
    if (physics_) physics_->remove(*this);
    detachFromWorld();
}

void WheelVehicle::OnEnable() {
    visuals_.clear();
    for (const WheelSettings& w : wheels) {
        Visual v;
        if (w.visual) {
            v.restPosition = w.visual->localPosition();
            v.restRotation = w.visual->localRotation();
        }
        visuals_.push_back(v);
    }
    physics_ = world().physics();
    if (physics_) physics_->add(*this);
}

void WheelVehicle::OnDisable() {
    if (physics_) physics_->remove(*this);
    physics_ = nullptr;
    detachFromWorld();
}

void WheelVehicle::detachFromWorld() { state_.reset(); }

void WheelVehicle::worldGone() {
    state_.reset();
    physics_ = nullptr;
}

void WheelVehicle::setControls(float engineForce, float brakeForce, float steering) {
    engineForce_ = std::isfinite(engineForce) ? engineForce : 0.0f;
    brakeForce_ = std::isfinite(brakeForce) ? std::max(brakeForce, 0.0f) : 0.0f;
    steering_ = std::isfinite(steering) ? std::clamp(steering, -80.0f, 80.0f) : 0.0f;
}

void WheelVehicle::beforeStep(float dt) {
    auto* body = getComponent<Rigidbody>();
    BodyState* bodyState = body ? body->state() : nullptr;
    if (!bodyState) {
        state_.reset();
        return;
    }
    if (!state_ || !state_->standsOn(bodyState)) {
        state_.reset();
        state_ = std::make_unique<WheelVehicleState>(*bodyState->impl, *bodyState, *this);
    }
    btRaycastVehicle& v = state_->vehicle();
    int powered = 0;
    for (const WheelSettings& w : wheels) powered += w.powered ? 1 : 0;
    const int count = v.getNumWheels();
    // Bullet's brake is the most impulse a wheel's rolling friction may take in one step.
    const float brakeImpulse = count > 0 ? brakeForce_ * dt / float(count) : 0.0f;
    for (int i = 0; i < count && size_t(i) < wheels.size(); ++i) {
        const WheelSettings& w = wheels[size_t(i)];
        v.applyEngineForce(w.powered && powered > 0 ? engineForce_ / float(powered) : 0.0f, i);
        v.setBrake(brakeImpulse, i);
        // Bullet turns a wheel about +Y by its steering, which takes +Z towards +X: to the right.
        v.setSteeringValue(w.steered ? steering_ / kDegrees : 0.0f, i);
    }
    if (!state_->acting()) return;
    // A sleeping chassis would not feel the wheels: an engine or a steer wakes it.
    if (engineForce_ != 0 || steering_ != 0) bodyState->impl->wake(*bodyState);
    // The wheels push before the step rather than as Bullet's action after it: the step then
    // integrates their push with gravity, and a car at rest reads at rest, not rising by g × dt.
    if (bodyState->rigid->isActive()) v.updateVehicle(dt);
}

const WheelVehicleState* WheelVehicle::live() const {
    // The body may have left the simulation since the last step (its Rigidbody disabled).
    const auto* body = getComponent<Rigidbody>();
    return state_ && body && state_->standsOn(body->state()) ? state_.get() : nullptr;
}

bool WheelVehicle::simulated() const { return live() && live()->acting(); }

float WheelVehicle::forwardSpeed() const {
    if (!live()) return 0;
    const btRigidBody& r = *state_->body().rigid;
    return float(r.getLinearVelocity().dot(r.getWorldTransform().getBasis().getColumn(2)));
}

int WheelVehicle::wheelsOnGround() const {
    if (!simulated()) return 0;
    int n = 0;
    for (int i = 0; i < state_->vehicle().getNumWheels(); ++i)
        if (state_->vehicle().getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
    return n;
}

void WheelVehicle::Update() {
    if (!live()) return;
    const btRaycastVehicle& v = state_->vehicle();
    for (int i = 0; i < v.getNumWheels() && size_t(i) < wheels.size() && size_t(i) < visuals_.size(); ++i) {
        Transform* visual = wheels[size_t(i)].visual.get();
        if (!visual) continue;
        const btWheelInfo& info = v.getWheelInfo(i);
        // The hub drops or rises by how far the spring is from its rest length on level ground.
        const float restLength = float(info.getSuspensionRestLength()) -
                                 std::abs(state_->body().impl->settings.gravity.y) /
                                     (float(v.getNumWheels()) * float(info.m_suspensionStiffness));
        const float drop = info.m_raycastInfo.m_isInContact ? float(info.m_raycastInfo.m_suspensionLength) - restLength
                                                            : float(info.getSuspensionRestLength()) - restLength;
        visual->setLocalPosition(visuals_[size_t(i)].restPosition - Vec3(0, drop, 0));
        // Bullet's rotation turns the wheel forwards about its axle (-X), in radians.
        const Quat steer = glm::angleAxis(float(info.m_steering), math::kUp);
        const Quat spin = glm::angleAxis(float(info.m_rotation), math::kRight);
        visual->setLocalRotation(steer * spin * visuals_[size_t(i)].restRotation);
    }
}

void WheelVehicle::bind(TypeBinder<WheelVehicle>& b) {
    b.field("wheels", &WheelVehicle::wheels)
        .field("suspensionRestLength", &WheelVehicle::suspensionRestLength)
        .field("suspensionStiffness", &WheelVehicle::suspensionStiffness)
        .field("dampingCompression", &WheelVehicle::dampingCompression)
        .field("dampingRelaxation", &WheelVehicle::dampingRelaxation)
        .field("frictionSlip", &WheelVehicle::frictionSlip)
        .field("rollInfluence", &WheelVehicle::rollInfluence);
}

// ---- The world's list -------------------------------------------------------------------------

void PhysicsWorld::add(WheelVehicle& v) {
    auto& list = impl_->vehicles;
    if (std::find(list.begin(), list.end(), &v) == list.end()) list.push_back(&v);
}

void PhysicsWorld::remove(WheelVehicle& v) {
    auto& list = impl_->vehicles;
    list.erase(std::remove(list.begin(), list.end(), &v), list.end());
}

}  // namespace sc::physics
