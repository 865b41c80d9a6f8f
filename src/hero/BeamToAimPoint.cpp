/*
 * Lays the beam's strips afresh in each late update, from this object towards the aim point, and
 * places the glow at the end. Start must record the strip widths first, because LateUpdate
 * overwrites them with flickering values. The flicker depends only on game time and strip number,
 * so no random state is kept.
 */
#include "hero/BeamToAimPoint.h"

#include "hero/ScreenCentreAim.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// 0..1 from a whole number, the same on every run: the flicker of one strip in one step.
float flickerValue(int64_t step, size_t strip) {
    uint64_t x = uint64_t(step) * 0x9E3779B97F4A7C15ull + uint64_t(strip) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    // The shift keeps 24 bits, which a float holds exactly, so the result runs from 0 to just
    // below 1.
    return float(x >> 40) / float(1ull << 24);
}

}  // namespace

void BeamToAimPoint::Start() {
    widths_.clear();
    for (const auto& b : beams) widths_.push_back(b ? b->width : 0.0f);
}

void BeamToAimPoint::LateUpdate() {
    const sc::Vec3 from = transform().position();
    const sc::Vec3 target = ScreenCentreAim::targetPoint(world(), transform());
    const float distance = glm::length(target - from);
    // A target this close gives no usable direction, so the beam stays as last laid.
    if (distance < 1e-3f) return;
    transform().lookAt(target);
    const sc::Vec3 ahead = transform().forward();
    // With offset 0.1 and limit 60, a target 10 m away gives 9.9 m; one nearer than the offset
    // gives zero, never a negative length.
    const float length = std::clamp(distance - startOffset, 0.0f, maxLength);
    const sc::Vec3 start = from + ahead * startOffset, end = start + ahead * length;
    // Stepped in game time, so the flicker holds still in a pause and is the same at any frame rate.
    const int64_t step = int64_t(std::floor(double(time()) * double(std::max(flickerRate, 0.0f))));
    for (size_t i = 0; i < beams.size(); ++i) {
        sc::render::LineRenderer* line = beams[i].get();
        if (!line) continue;
        line->worldSpace = true;
        line->positions = {start, end};
        const float base = i < widths_.size() ? widths_[i] : line->width;
        // Scaled from the recorded width, since scaling the current one would shrink the strip
        // further every frame. Flicker 0.3 with a value of 0.5 draws 85% of it.
        line->width = base * (1.0f - std::clamp(flicker, 0.0f, 1.0f) * flickerValue(step, i));
    }
    if (sc::GameObject* glow = hitGlow.get()) {
        const bool hits = distance - startOffset <= maxLength;
        if (glow->activeSelf() != hits) glow->setActive(hits);
        if (hits) glow->transform().setPosition(end);
    }
}

void BeamToAimPoint::bind(sc::TypeBinder<BeamToAimPoint>& b) {
    b.field("beams", &BeamToAimPoint::beams)
        .field("hitGlow", &BeamToAimPoint::hitGlow)
        .field("maxLength", &BeamToAimPoint::maxLength)
        .field("startOffset", &BeamToAimPoint::startOffset)
        .field("flicker", &BeamToAimPoint::flicker)
        .field("flickerRate", &BeamToAimPoint::flickerRate);
}
