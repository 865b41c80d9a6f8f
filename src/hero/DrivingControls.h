#pragma once
// On the hero's on-screen controls: what hides while the hero drives (walking, flying, aiming and
// fighting buttons) and comes back, as it was, when he leaves the vehicle; and what shows only at
// the wheel (a car's brake, a helicopter's climb and descent). The car buttons stay.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

class DrivingControls : public sc::Component {
public:
    std::vector<sc::Ref<sc::GameObject>> onFoot;  // hidden while driving
    std::vector<sc::Ref<sc::GameObject>> inCar;   // shown while driving on wheels
    std::vector<sc::Ref<sc::GameObject>> inAir;   // shown while flying a helicopter

    void setDriving(bool driving, bool flies = false);
    bool driving() const { return driving_; }

    static void bind(sc::TypeBinder<DrivingControls>& b);

private:
    bool driving_ = false;
    std::vector<bool> wasActive_;  // each object's own switch when the hero got in
};
