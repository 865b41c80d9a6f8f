#pragma once
// A vehicle the hero can take: on its root beside Traffic_Car and the Rigidbody. A car, bus or
// van rolls on the WheelVehicle beside it (engine, brakes, steering from the joystick); a
// helicopter flies (the joystick's vertical value pushes it along its heading, climbing or
// diving with the camera's pitch; the horizontal value turns it).
//
// Parked or on its route the vehicle is moved by others (kinematic). The first driver takes it
// off its route for good: its body is left to physics from then on, and after the driver leaves
// it stands braked (a car) or falls (a helicopter). Hard crashes lower `Carhealth`, so Traffic_Car
// wrecks a vehicle driven into walls; a driver still inside is thrown clear.
//
// The model is drawn where the body was between its last two physics steps, so the vehicle (and
// the camera that follows its model) moves evenly at any frame step.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
namespace physics {
class Rigidbody;
class WheelVehicle;
struct Collision;
}  // namespace physics
}  // namespace sc

class VehicleDriver;

class DrivableVehicle : public sc::Component {
public:
    // ---- Scene values ----
    bool flies = false;                          // a helicopter
    sc::Vec3 seat{-0.4f, 0.35f, 0.1f};           // the driver's origin while seated, object-local metres
    float exitOffset = 1.7f;                     // metres from the centre line to where the driver steps out (left first)
    float topSpeed = 25;                         // m/s forwards
    float reverseSpeed = 7;                      // m/s backwards
    float acceleration = 6;                      // m/s², the engine's pull from standstill
    float braking = 9;                           // m/s², full brakes
    float coastBraking = 1.0f;                   // m/s², slowing with nothing pressed
    float maxSteer = 32;                         // degrees the wheels turn at walking pace
    float steerAtTopSpeed = 8;                   // degrees at top speed
    float steerRate = 140;                       // degrees per second the wheels turn towards the stick
    float yawRate = 75;                          // helicopter: degrees per second at full sideways stick
    float climbRate = 10;                        // helicopter: m/s straight up or down with its buttons
    float response = 1.5f;                       // helicopter: 1/s, how fast it takes on the velocity asked for
    float maxAcceleration = 14;                  // helicopter: m/s² at most
    float cameraDistance = 7.5f;                 // metres behind the pivot for the following camera
    float cameraHeight = 2.2f;                   // metres of the camera's pivot over the vehicle's origin
    float crashSpeed = 11;                       // m/s of impact the vehicle takes unharmed
    float crashDamage = 4;                       // health lost per m/s of impact beyond crashSpeed
    sc::Ref<sc::Transform> model;                // the drawn vehicle, a child of the root
    std::vector<sc::Ref<sc::Transform>> rotors;      // helicopter blades, spun about their vertical axis
    std::vector<sc::Ref<sc::Transform>> tailRotors;  // spun about their side axis (X), as fast
    float rotorSpeed = 1080;                         // degrees per second with the engine running

    // ---- State ----
    sc::Ref<VehicleDriver> driver;  // who sits in it; null when empty

    // ---- For the driver ----
    bool takeDriver(VehicleDriver& who);  // false when taken, wrecked or not on a body
    void releaseDriver();
    // This frame's stick (each in [-1, 1]), for a helicopter the climb angle in degrees (+ up),
    // and the buttons: a car's brake held, a helicopter's lift (+1 climbing, -1 descending).
    void drive(float h, float v, float climbDegrees, bool brake = false, float lift = 0);
    // Where a driver stepping out stands: beside the left door, the right one, or on the roof.
    sc::Vec3 exitPoint() const;
    sc::Vec3 seatPosition() const;
    float speed() const;  // m/s over the ground
    bool engaged() const { return engaged_; }
    // The pose the model is drawn at this frame (world space).
    sc::Vec3 drawnPosition() const;
    sc::Quat drawnRotation() const;

    // Takes the vehicle off the route it drives for good.
    void leaveRoute();

    void Awake() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnCollisionEnter(const sc::physics::Collision& collision) override;

    static void bind(sc::TypeBinder<DrivableVehicle>& b);

private:
    void engage();
    void driveWheels(float dt);
    void fly(float dt);
    float interpolation() const;  // 0..1 between the last two physics poses
    void spinRotors(float dt);

    sc::Ref<sc::physics::Rigidbody> body_;
    sc::Ref<sc::physics::WheelVehicle> wheels_;
    bool engaged_ = false;
    float h_ = 0, v_ = 0, climb_ = 0, lift_ = 0;
    bool brake_ = false;
    float steer_ = 0;                     // degrees
    float rotorSpin_ = 0;                 // degrees per second now
    sc::Vec3 previousPosition_{0, 0, 0};  // the body's pose before the last physics step
    sc::Quat previousRotation_{1, 0, 0, 0};
    sc::Vec3 modelRestPosition_{0, 0, 0};
    sc::Quat modelRestRotation_{1, 0, 0, 0};
};
