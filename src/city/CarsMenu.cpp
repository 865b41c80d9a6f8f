#include "city/CarsMenu.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"

void CarsMenu::show(int32_t index, bool active) {
    if (index < 0 || size_t(index) >= Cars.size()) return;
    if (sc::GameObject* car = Cars[size_t(index)].get()) car->setActive(active);
}

void CarsMenu::Start() {
    if (Cars.empty()) {
        world().log().error("CarsMenu on '" + gameObject().path() + "': no vehicles in Cars, nothing to show");
        return;
    }
    show(0, true);
}

void CarsMenu::NextCar() {
    if (Cars.empty()) return;
    show(currentCar, false);
    ++currentCar;
    if (size_t(currentCar) >= Cars.size()) currentCar = 0;
    show(currentCar, true);
}

void CarsMenu::PreviousCar() {
    if (Cars.empty()) return;
    show(currentCar, false);
    --currentCar;
    if (currentCar < 0) currentCar = int32_t(Cars.size()) - 1;
    show(currentCar, true);
}

void CarsMenu::Update() {
    const sc::Input& in = world().input();
    // The mouse and the first finger are one pointer here: a drag starts when it goes down this
    // frame away from the buttons. A further finger going down while one is held starts none.
    if (in.pointerPressed() && !in.pointerOverUi()) {
        if (Buttons) Buttons->setActive(false);
        return;
    }
    if (!in.pointerHeld() && in.touches().empty() && Buttons) Buttons->setActive(true);
}

void CarsMenu::bind(sc::TypeBinder<CarsMenu>& b) {
    b.field("Buttons", &CarsMenu::Buttons)
        .field("Cars", &CarsMenu::Cars)
        .op("NextCar", &CarsMenu::NextCar)
        .op("PreviousCar", &CarsMenu::PreviousCar);
}
