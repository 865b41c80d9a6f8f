#include "hero/AllPowers.h"

#include "flow/SceneIndex.h"
#include "hero/BasicBehaviour.h"
#include "hero/EffectTime.h"
#include "hero/ScreenCentreAim.h"
#include "hero/SuperKick.h"
#include "hero/Weapons.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"
#include "platform/system/System.h"

#include <algorithm>

namespace {

// Entries of AllSuperPowers.
constexpr size_t kThrowEffect = 0;
constexpr size_t kSkyEffect = 1;
constexpr size_t kLaserBeam = 2;

// The unit vector along `v`, or zero when `v` is too short to have a direction (a target at the
// spawn point itself), so that a bolt is never given a velocity of NaN.
sc::Vec3 directionOf(const sc::Vec3& v) {
    const float length = glm::length(v);
    return length > sc::math::kEpsilon ? v / length : sc::Vec3(0, 0, 0);
}

}  // namespace

// ---- Cooldown bookkeeping ------------------------------------------------------------------------

AllPowers::PressDeadline::PressDeadline(AllPowers& owner, double due) : owner_(&owner), due_(due) {
    owner.pressEnds_.push_back(due);
}

void AllPowers::PressDeadline::drop() {
    if (AllPowers* owner = owner_.get()) {
        // Presses in the same frame share a deadline; dropping any one of the equal values is the same.
        auto& ends = owner->pressEnds_;
        if (auto it = std::find(ends.begin(), ends.end(), due_); it != ends.end()) ends.erase(it);
    }
    owner_.reset();
}

float AllPowers::cooldownRemaining() const {
    if (cooltime == 0) return 0;
    // Cooling down with no press routine left to clear it (the accepting button was deactivated
    // during its wait): only a further press, itself ignored, can clear it, 3 s after it is made.
    if (pressEnds_.empty()) return kCooldown;
    const double earliest = *std::min_element(pressEnds_.begin(), pressEnds_.end());
    return float(std::max(0.0, earliest - world().clock().time));
}

bool AllPowers::laserOn() const { return laser.running(); }

// ---- Lifecycle -------------------------------------------------------------------------------------

void AllPowers::Awake() {
    ani = getComponent<sc::anim::Animator>();
    const std::string dataPath = world().system().persistentDataPath();
    world().log().info(dataPath.empty() ? std::string("persistent data: kept in memory") : dataPath);
}

void AllPowers::Start() {
    // Nothing to make here for the laser: a routine of this runtime comes into being when it is
    // started, so LaserON starts ShootLaser and keeps its handle in `laser` for LaserOff. (Clearing
    // the handle here would lose a loop that a LaserON before this first frame had started.)
}

// ---- Press routine and holds ---------------------------------------------------------------------

sc::Routine AllPowers::Power(Powers p) {
    PressDeadline deadline(*this, world().clock().time + kCooldown);
    if (cooltime == 0) {
        cooltime = kCoolingDown;
        switch (p) {
            case Powers::Kick:
                startRoutine(StartKick("Kick", kKickTime));
                break;
            case Powers::ThrowLightning:
                // In training the thrown lightning leaves the hero's facing alone.
                if (world().activeSceneIndex() != SceneIndex::Training) turnTowardsCamera();
                startRoutine(StartPower("LightThrow"));
                startRoutine(ShootLightning());
                startEffect(kThrowEffect);
                break;
            case Powers::LightningFromSky:
                startRoutine(StartPower("SkyLight"));
                startRoutine(ShootSkyLightning());
                startEffect(kSkyEffect);
                break;
            case Powers::LightningWave:
                startRoutine(StartPower("Wave"));
                startRoutine(Shockwave());
                break;
            case Powers::ChangeWeapon:
                if (Weapons* weapons = transform().root().gameObject().getComponent<Weapons>()) weapons->ChangeWeapon();
                else sceneFault("no Weapons on the hero's root object to change weapon");
                break;
            default:  // Shield, LaserBeam, EnterCar, ExitCar and unknown values: the cooldown only
                break;
        }
    }
    // Accepted or not, every press clears the cooldown 3 s after it was made.
    co_await sc::WaitForSeconds(kCooldown);
    deadline.drop();
    cooltime = 0;
}

sc::Routine AllPowers::StartPower(std::string power) {
    setAnimBool(power, true);
    co_await sc::WaitForSeconds(kHold);
    setAnimBool(power, false);
}

sc::Routine AllPowers::StartKick(std::string power, float timer) {
    setAnimBool(power, true);
    if (SuperKick* kick = world().findObjectOfType<SuperKick>()) kick->iskicking = true;
    else sceneFault("no active SuperKick in the scene to arm");
    co_await sc::WaitForSeconds(timer);
    setAnimBool(power, false);
    // Found again: the leg found at the start may be gone or inactive by now.
    if (SuperKick* kick = world().findObjectOfType<SuperKick>()) kick->iskicking = false;
}

void AllPowers::OffPlayerwhenEnterCar(bool off) {
    if (auto* capsule = getComponent<sc::physics::CapsuleCollider>()) capsule->setEnabled(off);
    else sceneFault("no CapsuleCollider on the hero to switch");
    if (auto* body = getComponent<sc::physics::Rigidbody>()) body->setKinematic(!off);
    else sceneFault("no Rigidbody on the hero to switch");
}

// ---- Ranged powers ---------------------------------------------------------------------------------

sc::Routine AllPowers::ShootLightning() {
    // Aimed at the press; the direction is taken at the launch, from where the spawn point is then.
    const sc::Vec3 target = aimPoint();
    co_await sc::WaitForSeconds(kThrowDelay);
    launchBolt(target);
}

sc::Routine AllPowers::ShootSkyLightning() {
    co_await sc::WaitForSeconds(kSkyStrikeDelay);
    spawnStrike();
}

sc::Routine AllPowers::Shockwave() {
    setObjectActive(ElectricInwards, "ElectricInwards", true);
    setObjectActive(Electricoutwards, "Electricoutwards", false);
    co_await sc::WaitForSeconds(kWaveCharge);
    spawnStrike();  // the wave's damage comes from this strike
    co_await sc::WaitForSeconds(kWaveRelease);
    setObjectActive(Electricoutwards, "Electricoutwards", true);
    co_await sc::WaitForSeconds(kWaveSpread);
    setObjectActive(ElectricInwards, "ElectricInwards", false);
    setObjectActive(waveparticles, "waveparticles", true);
}

sc::Routine AllPowers::ShootLaser() {
    for (;;) {
        const sc::Vec3 target = aimPoint();
        co_await sc::WaitForSeconds(kLaserInterval);
        launchBolt(target);
    }
}

void AllPowers::LaserON() {
    if (AllSuperPowers.size() > kLaserBeam) setObjectActive(AllSuperPowers[kLaserBeam], "AllSuperPowers[2]", true);
    else sceneFault("AllSuperPowers has no entry 2 (the laser beam object)");
    startLaserLoop();
}

void AllPowers::LaserOff() {
    if (AllSuperPowers.size() > kLaserBeam) setObjectActive(AllSuperPowers[kLaserBeam], "AllSuperPowers[2]", false);
    else sceneFault("AllSuperPowers has no entry 2 (the laser beam object)");
    // A bolt still waiting for its interval is dropped with the routine.
    if (laser.running()) stopRoutine(laser);
    laser = {};
}

void AllPowers::startLaserLoop() {
    if (!laser.running()) laser = startRoutine(ShootLaser());
}

// ---- Helpers ---------------------------------------------------------------------------------------

sc::Vec3 AllPowers::aimPoint() {
    const sc::Transform& from = LightningSpawnposition ? *LightningSpawnposition : transform();
    return ScreenCentreAim::targetPoint(world(), from);
}

void AllPowers::launchBolt(const sc::Vec3& target) {
    if (!LightningEmptyPrefab || !LightningSpawnposition) {
        sceneFault(!LightningEmptyPrefab ? "LightningEmptyPrefab is not set" : "LightningSpawnposition is not set");
        return;
    }
    const sc::Vec3 from = LightningSpawnposition->position();
    sc::GameObject* bolt = world().instantiate(*LightningEmptyPrefab, from, LightningSpawnposition->rotation());
    if (!bolt) {
        sceneFault("the template '" + LightningEmptyPrefab->name() + "' could not be spawned");
        return;
    }
    auto* body = bolt->getComponent<sc::physics::Rigidbody>();
    if (!body) {
        // It stays where it appeared; its own components remove it as they would a flying one.
        sceneFault("the template '" + LightningEmptyPrefab->name() + "' has no Rigidbody to launch");
        return;
    }
    // Set once; the bolt keeps the spawn point's rotation and is not turned along its flight.
    body->setVelocity(directionOf(target - from) * kBoltSpeed);
}

void AllPowers::spawnStrike() {
    if (!SkyLightningStrikePrefab || !SkyLightningStrikePosition) {
        sceneFault(!SkyLightningStrikePrefab ? "SkyLightningStrikePrefab is not set"
                                             : "SkyLightningStrikePosition is not set");
        return;
    }
    if (!world().instantiate(*SkyLightningStrikePrefab, SkyLightningStrikePosition->position(),
                             SkyLightningStrikePosition->rotation()))
        sceneFault("the template '" + SkyLightningStrikePrefab->name() + "' could not be spawned");
}

void AllPowers::turnTowardsCamera() {
    auto* manager = getComponent<BasicBehaviour>();
    sc::render::Camera* camera = sc::render::Camera::main(world());
    if (!manager || !camera) {
        sceneFault(!manager ? "no BasicBehaviour on the hero to turn" : "no main camera to turn the hero towards");
        return;
    }
    manager->SetLastDirection(camera->transform().forward());
    manager->Repositioning();
}

void AllPowers::startEffect(size_t entry) {
    if (entry >= AllSuperPowers.size() || !AllSuperPowers[entry]) {
        sceneFault("AllSuperPowers has no object in entry " + std::to_string(entry));
        return;
    }
    if (auto* effect = AllSuperPowers[entry]->getComponent<EffectTime>()) effect->StartEffect();
    else sceneFault("AllSuperPowers entry " + std::to_string(entry) + " has no EffectTime");
}

void AllPowers::setAnimBool(const std::string& name, bool value) {
    if (ani) ani->setBool(name, value);
    else sceneFault("no Animator on the hero for '" + name + "'");
}

void AllPowers::setObjectActive(const sc::Ref<sc::GameObject>& object, const char* field, bool active) {
    if (object) object->setActive(active);
    else sceneFault(std::string(field) + " is not set");
}

void AllPowers::sceneFault(const std::string& what) {
    world().log().warning("AllPowers on " + gameObject().path() + ": " + what);
}

// ---- Registry --------------------------------------------------------------------------------------

void AllPowers::bind(sc::TypeBinder<AllPowers>& b) {
    b.field("AllSuperPowers", &AllPowers::AllSuperPowers)
        .field("LightningEmptyPrefab", &AllPowers::LightningEmptyPrefab)
        .field("LightningSpawnposition", &AllPowers::LightningSpawnposition)
        .field("SkyLightningStrikePrefab", &AllPowers::SkyLightningStrikePrefab)
        .field("SkyLightningStrikePosition", &AllPowers::SkyLightningStrikePosition)
        .field("ElectricInwards", &AllPowers::ElectricInwards)
        .field("Electricoutwards", &AllPowers::Electricoutwards)
        .field("waveparticles", &AllPowers::waveparticles)
        .field("cooltime", &AllPowers::cooltime);
    // StartKick takes two arguments, more than an operation by name can carry; the kick is
    // reached through Power(Kick).
    b.op("Power", &AllPowers::Power)
        .op("StartPower", &AllPowers::StartPower)
        .op("OffPlayerwhenEnterCar", &AllPowers::OffPlayerwhenEnterCar)
        .op("ShootLightning", &AllPowers::ShootLightning)
        .op("ShootSkyLightning", &AllPowers::ShootSkyLightning)
        .op("Shockwave", &AllPowers::Shockwave)
        .op("ShootLaser", &AllPowers::startLaserLoop)
        .op("LaserON", &AllPowers::LaserON)
        .op("LaserOff", &AllPowers::LaserOff);
}
