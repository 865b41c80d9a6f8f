#include "hero/HammerScript.h"

#include "hero/Weapons.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

void HammerScript::Start() {
    // The copy finds the controller by scene search, not through Weapons::Instance.
    if (Weapons* weapons = world().findObjectOfType<Weapons>()) target = weapons->HammerTransformPosition;
    if (target) distance = glm::distance(transform().position(), target->position());
}

void HammerScript::Update() {
    if (!target) return;
    distance = glm::distance(transform().position(), target->position());

    Weapons* weapons = world().findObjectOfType<Weapons>();
    if (!weapons || !weapons->StartReturningHammer) return;

    if (!once) {
        if (sc::AudioSource* sound = getComponent<sc::AudioSource>()) {
            sound->play();
            once = true;
        }
    }
    // From now on the flight is ours alone: it hits nothing and no physics moves it.
    if (sc::physics::BoxCollider* box = getComponent<sc::physics::BoxCollider>()) box->setEnabled(false);
    if (sc::physics::Rigidbody* body = getComponent<sc::physics::Rigidbody>()) world().destroy(*body, true);

    // A step proportional to the distance left: the distance shrinks by the factor
    // (1 − dt / duration) per frame, so the return takes about duration · ln(start / catch).
    // A `duration` of 0 or less (a scene fault) brings the hammer back at once instead of
    // dividing by zero.
    const float step = duration > 0 ? distance / duration * deltaTime() : distance;
    transform().setPosition(sc::math::moveTowards(transform().position(), target->position(), step));
    distance = glm::distance(transform().position(), target->position());

    if (distance <= Weapons::kCatchDistance) {
        weapons->CurrentWeapon();
        weapons->StartReturningHammer = false;
        weapons->IsHammerinHand = true;
        world().destroy(gameObject(), true);
        if (sc::anim::Animator* anim = weapons->getComponent<sc::anim::Animator>()) anim->setBool("HammerReturn", false);
    }
}

void HammerScript::bind(sc::TypeBinder<HammerScript>& b) {
    b.field("target", &HammerScript::target)
        .field("duration", &HammerScript::duration)
        .field("distance", &HammerScript::distance)
        .field("once", &HammerScript::once);
}
