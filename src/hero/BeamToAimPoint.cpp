#include "hero/BeamToAimPoint.h"

#include "hero/ScreenCentreAim.h"
#include "platform/core/World.h"

#include <algorithm>

void BeamToAimPoint::LateUpdate() {
    const sc::Vec3 from = transform().position();
    const sc::Vec3 target = ScreenCentreAim::targetPoint(world(), transform());
    const float distance = glm::length(target - from);
    if (distance < 1e-3f) return;
    transform().lookAt(target);
    if (!beam) return;
    const float length = std::clamp(distance - startOffset, 0.0f, maxLength);
    sc::Vec3 scale = beam->localScale();
    scale.y = length / 2;
    beam->setLocalScale(scale);
    sc::Vec3 position = beam->localPosition();
    position.z = startOffset + length / 2;
    beam->setLocalPosition(position);
}

void BeamToAimPoint::bind(sc::TypeBinder<BeamToAimPoint>& b) {
    b.field("beam", &BeamToAimPoint::beam)
        .field("maxLength", &BeamToAimPoint::maxLength)
        .field("startOffset", &BeamToAimPoint::startOffset);
}
