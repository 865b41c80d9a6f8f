#include "hero/DrivingControls.h"

#include "platform/data/Registry.h"

void DrivingControls::setDriving(bool driving, bool flies) {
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
            wasActive_[i] = onFoot[i]->activeSelf();
            onFoot[i]->setActive(false);
        }
        return;
    }
    for (size_t i = 0; i < onFoot.size() && i < wasActive_.size(); ++i)
        if (onFoot[i]) onFoot[i]->setActive(wasActive_[i]);
}

void DrivingControls::bind(sc::TypeBinder<DrivingControls>& b) {
    b.field("onFoot", &DrivingControls::onFoot).field("inCar", &DrivingControls::inCar).field("inAir", &DrivingControls::inAir);
}
