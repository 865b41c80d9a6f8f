#pragma once
// What the hero aims at: the point under the centre of the main camera's view. The powers and
// the weapons take it once when they are fired and send their projectiles towards it.

#include "platform/core/Math.h"

namespace sc {
class Transform;
class World;
}  // namespace sc

struct ScreenCentreAim {
    // Metres along the view ray when the ray hits nothing (the empty sky).
    static constexpr float kFallbackDistance = 1000.0f;

    // The first hit of the main camera's centre ray (unlimited length, the default layers, trigger
    // colliders as the physics world's global setting says), or the point kFallbackDistance along
    // the ray. A scene without a main camera aims along `fallback`'s forward from its position.
    static sc::Vec3 targetPoint(sc::World& world, const sc::Transform& fallback);
};
