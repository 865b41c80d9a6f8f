#pragma once
// The hero at the wheel: on the hero's root object. ENTER CAR (`EnterCar`) seats him in the
// nearest vehicle within `reach`; EXIT CAR (`ExitCar`) puts him beside it. Both are bound to the
// car buttons beside their power path (the buttons' shared cooldown runs as before).
//
// Seated, the hero's body is out of physics (AllPowers::OffPlayerwhenEnterCar(false)), his model
// is hidden, his locomotion rests, the controls for walking and fighting hide, the joystick
// drives the vehicle and the camera follows it (VehicleCamera on the orbit camera's object). On
// leaving, all of it comes back, the orbit camera behind the hero.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace sc {
template <class T>
class TypeBinder;
}

class DrivableVehicle;
class VehicleCamera;

class VehicleDriver : public sc::Component {
public:
    float reach = 2.5f;                 // metres from the hero to a vehicle's body within which he gets in
    sc::Ref<sc::GameObject> heroModel;  // hidden while seated; the object's child "Model" when unset
    float throwSpeed = 7;               // m/s the hero leaves a wrecked vehicle with, sideways and up

    sc::Ref<DrivableVehicle> vehicle;  // the one he sits in; null on foot

    void EnterCar();
    void ExitCar();
    // The buttons at the wheel, held: a car's brake, a helicopter's climb and descent.
    void HoldBrake() { brake_ = true; }
    void ReleaseBrake() { brake_ = false; }
    void HoldClimb() { climb_ = true; }
    void ReleaseClimb() { climb_ = false; }
    void HoldDive() { dive_ = true; }
    void ReleaseDive() { dive_ = false; }
    bool driving() const { return bool(vehicle); }
    // The free vehicle ENTER CAR would seat him in now: the nearest within `reach`; null when
    // none is, and while he drives.
    DrivableVehicle* vehicleInReach() const;

    // The vehicle around him is wrecked or gone: out he flies.
    void throwClear(DrivableVehicle& from);

    void Update() override;
    void OnDisable() override;

    static void bind(sc::TypeBinder<VehicleDriver>& b);

private:
    void takeSeat(DrivableVehicle& v);
    void stepOut(const sc::Vec3& where, const sc::Vec3& velocity);
    void followSeat();
    VehicleCamera* vehicleCamera() const;

    bool brake_ = false, climb_ = false, dive_ = false;
};
