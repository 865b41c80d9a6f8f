#include "hero/FaceTravel.h"

void FaceTravel::OnEnable() { haveLast_ = false; }

void FaceTravel::LateUpdate() {
    const sc::Vec3 p = transform().position();
    if (haveLast_) {
        const sc::Vec3 moved = p - last_;
        if (glm::length2(moved) < minStep * minStep) return;  // keeps `last_` until it has moved enough
        // Straight up or down the up vector would be parallel to the heading: use forward instead.
        const sc::Vec3 dir = glm::normalize(moved);
        transform().setRotation(sc::math::lookRotation(dir, std::abs(dir.y) > 0.999f ? sc::math::kForward : sc::math::kUp));
    }
    last_ = p;
    haveLast_ = true;
}

void FaceTravel::bind(sc::TypeBinder<FaceTravel>& b) { b.field("minStep", &FaceTravel::minStep); }
