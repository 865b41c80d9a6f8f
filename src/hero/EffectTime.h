#pragma once
// Shows a set of effect objects for a while on request: after `StartTime` seconds they are
// switched on, `EndTime` seconds later off again. Each request runs its own routine; overlapping
// requests are not merged, so an earlier request's end can hide what a later one showed.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

#include <vector>

class EffectTime : public sc::Component {
public:
    float StartTime = 0;                                        // seconds from the request to showing the effects
    float EndTime = 0;                                          // seconds the effects stay shown
    std::vector<sc::Ref<sc::GameObject>> LightingEffectPrefab;  // switched on and off together

    // Starts Starting() on this component (its object must stay active for the routine to run).
    void StartEffect();
    sc::Routine Starting();

    static void bind(sc::TypeBinder<EffectTime>& b);

private:
    void showEffects(bool shown);
};
