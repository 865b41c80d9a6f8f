/*
 * Lets game code drive one Bullet body through a component that keeps its settings as plain fields
 * and reaches the simulation through state_, which may be null. Enabling adds the component to the
 * world's physics, if there is one; disabling or destroying it removes the body. Without state,
 * settings are still stored, motion calls do nothing and pose calls fall back to the transform.
 * With state, a setting is stored and then announced, velocities and forces go to Bullet or gather
 * as pending accelerations, and pose changes teleport the body or, when kinematic, wait as move
 * targets.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/PhysicsState.h"
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

namespace sc::physics {

Rigidbody::~Rigidbody() {
    if (state_) state_->impl->removeBody(*state_);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* physics = world().physics()) physics->add(*this);
}

void Rigidbody::OnDisable() {
    if (state_) state_->impl->removeBody(*state_);
}

// ---- Settings ------------------------------------------------------------------------------------

void Rigidbody::setMass(float kg) {
    // bodyChanged is handed only the state, not the new value, so the field has to be written
    // first. The other setters keep the same order.
    mass = kg;
    if (state_) state_->impl->bodyChanged(*state_);
}

void Rigidbody::setDrag(float d) {
    drag = d;
    if (state_) state_->impl->bodyChanged(*state_);
}

void Rigidbody::setUseGravity(bool on) {
    useGravity = on;
    if (state_) state_->impl->bodyChanged(*state_);
}

void Rigidbody::setKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (state_) state_->impl->bodyChanged(*state_);
}

void Rigidbody::setConstraints(int bits) {
    constraints = bits;
    if (state_) state_->impl->bodyChanged(*state_);
}

// ---- Motion --------------------------------------------------------------------------------------
// A kinematic body moves only with its transform: velocities and forces given to it are ignored,
// and its velocity reads what its last move amounted to.

Vec3 Rigidbody::velocity() const { return state_ ? toVec(state_->rigid->getLinearVelocity()) : Vec3(0); }

void Rigidbody::setVelocity(const Vec3& v) {
    if (!state_ || state_->kinematic) return;
    btRigidBody& r = *state_->rigid;
    // Bullet's setter stores the velocity as given, so the factor is applied here: with factor (1,
    // 0, 1), a velocity of (2, 5, 3) becomes (2, 0, 3).
    r.setLinearVelocity(toBt(v) * r.getLinearFactor());  // frozen axes stay still
    // Setting a velocity does not activate a sleeping body in Bullet, and a sleeping body is not
    // moved by the step.
    state_->impl->wake(*state_);
}

Vec3 Rigidbody::angularVelocity() const { return state_ ? toVec(state_->rigid->getAngularVelocity()) : Vec3(0); }

void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (!state_ || state_->kinematic) return;
    btRigidBody& r = *state_->rigid;
    r.setAngularVelocity(toBt(w) * r.getAngularFactor());
    state_->impl->wake(*state_);
}

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    if (!state_ || state_->kinematic) return;
    btRigidBody& r = *state_->rigid;
    switch (mode) {
        // Bullet has no call for a mass-free force, so accelerations add up in the state: calls
        // with 3 and 4 along one axis leave 7 pending.
        case ForceMode::Acceleration: state_->pendingAcceleration += force; break;
        case ForceMode::Impulse: r.applyCentralImpulse(toBt(force)); break;
        // Added to the current velocity without regard to mass. The impulse and force calls apply
        // the linear factor inside Bullet; this path must do it itself.
        case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + toBt(force) * r.getLinearFactor()); break;
        case ForceMode::Force:
        default: r.applyCentralForce(toBt(force)); break;  // Bullet integrates it over the next step
    }
    state_->impl->wake(*state_);
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    if (!state_ || state_->kinematic) return;
    btRigidBody& r = *state_->rigid;
    switch (mode) {
        // Kept apart from the linear sum. Torque mode differs in that Bullet divides it by the
        // inertia, so its effect depends on the body's shape.
        case ForceMode::Acceleration: state_->pendingAngularAcceleration += torque; break;
        case ForceMode::Impulse: r.applyTorqueImpulse(toBt(torque)); break;
        case ForceMode::VelocityChange:
            r.setAngularVelocity(r.getAngularVelocity() + toBt(torque) * r.getAngularFactor());
            break;
        case ForceMode::Force:
        default: r.applyTorque(toBt(torque)); break;
    }
    state_->impl->wake(*state_);
}

void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    if (!state_ || state_->kinematic) return;
    btRigidBody& r = *state_->rigid;
    // Bullet expects the offset from the centre of mass in world axes, not a world point; a zero
    // arm gives no spin.
    const btVector3 arm = toBt(worldPoint) - r.getCenterOfMassPosition();
    // The mass-free modes act as the force or impulse that gives the whole body that change.
    const double m = r.getInvMass() > 0 ? 1.0 / r.getInvMass() : 0.0;
    // For a mass of 4, the inverse is 0.25 and m is 4, so a velocity change of 2 becomes an
    // impulse of 8, which Bullet turns back into 2. An inverse mass of zero gives m = 0, which
    // avoids the division and makes these modes add nothing.
    switch (mode) {
        case ForceMode::Acceleration: r.applyForce(toBt(force) * m, arm); break;
        case ForceMode::Impulse: r.applyImpulse(toBt(force), arm); break;
        case ForceMode::VelocityChange: r.applyImpulse(toBt(force) * m, arm); break;
        case ForceMode::Force:
        default: r.applyForce(toBt(force), arm); break;
    }
    state_->impl->wake(*state_);
}

// ---- Pose ----------------------------------------------------------------------------------------

Vec3 Rigidbody::position() const { return state_ ? state_->impl->objectPose(*state_).position : transform().position(); }

void Rigidbody::setPosition(const Vec3& p) {
    // The null pointer stands for the part of the pose that is not given, here the rotation.
    if (state_) state_->impl->teleport(*state_, &p, nullptr);
    else transform().setPosition(p);
}

Quat Rigidbody::rotation() const { return state_ ? state_->impl->objectPose(*state_).rotation : transform().rotation(); }

void Rigidbody::setRotation(const Quat& q) {
    if (state_) state_->impl->teleport(*state_, nullptr, &q);
    else transform().setRotation(q);
}

void Rigidbody::movePosition(const Vec3& p) {
    // Only a kinematic body keeps a target, and a later call replaces an earlier one. Other bodies
    // jump at once.
    if (state_ && state_->kinematic) state_->movePosition = p;
    else setPosition(p);
}

void Rigidbody::moveRotation(const Quat& q) {
    if (state_ && state_->kinematic) state_->moveRotation = glm::normalize(q);
    else setRotation(q);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (state_) return toVec(state_->rigid->getCenterOfMassPosition());
    return transform().position();
}

bool Rigidbody::isSleeping() const {
    // A body that Bullet merely marks as ready to sleep still counts as awake; kinematic and
    // unregistered bodies never report sleep.
    return state_ && !state_->kinematic && state_->rigid->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (state_) state_->impl->wake(*state_);
}

// ---- Bindings ------------------------------------------------------------------------------------

void Rigidbody::bind(TypeBinder<Rigidbody>& b) {
    // The fields are bound as bare members, while the ops run the setters, which also notify the
    // simulation.
    b.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .op("setMass", &Rigidbody::setMass)
        .op("setDrag", &Rigidbody::setDrag)
        .op("setUseGravity", &Rigidbody::setUseGravity)
        .op("setKinematic", &Rigidbody::setKinematic)
        .op("setConstraints", &Rigidbody::setConstraints)
        .op("wakeUp", &Rigidbody::wakeUp);
}

}  // namespace sc::physics
