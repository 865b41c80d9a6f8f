#pragma once
// The hero's weapons, on the hero's root object next to the power controller: a throwing hammer
// that flies at the point under the screen's centre until it is recalled, a rifle that fires
// while its button is held and the hero aims, and missiles, one per press and at most one every
// 2 s. Rifle bullets and missiles spend one shared magazine that is never refilled.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

#include <cstdint>
#include <vector>

class AimBehaviourBasic;
namespace sc::anim {
class Animator;
}

class Weapons : public sc::Component {
public:
    // Also the names of the in-hand weapon objects.
    enum class Weapon : int32_t { Hammer = 0,
                                  M4 = 1 };

    static constexpr float kHammerSpeed = 200.0f;  // m/s of the thrown hammer
    static constexpr float kWindUp = 0.5f;         // s from the throw to the hammer leaving the hand
    static constexpr float kCatchDistance = 5.0f;  // m at which the returning hammer is caught

    std::vector<sc::Ref<sc::GameObject>> AllWeapons;  // in-hand objects "Hammer" and "M4"; entry 0 the hammer
    Weapon SelectedWeapon = Weapon::Hammer;
    sc::PrefabRef Hammer;                            // the thrown hammer: HammerScript, Rigidbody, BoxCollider
    sc::Ref<sc::Transform> HammerTransformPosition;  // the hand point
    static sc::Ref<Weapons> Instance;                // the latest weapon controller
    bool IsHammerinHand = true;
    bool StartReturningHammer = false;
    sc::PrefabRef Bullet;
    sc::Ref<sc::GameObject> MuzzleFlash;
    sc::Ref<sc::Transform> BulletSpawnPoint;
    int32_t ClipSize = 30;
    float fireRate = 0.2f;  // s between two rifle shots at least
    bool IsReloading = false;
    bool StartShoot = false;
    float speed = 0;  // m/s of bullets and missiles
    sc::PrefabRef BMissle;
    sc::Ref<sc::GameObject> Missleflash;
    sc::Ref<sc::Transform> MissleSpawnPoint;
    float MfireRate = 2.0f;  // s between two missiles at least
    bool H = false;          // the hammer button's toggle: false throws, true recalls

    void Awake() override;
    void Start() override;
    void Update() override;

    void HammerThrowandReturn();
    void ShootPressDown();
    void ShootPressup();
    void ShootMissile();
    void ChangeWeapon();
    void HammerReturn();
    void CurrentWeapon();
    void TurnOffAllWeapons();
    sc::Routine ThrowHammer();
    void Shoot();

    // For the weapon buttons' display: seconds until the next missile may leave (0 when ready).
    float missileCooldownRemaining() const;

    static void bind(sc::TypeBinder<Weapons>& b);

private:
    AimBehaviourBasic* aimBehaviour() const;
    sc::anim::Animator* animator() const;  // the hero's, on this object
    void setAnimBool(const char* name, bool value) const;
    bool aiming() const;  // the aim behaviour's `aim`; false without one
    // The screen-centre aim point; `from` stands in for a scene without a main camera.
    sc::Vec3 aimPoint(const sc::Ref<sc::Transform>& from);
    // Spawns `prefab` at `from`'s pose and sends its rigid body towards `target` at
    // `launchSpeed` m/s. Null when there is no template to spawn.
    sc::GameObject* launch(const sc::PrefabRef& prefab, const sc::Ref<sc::Transform>& from,
                           const sc::Vec3& target, float launchSpeed);

    float nextFire = 0;   // game time, s, before which the rifle does not fire
    float MnextFire = 0;  // game time, s, before which no missile leaves
};
