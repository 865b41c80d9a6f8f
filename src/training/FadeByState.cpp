/*
 * Works out the image's opacity afresh on each late update from the animator alone, so no fade
 * progress is stored here.
 */
#include "training/FadeByState.h"

#include "platform/anim/Animator.h"
#include "platform/data/Registry.h"

#include <algorithm>
#include <cmath>

void FadeByState::LateUpdate() {
    if (!image) return;
    float alpha = 0;
    if (const auto* animator = getComponent<sc::anim::Animator>(); animator && animator->currentStateName() == state) {
        const float t = std::clamp(animator->normalizedTime(), 0.0f, 1.0f);
        // A triangle over t: 0.25 gives half of maxAlpha, 0.5 all of it, 1 none.
        alpha = maxAlpha * (1.0f - std::abs(2.0f * t - 1.0f));
    }
    image->color.a = alpha;
}

void FadeByState::bind(sc::TypeBinder<FadeByState>& b) {
    b.field("image", &FadeByState::image).field("state", &FadeByState::state).field("maxAlpha", &FadeByState::maxAlpha);
}
