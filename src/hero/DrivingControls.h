#pragma once
// On the hero's on-screen controls: what hides while the hero drives (walking, flying, aiming and
// fighting buttons) and comes back when he leaves the vehicle, shown for what he does then; what
// shows only at the wheel (a car's brake, a helicopter's climb and descent); and the two car
// buttons, ENTER CAR only while a free vehicle is within his reach and EXIT CAR only while he
// sits in one.
//
// The car buttons are hidden without deactivating their objects: a power button's press routine
// belongs to its Allbuttons and stops when its object is deactivated, which would leave the
// shared cooldown set (AllPowers). Hidden, a car button's Button and Image are switched off (it is
// neither drawn nor touched, and its key does nothing) and its child "Look" (face, label, badges)
// is deactivated.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

class VehicleDriver;

class DrivingControls : public sc::Component {
public:
    std::vector<sc::Ref<sc::GameObject>> onFoot;  // hidden while driving
    std::vector<sc::Ref<sc::GameObject>> inCar;   // shown while driving on wheels
    std::vector<sc::Ref<sc::GameObject>> inAir;   // shown while flying a helicopter
    sc::Ref<sc::GameObject> enterCar;             // ENTER CAR: shown while a vehicle is in reach
    sc::Ref<sc::GameObject> exitCar;              // EXIT CAR: shown while the hero drives

    void setDriving(bool driving, bool flies = false);
    bool driving() const { return driving_; }

    // Whether a car button is shown (see above); a null one counts as hidden.
    static bool carButtonShown(const sc::GameObject* button);
    static void showCarButton(sc::GameObject& button, bool shown);

    void Update() override;
    static void bind(sc::TypeBinder<DrivingControls>& b);

private:
    VehicleDriver* driver();

    bool driving_ = false;
    std::vector<bool> wasActive_;  // each object's own switch when the hero got in
    sc::Ref<VehicleDriver> driver_;
};
