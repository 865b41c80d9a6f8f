/*
 * Eases the rig's position towards the target in LateUpdate, carrying the velocity over between
 * frames; rotation is left alone.
 */
#include "city/CameraRig.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <limits>

void CameraRig::Awake() {
    // A target already set wins over the tag search.
    if (!target)
        if (sc::GameObject* player = world().findWithTag("Player")) target = &player->transform();
    mainCamera = sc::render::Camera::main(world());
}

void CameraRig::LateUpdate() {
    if (!target) return;
    // The infinite limit leaves the follow speed uncapped, so only smoothTime governs the lag.
    transform().setPosition(sc::math::smoothDamp(transform().position(), target->position(), _currentVelocity, smoothTime,
                                                 deltaTime(), std::numeric_limits<float>::infinity()));
}

void CameraRig::bind(sc::TypeBinder<CameraRig>& b) {
    b.field("target", &CameraRig::target).field("mainCamera", &CameraRig::mainCamera).field("smoothTime", &CameraRig::smoothTime);
}
