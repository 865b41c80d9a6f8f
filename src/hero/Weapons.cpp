/*
 * Turns the weapon buttons' calls into projectiles and keeps the objects in the hero's hand in
 * step with the selected weapon. The press methods mostly change state: StartShoot is polled by
 * Update, which calls Shoot on each frame while it is set, and H decides whether the hammer button
 * throws or recalls. Bullets, missiles and the hammer leave by one path, aimPoint for the target
 * and launch for the spawn and velocity. ClipSize and IsReloading are shared by rifle and
 * missiles, so firing one limits the other. After SelectedWeapon changes, CurrentWeapon must run
 * for the hand to show it.
 */
#include "hero/Weapons.h"

#include "flow/SceneIndex.h"
#include "hero/AimBehaviourBasic.h"
#include "hero/BasicBehaviour.h"
#include "hero/ScreenCentreAim.h"
#include "missions/GamePlay_Manager.h"
#include "platform/anim/Animator.h"
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"
#include "platform/ui/Ui.h"

#include <algorithm>

sc::Ref<Weapons> Weapons::Instance;

namespace {

const char* weaponName(Weapons::Weapon w) { return w == Weapons::Weapon::M4 ? "M4" : "Hammer"; }

// The unit vector from `from` towards `to`; zero when they meet (a projectile then stays put
// rather than flying off with a NaN velocity).
sc::Vec3 directionTo(const sc::Vec3& from, const sc::Vec3& to) {
    // From (0, 0, 0) to (3, 0, 4) the length is 5 and the result (0.6, 0, 0.8).
    const sc::Vec3 d = to - from;
    const float length = glm::length(d);
    return length > sc::math::kEpsilon ? d / length : sc::Vec3{0, 0, 0};
}

// Whether the aim button's image takes touches; the training scene has no gameplay controller
// and so no aim button to switch.
void setAimButtonTouchable(bool touchable) {
    GamePlay_Manager* gameplay = GamePlay_Manager::Instance.get();
    if (!gameplay || !gameplay->AimBtn) return;
    if (sc::ui::Image* image = gameplay->AimBtn->getComponent<sc::ui::Image>()) image->raycastTarget = touchable;
}

}  // namespace

void Weapons::Awake() { Instance = this; }

// SelectedWeapon is a bound field and can start as either weapon, so the hand objects are matched
// to it once at the start.
void Weapons::Start() { CurrentWeapon(); }

void Weapons::Update() {
    if (StartShoot) Shoot();
}

AimBehaviourBasic* Weapons::aimBehaviour() const { return getComponent<AimBehaviourBasic>(); }

sc::anim::Animator* Weapons::animator() const { return getComponent<sc::anim::Animator>(); }

void Weapons::setAnimBool(const char* name, bool value) const {
    if (sc::anim::Animator* anim = animator()) anim->setBool(name, value);
}

bool Weapons::aiming() const {
    const AimBehaviourBasic* aim = aimBehaviour();
    return aim && aim->aim;
}

sc::Vec3 Weapons::aimPoint(const sc::Ref<sc::Transform>& from) {
    return ScreenCentreAim::targetPoint(world(), from ? *from : transform());
}

// The position is read once, so the copy starts and its direction is measured at the same point:
// from (0, 1, 0) to (0, 1, 10) at 200 m/s gives (0, 0, 200). Without a `from` this object's own
// transform is used. A copy without a Rigidbody is still spawned but gets no velocity.
sc::GameObject* Weapons::launch(const sc::PrefabRef& prefab, const sc::Ref<sc::Transform>& from,
                                const sc::Vec3& target, float launchSpeed) {
    if (!prefab) return nullptr;
    const sc::Transform& at = from ? *from : transform();
    const sc::Vec3 position = at.position();
    sc::GameObject* copy = world().instantiate(*prefab, position, at.rotation());
    if (!copy) return nullptr;
    if (auto* body = copy->getComponent<sc::physics::Rigidbody>())
        body->setVelocity(directionTo(position, target) * launchSpeed);
    return copy;
}

// Matches by object name and not by place in the list, so the hand objects must be called exactly
// what weaponName returns. Unset entries are skipped, and a selected object that already shows is
// switched off and on again.
void Weapons::CurrentWeapon() {
    const std::string selected = weaponName(SelectedWeapon);
    for (const sc::Ref<sc::GameObject>& w : AllWeapons) {
        if (!w) continue;
        w->setActive(false);
        if (w->name() == selected) w->setActive(true);
    }
}

void Weapons::TurnOffAllWeapons() {
    for (const sc::Ref<sc::GameObject>& w : AllWeapons)
        if (w) w->setActive(false);
}

void Weapons::ChangeWeapon() {
    // One call switches once: rifle to hammer, or hammer to rifle (recalling a thrown hammer).
    if (SelectedWeapon == Weapon::M4) {
        SelectedWeapon = Weapon::Hammer;
        setAimButtonTouchable(true);
    } else if (SelectedWeapon == Weapon::Hammer) {
        setAimButtonTouchable(false);
        SelectedWeapon = Weapon::M4;
        if (!IsHammerinHand) HammerReturn();
    }
    CurrentWeapon();
}

void Weapons::HammerThrowandReturn() {
    if (SelectedWeapon == Weapon::Hammer) {
        // H is read before it flips: from false, the first press throws and leaves H true, the
        // second recalls and leaves it false.
        const bool recall = H;
        H = !H;
        if (recall) HammerReturn();
        else startRoutine(ThrowHammer());
    } else {
        ChangeWeapon();
        // With the rifle out the press only brings back the hammer; clearing H makes the next
        // press a throw.
        H = false;
    }
}

// Only asks for the return, through the flag and the animation; IsHammerinHand stays false here.
void Weapons::HammerReturn() {
    if (IsHammerinHand) return;
    StartReturningHammer = true;
    setAnimBool("HammerReturn", true);
}

sc::Routine Weapons::ThrowHammer() {
    if (!IsHammerinHand) co_return;

    // In training the hero does not turn with the camera before a throw.
    if (world().activeSceneIndex() != SceneIndex::Training) {
        // The camera-relative turn: one smoothing step towards the camera's view.
        BasicBehaviour* manager = getComponent<BasicBehaviour>();
        sc::render::Camera* camera = sc::render::Camera::main(world());
        if (manager && camera) {
            manager->SetLastDirection(camera->transform().forward());
            manager->Repositioning();
        }
    }

    // Cleared before the wait, so a second ThrowHammer during the wind-up ends at its first line.
    IsHammerinHand = false;
    setAnimBool("Throw", true);
    // The target is fixed before the wind-up, while launch reads the hand's position after it: the
    // camera may move in between without changing the target, and the flight starts where the hand
    // is by then.
    const sc::Vec3 target = aimPoint(HammerTransformPosition);

    co_await sc::WaitForSeconds(kWindUp);

    if (!AllWeapons.empty() && AllWeapons[0]) AllWeapons[0]->setActive(false);
    launch(Hammer, HammerTransformPosition, target, kHammerSpeed);
    setAnimBool("Throw", false);
}

void Weapons::ShootPressDown() {
    // With the hammer selected the press only switches to the rifle. StartShoot stays false, so
    // firing takes another press.
    if (SelectedWeapon != Weapon::M4) {
        ChangeWeapon();
        return;
    }
    StartShoot = true;
}

void Weapons::ShootPressup() { StartShoot = false; }

// Called on every frame of a held button, so nextFire sets the pace: a shot at 10.0 s with a
// fireRate of 0.2 holds the next until after 10.2 s. The last round takes ClipSize from 1 to 0,
// the second check then fails and IsReloading is set.
void Weapons::Shoot() {
    if (!aiming()) return;
    if (ClipSize >= 1) {
        if (IsReloading) return;
        if (time() > nextFire) {
            nextFire = time() + fireRate;
            const sc::Vec3 target = aimPoint(BulletSpawnPoint);
            launch(Bullet, BulletSpawnPoint, target, speed);
            if (MuzzleFlash) MuzzleFlash->setActive(true);
            --ClipSize;
        }
        if (ClipSize >= 1) return;
    }
    IsReloading = true;
}

// Does not look at SelectedWeapon, so a missile can leave with the hammer in hand. The magazine is
// guarded through IsReloading: the missile that takes ClipSize from 1 to 0 sets it, which stops
// the rifle too.
void Weapons::ShootMissile() {
    if (!aiming()) return;
    if (!IsReloading && time() > MnextFire) {
        MnextFire = time() + MfireRate;
        const sc::Vec3 target = aimPoint(MissleSpawnPoint);
        launch(BMissle, MissleSpawnPoint, target, speed);
        if (Missleflash) Missleflash->setActive(true);
        --ClipSize;
    }
    if (ClipSize <= 0) IsReloading = true;
}

// With MnextFire at 12 and the time at 10.5 this gives 1.5; once the time has passed 12 the
// difference is negative and is cut to 0.
float Weapons::missileCooldownRemaining() const { return std::max(0.0f, MnextFire - time()); }

void Weapons::bind(sc::TypeBinder<Weapons>& b) {
    b.field("AllWeapons", &Weapons::AllWeapons)
        .field("SelectedWeapon", &Weapons::SelectedWeapon)
        .field("Hammer", &Weapons::Hammer)
        .field("HammerTransformPosition", &Weapons::HammerTransformPosition)
        .field("IsHammerinHand", &Weapons::IsHammerinHand)
        .field("StartReturningHammer", &Weapons::StartReturningHammer)
        .field("Bullet", &Weapons::Bullet)
        .field("MuzzleFlash", &Weapons::MuzzleFlash)
        .field("BulletSpawnPoint", &Weapons::BulletSpawnPoint)
        .field("ClipSize", &Weapons::ClipSize)
        .field("fireRate", &Weapons::fireRate)
        .field("nextFire", &Weapons::nextFire)
        .field("IsReloading", &Weapons::IsReloading)
        .field("StartShoot", &Weapons::StartShoot)
        .field("speed", &Weapons::speed)
        .field("BMissle", &Weapons::BMissle)
        .field("Missleflash", &Weapons::Missleflash)
        .field("MissleSpawnPoint", &Weapons::MissleSpawnPoint)
        .field("MfireRate", &Weapons::MfireRate)
        .field("MnextFire", &Weapons::MnextFire)
        .field("H", &Weapons::H)
        .op("HammerThrowandReturn", &Weapons::HammerThrowandReturn)
        .op("ShootPressDown", &Weapons::ShootPressDown)
        .op("ShootPressup", &Weapons::ShootPressup)
        .op("ShootMissile", &Weapons::ShootMissile)
        .op("ChangeWeapon", &Weapons::ChangeWeapon)
        .op("HammerReturn", &Weapons::HammerReturn)
        .op("CurrentWeapon", &Weapons::CurrentWeapon)
        .op("TurnOffAllWeapons", &Weapons::TurnOffAllWeapons)
        .op("ThrowHammer", &Weapons::ThrowHammer)
        .op("Shoot", &Weapons::Shoot);
}
