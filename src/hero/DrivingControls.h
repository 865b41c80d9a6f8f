#pragma once
// On the hero's on-screen controls: what hides while the hero drives (walking, flying, aiming and
// fighting buttons) and comes back, as it was, when he leaves the vehicle. The car buttons stay.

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

    void setDriving(bool driving);
    bool driving() const { return driving_; }

    static void bind(sc::TypeBinder<DrivingControls>& b);

private:
    bool driving_ = false;
    std::vector<bool> wasActive_;  // each object's own switch when the hero got in
};
