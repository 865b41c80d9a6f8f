#pragma once
// The vehicle showcase's selection: one vehicle shown at a time, stepped through with the two
// step buttons (bound to NextCar and PreviousCar), which hide from the frame a drag begins away
// from the buttons until nothing touches the screen and the mouse button is up.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

class CarsMenu : public sc::Component {
public:
    sc::Ref<sc::GameObject> Buttons;            // the group of step buttons
    std::vector<sc::Ref<sc::GameObject>> Cars;  // the vehicle models, all inactive in the scene

    void Start() override;
    void NextCar();
    void PreviousCar();

    static void bind(sc::TypeBinder<CarsMenu>& b);

private:
    friend class CarsMenuAccess;  // tests
    void Update() override;
    void show(int32_t index, bool active);

    int32_t currentCar = 0;  // index of the vehicle shown
};
