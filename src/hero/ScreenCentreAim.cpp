/*
 * Builds an aiming ray from the main camera or, lacking one, from the fallback transform, then
 * returns the first physics hit along it or a distant point on it.
 */
#include "hero/ScreenCentreAim.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Components.h"

sc::Vec3 ScreenCentreAim::targetPoint(sc::World& world, const sc::Transform& fallback) {
    sc::render::Ray ray;
    if (sc::render::Camera* camera = sc::render::Camera::main(world)) {
        ray = camera->viewportPointToRay({0.5f, 0.5f, 0.0f});
    } else {
        ray.origin = fallback.position();
        ray.direction = fallback.forward();
    }
    if (sc::physics::PhysicsWorld* physics = world.physics()) {
        sc::physics::RaycastHit hit;
        if (physics->raycast(ray.origin, ray.direction, hit)) return hit.point;
    }
    // Reached when the ray hits nothing and also when the world has no physics.
    return ray.getPoint(kFallbackDistance);
}
