#pragma once
// The armed gangster. It stands at its post until its EnemyTargetFinder (on a child, with a
// trigger volume) sees the hero; then it runs to where the hero was, turns to the hero and fires
// one magazine at a fixed rate. Damage dealers lower EnemyHealth; at 0 or below it plays "Death",
// sounds its (disabled) audio source, optionally shows the electric effect and removes its whole
// object 4.1 s of game time after the first dead frame.
//
// Needs on its own object: tag "Enemy", a collider, a NavMeshAgent and the disabled AudioSource;
// the Animator (bools "Shoot" and "Run", state "Death") may sit on the model below it.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

namespace sc::nav {
class NavMeshAgent;
}
namespace sc::anim {
class Animator;
}

class EnemyAI : public sc::Component {
public:
    static constexpr float FIRE_DISTANCE = 40.0f;  // metres of path left at which it may fire
    static constexpr float RUN_SPEED = 0.15f;      // m/s: agent speed above which "Run" is on
    static constexpr float REMOVAL_DELAY = 4.1f;   // s of game time from death to removal

    sc::PrefabRef Bullet;                 // spawned per shot; carries a Rigidbody
    sc::Ref<sc::GameObject> MuzzleFlash;  // carried only
    sc::Ref<sc::Transform> BulletSpawnPoint;
    sc::Ref<sc::Transform> target;       // the hero's aim point, found at start
    int ClipSize = 30;                   // rounds left; never refilled
    float fireRate = 0.2f;               // s between two shots at least
    bool IsReloading = false;            // set once empty; blocks every later shot
    bool StartShoot = false;             // carried only
    float speed = 0;                     // bullet speed, m/s
    sc::Vec3 startinglocation{0, 0, 0};  // the post: where it stood at start
    bool targetfound = false;            // the hero is inside the trigger volume
    int EnemyHealth = 30;
    sc::Ref<sc::GameObject> ElectricDieEffect;  // inactive until an electric death
    bool UseDeathEffect = false;                // written by the damage dealers

    void Start() override;
    void Update() override;

    void Shoot();
    void DestroyGameobject();

    static void bind(sc::TypeBinder<EnemyAI>& b);

private:
    void lookAt(sc::Transform& obj);
    void whileDead();
    void whileAlive();
    sc::anim::Animator* animator() const;

    float nextFire = 0;  // game time, s, before which no shot is fired
    sc::Ref<sc::nav::NavMeshAgent> agent;
};
