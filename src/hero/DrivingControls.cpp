/*
 * Swaps the hero's on-screen controls between walking and driving and keeps the two car buttons
 * matched to the vehicle within reach. setDriving acts only on a change, remembering in
 * `wasActive_` what getting in hid so that getting out can bring it back. Update instead polls the
 * VehicleDriver each frame, so the car buttons do not depend on `driving_`.
 */
#include "hero/DrivingControls.h"

#include "hero/FlyBehaviour.h"
#include "hero/VehicleDriver.h"
#include "missions/GamePlay_Manager.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/ui/Ui.h"

void DrivingControls::setDriving(bool driving, bool flies) {
    // A repeated call must stop here: a second pass would record the controls already hidden as
    // off, and they would stay off on leaving. A change of `flies` alone is ignored too.
    if (driving == driving_) return;
    driving_ = driving;
    for (auto& o : inCar)
        if (o) o->setActive(driving && !flies);
    for (auto& o : inAir)
        if (o) o->setActive(driving && flies);
    if (driving) {
        wasActive_.assign(onFoot.size(), false);
        for (size_t i = 0; i < onFoot.size(); ++i) {
            if (!onFoot[i]) continue;
            // The object's own switch, not its visibility in the hierarchy, so a hidden parent is
            // not saved as the control's state.
            wasActive_[i] = onFoot[i]->activeSelf();
            onFoot[i]->setActive(false);
        }
        return;
    }
    for (size_t i = 0; i < onFoot.size() && i < wasActive_.size(); ++i)
        if (onFoot[i]) onFoot[i]->setActive(wasActive_[i]);
    // The group the fly button hides while he flies follows what he does now, not what it showed
    // when he got in: a hero seated in mid-flight lands on the way in.
    if (GamePlay_Manager* game = GamePlay_Manager::Instance.get(); game && game->FlyControls) {
        const FlyBehaviour* flight = world().findObjectOfType<FlyBehaviour>();
        game->FlyControls->setActive(!(flight && flight->fly));
    }
}

bool DrivingControls::carButtonShown(const sc::GameObject* button) {
    const auto* b = button ? button->getComponent<sc::ui::Button>() : nullptr;
    return b && b->enabled() && button->activeInHierarchy();
}

void DrivingControls::showCarButton(sc::GameObject& button, bool shown) {
    if (auto* b = button.getComponent<sc::ui::Button>(); b && b->enabled() != shown) b->setEnabled(shown);
    if (auto* image = button.getComponent<sc::ui::Image>(); image && image->enabled() != shown) image->setEnabled(shown);
    if (sc::Transform* look = button.transform().find("Look"); look && look->gameObject().activeSelf() != shown)
        look->gameObject().setActive(shown);
}

VehicleDriver* DrivingControls::driver() {
    if (!driver_) driver_ = world().findObjectOfType<VehicleDriver>();
    return driver_.get();
}

void DrivingControls::Update() {
    if (!enterCar && !exitCar) return;
    VehicleDriver* d = driver();
    const bool seated = d && d->driving();
    // Without a driver in the scene both buttons end up hidden.
    if (enterCar) showCarButton(*enterCar, !seated && d && d->vehicleInReach());
    if (exitCar) showCarButton(*exitCar, seated);
}

void DrivingControls::bind(sc::TypeBinder<DrivingControls>& b) {
    b.field("onFoot", &DrivingControls::onFoot)
        .field("inCar", &DrivingControls::inCar)
        .field("inAir", &DrivingControls::inAir)
        .field("enterCar", &DrivingControls::enterCar)
        .field("exitCar", &DrivingControls::exitCar);
}
