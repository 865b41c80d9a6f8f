#pragma once
// A rigid body: moves its object (and the colliders on it and its descendants, as one compound
// body) by physics. Reads and writes go straight to the simulation; the transform is written
// after each physics step, and a transform moved from outside (a teleport) moves the body at
// the next step.

#include "platform/core/Object.h"
#include "platform/physics/PhysicsTypes.h"

namespace sc::physics {

struct BodyState;  // the physics world's data for this body

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    // Scene fields; change them at run time through the setters.
    // Direct writes of these reach the simulation at the next step.
    float mass = 1.0f;          // kg (at least 0.0001)
    float drag = 0.0f;          // linear damping, 1/s: the velocity decays as e^(-drag·t)
    float angularDrag = 0.05f;  // angular damping, 1/s, likewise
    bool useGravity = true;
    bool isKinematic = false;                      // moved only by its transform (and movePosition/moveRotation)
    int constraints = RigidbodyConstraints::None;  // bits of RigidbodyConstraints, on the world axes

    void setMass(float kg);
    void setDrag(float d);
    void setUseGravity(bool on);
    void setKinematic(bool kinematic);
    void setConstraints(int bits);

    // m/s and rad/s, world space. Setting a velocity, or adding a force, wakes a sleeping body;
    // frozen axes keep none. A kinematic body ignores both, and reads the velocity of its last move.
    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);

    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);

    // The body's pose; setting it moves the body (and the object) at once.
    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    // Moves a kinematic body to the pose over the next step (contacts see it sweep); a
    // dynamic body is placed there.
    void movePosition(const Vec3& p);
    void moveRotation(const Quat& q);

    Vec3 worldCenterOfMass() const;
    bool isSleeping() const;
    void wakeUp();

    void OnEnable() override;
    void OnDisable() override;

    static void bind(TypeBinder<Rigidbody>& b);

    // For the physics world.
    BodyState* state() const { return state_; }
    void setState(BodyState* s) { state_ = s; }

private:
    BodyState* state_ = nullptr;
};

}  // namespace sc::physics
