/*
 * Shows one of two marks according to the aim behaviour's `aim` flag, read on each update.
 */
#include "hero/AimCrosshair.h"

#include "hero/AimBehaviourBasic.h"
#include "platform/core/World.h"

void AimCrosshair::Update() {
    // Searched for again while none is held; until one is found the resting mark shows.
    if (!aim_) aim_ = world().findObjectOfType<AimBehaviourBasic>();
    const bool aimingNow = aim_ && aim_->aim;
    if (resting && resting->activeSelf() == aimingNow) resting->setActive(!aimingNow);
    if (aiming && aiming->activeSelf() != aimingNow) aiming->setActive(aimingNow);
}

void AimCrosshair::bind(sc::TypeBinder<AimCrosshair>& b) {
    b.field("resting", &AimCrosshair::resting).field("aiming", &AimCrosshair::aiming);
}
