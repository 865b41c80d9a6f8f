#include "city/EnemyAI.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"

void EnemyAI::Start() {
    // Every enemy aims at the first aim point found; the scene provides it before enemies start.
    if (sc::GameObject* aim = world().findWithTag("EnemyTarget"))
        target = &aim->transform();
    else
        world().log().warning("EnemyAI " + gameObject().path() + ": no object tagged \"EnemyTarget\"; it has no target");
    agent = getComponent<sc::nav::NavMeshAgent>();
    startinglocation = transform().position();
}

void EnemyAI::Update() {
    if (EnemyHealth <= 0)
        whileDead();
    else
        whileAlive();
}

void EnemyAI::whileDead() {
    if (auto* anim = animator()) anim->play("Death");  // no restart while it already plays
    // Asked again every dead frame: the first call removes the object and the rest with it.
    invoke("DestroyGameobject", REMOVAL_DELAY);
    if (auto* sound = getComponent<sc::AudioSource>()) sound->setEnabled(true);
    if (UseDeathEffect && ElectricDieEffect) ElectricDieEffect->setActive(true);
}

void EnemyAI::whileAlive() {
    sc::anim::Animator* anim = animator();
    // Without a target there is nothing to aim at, so it never fires (the scene lacks the hero).
    if (targetfound && target && agent && agent->remainingDistance() <= FIRE_DISTANCE) {
        lookAt(transform());
        if (BulletSpawnPoint) BulletSpawnPoint->lookAt(target->position());
        Shoot();
        if (anim) anim->setBool("Shoot", true);
    }
    if (anim) anim->setBool("Run", agent && glm::length(agent->velocity()) > RUN_SPEED);
}

void EnemyAI::lookAt(sc::Transform& obj) {
    // Only about the vertical axis: the point is level with the turning object.
    const sc::Vec3 aim = target->position();
    obj.lookAt(sc::Vec3(aim.x, obj.position().y, aim.z));
}

void EnemyAI::Shoot() {
    if (ClipSize < 1) {
        IsReloading = true;
        return;
    }
    if (IsReloading) return;
    if (time() > nextFire) {
        nextFire = time() + fireRate;
        if (Bullet && BulletSpawnPoint) {
            sc::GameObject* shot =
                world().instantiate(*Bullet, BulletSpawnPoint->position(), BulletSpawnPoint->rotation());
            // Level along the enemy's facing, not along the spawn point's aim.
            if (shot) {
                if (auto* body = shot->getComponent<sc::physics::Rigidbody>())
                    body->setVelocity(transform().forward() * speed);
                else
                    world().log().warning("EnemyAI " + gameObject().path() + ": the Bullet template has no Rigidbody");
            }
        }
        ClipSize = ClipSize - 1;
    }
    if (ClipSize <= 0) IsReloading = true;
}

void EnemyAI::DestroyGameobject() { world().destroy(gameObject()); }

sc::anim::Animator* EnemyAI::animator() const {
    return getComponentInChildren<sc::anim::Animator>();
}

void EnemyAI::bind(sc::TypeBinder<EnemyAI>& b) {
    b.field("Bullet", &EnemyAI::Bullet)
        .field("MuzzleFlash", &EnemyAI::MuzzleFlash)
        .field("BulletSpawnPoint", &EnemyAI::BulletSpawnPoint)
        .field("target", &EnemyAI::target)
        .field("ClipSize", &EnemyAI::ClipSize)
        .field("fireRate", &EnemyAI::fireRate)
        .field("IsReloading", &EnemyAI::IsReloading)
        .field("StartShoot", &EnemyAI::StartShoot)
        .field("speed", &EnemyAI::speed)
        .field("startinglocation", &EnemyAI::startinglocation)
        .field("targetfound", &EnemyAI::targetfound)
        .field("EnemyHealth", &EnemyAI::EnemyHealth)
        .field("ElectricDieEffect", &EnemyAI::ElectricDieEffect)
        .field("UseDeathEffect", &EnemyAI::UseDeathEffect)
        .op("Shoot", &EnemyAI::Shoot)
        .op("DestroyGameobject", &EnemyAI::DestroyGameobject);
}
