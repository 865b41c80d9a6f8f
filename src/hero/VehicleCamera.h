#pragma once
// The camera behind a driven vehicle: on the gameplay camera beside the orbit camera, switched on
// (`follow`) by VehicleDriver while the orbit camera rests. It swings after the vehicle's heading,
// looks around with the camera touch pad (a car's view eases back behind it a moment after the
// drag; a helicopter's pitch stays, as it sets the climb), keeps the vehicle in sight past walls
// and widens a little with speed. It follows the vehicle's drawn pose, so it moves as evenly as
// the vehicle does at any frame step. Angles in degrees, distances in metres.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace sc {
template <class T>
class TypeBinder;
namespace ui {
class TouchPad;
}
}  // namespace sc

class DrivableVehicle;

class VehicleCamera : public sc::Component {
public:
    sc::Ref<sc::ui::TouchPad> TouchPad;  // the camera touch pad
    float followRate = 3.5f;             // 1/s: how fast the view swings in behind the vehicle
    float restPitch = -12;               // degrees of the view at rest (- looks down on the vehicle)
    float minPitch = -50, maxPitch = 55;
    float aimingSpeed = 6;         // degrees per pad unit in a frame of 1/60 s, as the orbit camera's
    float lookReturnDelay = 1.0f;  // seconds after a drag before a car's view eases back
    float lookReturnRate = 2.5f;   // 1/s
    float speedWidening = 10;      // degrees more field of view at the vehicle's top speed
    float approachRate = 4;        // 1/s: how fast the distance and height settle after a switch
    // A helicopter's pitch sets its climb; the view itself tilts by this share of it, so a steep
    // climb keeps the helicopter in front of the camera rather than over it.
    float climbViewShare = 0.4f;

    void follow(DrivableVehicle& vehicle);
    void stop();
    bool following() const { return bool(vehicle_); }
    // The helicopter's climb: how far the view is pitched above its rest, degrees.
    float climbAngle() const { return pitch_ - restPitch; }

    void LateUpdate() override;

    static void bind(sc::TypeBinder<VehicleCamera>& b);

private:
    sc::Ref<DrivableVehicle> vehicle_;
    float yaw_ = 0, lookYaw_ = 0, pitch_ = -12;
    float distance_ = 3, height_ = 1.7f;
    float sinceDrag_ = 0;
    float baseFov_ = 60;
    bool haveFov_ = false;
};
