#include "hero/SuperKick.h"

#include "city/TrafficAgent.h"
#include "hero/Weapons.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

void SuperKick::OnTriggerEnter(sc::physics::Collider& other) {
    sc::GameObject& vehicle = other.gameObject();
    if (!vehicle.compareTag("IaCar")) return;  // walls and people neither use up nor end the kick
    if (iskicking) {
        iskicking = false;
        if (sc::AudioSource* sound = getComponent<sc::AudioSource>()) sound->play();
        sc::physics::Rigidbody* body = vehicle.getComponent<sc::physics::Rigidbody>();
        if (!body) {
            world().log().warning("SuperKick: " + vehicle.path() + " is tagged IaCar but has no Rigidbody");
            return;
        }
        // A parked or driving vehicle becomes a free body for good.
        if (body->isKinematic) body->setKinematic(false);
        // It stops driving its route for good; physics has it now.
        if (TrafficAgent* agent = vehicle.getComponent<TrafficAgent>()) agent->leaveRoute();
        // The hero is the leg's nearest ancestor with the weapon controller. The push is not
        // normalised: a vehicle twice as far away is pushed twice as hard.
        const sc::Transform* hero = &transform();
        while (hero && !hero->gameObject().getComponent<Weapons>()) hero = hero->parent();
        const sc::Vec3 from = hero ? hero->position() : transform().position();
        body->addForce((vehicle.transform().position() - from) * ForceMultiplier);
    }
    iskicking = false;
}

void SuperKick::bind(sc::TypeBinder<SuperKick>& b) {
    b.field("ForceMultiplier", &SuperKick::ForceMultiplier).field("iskicking", &SuperKick::iskicking);
}
