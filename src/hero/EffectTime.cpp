/*
 * Switches the listed effects on and off together through a timed routine that StartEffect
 * launches.
 */
#include "hero/EffectTime.h"

void EffectTime::StartEffect() { startRoutine(Starting()); }

sc::Routine EffectTime::Starting() {
    co_await sc::WaitForSeconds(StartTime);
    showEffects(true);
    // Counts from the moment of showing: with StartTime 1 and EndTime 2 the effects go off 3
    // seconds after the request.
    co_await sc::WaitForSeconds(EndTime);
    showEffects(false);
}

void EffectTime::showEffects(bool shown) {
    for (auto& effect : LightingEffectPrefab)
        if (effect) effect->setActive(shown);
}

void EffectTime::bind(sc::TypeBinder<EffectTime>& b) {
    b.field("StartTime", &EffectTime::StartTime)
        .field("EndTime", &EffectTime::EndTime)
        .field("LightingEffectPrefab", &EffectTime::LightingEffectPrefab)
        .op("StartEffect", &EffectTime::StartEffect)
        .op("Starting", &EffectTime::Starting);
}
