#pragma once
// Wheels under a rigid body: Bullet's raycast vehicle. Each wheel is a ray from the chassis down
// to the ground with a spring and damper; engine force, brakes and tyre grip act where the rays
// touch. The Rigidbody on the same object is the chassis; the wheels act only while both this
// component is enabled and the body is dynamic (a kinematic body is moved by its transform).
// Chassis-local axes: +X right, +Y up, +Z forward.
//
// Controls are read inside each physics step, so set them in FixedUpdate (or any time before the
// next step); they hold until changed.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <memory>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

namespace sc::physics {

class PhysicsWorld;
class Rigidbody;
class WheelVehicleState;  // the physics world's raycast vehicle for this component

struct WheelSettings {
    Vec3 position{0, 0.4f, 0};  // the wheel's centre at rest on level ground, object-local metres
    float radius = 0.4f;        // metres
    bool steered = false;       // turns with the steering
    bool powered = false;       // takes the engine force
    Ref<Transform> visual;      // optional: turned and sprung to show the wheel (a child of the chassis's model)

    static void bind(TypeBinder<WheelSettings>& b);
};

class WheelVehicle : public Component {
public:
    WheelVehicle();
    ~WheelVehicle() override;

    // ---- Scene values (read when the component is enabled) ----
    std::vector<WheelSettings> wheels;
    float suspensionRestLength = 0.3f;  // metres of spring travel below the rest position's hub
    // Spring rate per kilogram of chassis on each wheel, N/(m·kg) = 1/s². On level ground at rest
    // each wheel's spring is compressed by g / (wheels × stiffness).
    float suspensionStiffness = 30.0f;
    float dampingCompression = 2.6f;  // N·s/(m·kg), while the spring shortens
    float dampingRelaxation = 3.4f;   // N·s/(m·kg), while it lengthens
    float frictionSlip = 1.3f;        // tyre grip: the greatest friction over the load on the wheel
    float rollInfluence = 0.12f;      // 0..1: how much of the side grip leans the chassis (less keeps it upright)

    // ---- Controls ----
    // engineForce: newtons pushing the chassis forward (negative: backwards), shared by the powered
    // wheels. brakeForce: newtons at most holding back the rolling wheels (all of them), >= 0.
    // steering: degrees the steered wheels turn, + to the right.
    void setControls(float engineForce, float brakeForce, float steering);

    // ---- State ----
    bool simulated() const;      // the wheels act (enabled, dynamic body)
    float forwardSpeed() const;  // m/s along the chassis's forward axis, + forward
    int wheelsOnGround() const;
    float steering() const { return steering_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;  // turns and springs the wheels' visuals

    static void bind(TypeBinder<WheelVehicle>& b);

    // For the physics world: called before each step, and when the world goes before the component.
    void beforeStep(float dt);
    void detachFromWorld();
    void worldGone();

private:
    struct Visual {
        Vec3 restPosition{0, 0, 0};
        Quat restRotation{1, 0, 0, 0};
    };
    const WheelVehicleState* live() const;

    std::unique_ptr<WheelVehicleState> state_;
    PhysicsWorld* physics_ = nullptr;  // the world it registered with; null when none
    std::vector<Visual> visuals_;
    float engineForce_ = 0, brakeForce_ = 0, steering_ = 0;
};

}  // namespace sc::physics
