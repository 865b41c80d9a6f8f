#pragma once
// The mark at the centre of the screen, where the thrown powers and the weapons go: a small dot
// while the hero does not aim, the full crosshair while he aims. Put it on a UI object with the
// two marks as children.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

class AimBehaviourBasic;

class AimCrosshair : public sc::Component {
public:
    sc::Ref<sc::GameObject> resting;  // shown while the hero does not aim
    sc::Ref<sc::GameObject> aiming;   // shown while he aims

    void Update() override;

    static void bind(sc::TypeBinder<AimCrosshair>& b);

private:
    sc::Ref<AimBehaviourBasic> aim_;  // the scene's aim behaviour, found once it is there
};
