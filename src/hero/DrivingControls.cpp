#include "hero/DrivingControls.h"

#include "platform/data/Registry.h"

void DrivingControls::setDriving(bool driving) {
    if (driving == driving_) return;
    driving_ = driving;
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
    b.field("onFoot", &DrivingControls::onFoot);
}
