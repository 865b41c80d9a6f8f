/*
 * Sends the navigation agent to a clicked point and switches the dummy's run animation by the
 * distance left. Update handles the click before it calls StopMove, so a new target counts in the
 * same frame.
 */
#include "city/PlayMove.h"

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Components.h"

#include <string>

void PlayMove::Start() {
    navAgent = getComponent<sc::nav::NavMeshAgent>();
    if (Dummy) {
        DummyAny = Dummy->getComponent<sc::anim::Animator>();
        // Until the first click the distance is measured to the dummy's starting place; without a
        // dummy it is measured to the world origin.
        targetPosition = Dummy->transform().position();
    }
}

void PlayMove::Update() {
    sc::Input& input = world().input();
    if (input.pointerReleased()) {
        sc::render::Camera* camera = sc::render::Camera::main(world());
        sc::physics::PhysicsWorld* physics = world().physics();
        if (camera && physics) {
            // Window pixels (y down) to the camera's viewport (0..1, y up).
            const sc::Vec2 pointer = input.pointerPosition();
            const sc::Vec2 screen = input.screenSize();
            // On an 800 by 600 screen the pixel (200, 150) becomes (0.25, 0.75).
            const sc::render::Ray ray =
                camera->viewportPointToRay(sc::Vec3(pointer.x / screen.x, 1.0f - pointer.y / screen.y, 0));
            sc::physics::RaycastHit hit;
            // A ray that hits nothing keeps the old destination.
            if (physics->raycast(ray.origin, ray.direction, hit, sc::physics::kInfinity, sc::physics::Layers::AllLayers)) {
                if (navAgent) navAgent->setDestination(hit.point);
                targetPosition = hit.point;
                world().log().info("rayHit");
            }
        }
    }
    StopMove();
}

void PlayMove::StopMove() {
    // Measured from this object, not from the dummy, and height counts too.
    const float d = glm::distance(targetPosition, transform().position());
    world().log().info(std::to_string(d));
    if (d >= 0.5f) {
        if (DummyAny) DummyAny->setBool("Run", true);
    } else {
        if (DummyAny) DummyAny->setBool("Run", false);
        world().log().info("Stop");
    }
}

void PlayMove::bind(sc::TypeBinder<PlayMove>& b) { b.field("Dummy", &PlayMove::Dummy).op("StopMove", &PlayMove::StopMove); }
