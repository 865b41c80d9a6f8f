#pragma once
// The hero's power controller, on the hero's root object. Every power press passes one shared
// cooldown: a press is accepted only while no power is cooling down; every press, accepted or
// not, clears the cooldown 3 s after it was made (so an ignored press can cut a later accepted
// press's cooldown short). An accepted press starts the power's animation and its effects: the
// kick, the thrown lightning bolt, the strike from the sky, the lightning wave or the weapon
// change. The laser is switched on and off by its own operations, outside the cooldown.

#include "hero/Powers.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

#include <string>
#include <vector>

namespace sc::anim {
class Animator;
}

class AllPowers : public sc::Component {
public:
    static constexpr int kCoolingDown = 3;          // `cooltime` while cooling down (a flag)
    static constexpr float kCooldown = 3.0f;        // s from any press to clearing the cooldown
    static constexpr float kHold = 2.0f;            // s an animator bool of a power stays true
    static constexpr float kKickTime = 1.0f;        // s the kick stays armed
    static constexpr float kBoltSpeed = 100.0f;     // m/s of thrown and laser bolts
    static constexpr float kThrowDelay = 1.0f;      // s from press to thrown bolt
    static constexpr float kSkyStrikeDelay = 0.1f;  // s from press to strike
    static constexpr float kLaserInterval = 0.1f;   // s from aiming to each laser bolt
    static constexpr float kWaveCharge = 1.2f;      // s of the wave's charging phase
    static constexpr float kWaveRelease = 0.5f;     // s from the wave's strike to its release
    static constexpr float kWaveSpread = 0.5f;      // s from the release to the wave itself

    // Entry 0: the thrown lightning's effect holder (EffectTime); entry 1: the sky strike's
    // (EffectTime); entry 2: the laser beam object. Further entries are not used.
    std::vector<sc::Ref<sc::GameObject>> AllSuperPowers;
    sc::PrefabRef LightningEmptyPrefab;  // the bolt; carries a Rigidbody
    sc::Ref<sc::Transform> LightningSpawnposition;
    sc::PrefabRef SkyLightningStrikePrefab;
    sc::Ref<sc::Transform> SkyLightningStrikePosition;
    sc::Ref<sc::GameObject> ElectricInwards;   // the wave's charging visual
    sc::Ref<sc::GameObject> Electricoutwards;  // the wave's release visual
    sc::Ref<sc::GameObject> waveparticles;     // the wave itself
    int cooltime = 0;                          // 0: ready; kCoolingDown: cooling down

    void Awake() override;
    void Start() override;

    // The press routine of a power button (started on, and owned by, the button's component).
    sc::Routine Power(Powers p);
    sc::Routine StartPower(std::string power);
    sc::Routine StartKick(std::string power, float timer);
    // Takes the hero's body out of physics (false) while he sits in a vehicle, or back (true).
    void OffPlayerwhenEnterCar(bool off);

    // The ranged powers.
    sc::Routine ShootLightning();
    sc::Routine ShootSkyLightning();
    sc::Routine Shockwave();
    sc::Routine ShootLaser();
    void LaserON();
    void LaserOff();

    // For the power buttons' display: seconds until the cooldown clears (0 when ready), taken
    // from the press routines still waiting.
    float cooldownRemaining() const;
    bool laserOn() const;

    static void bind(sc::TypeBinder<AllPowers>& b);

private:
    // Keeps a press routine's deadline in pressEnds_ for as long as the routine's frame lives, so
    // a routine stopped during its wait (its button deactivated) drops its deadline with it.
    class PressDeadline {
    public:
        PressDeadline(AllPowers& owner, double due);
        ~PressDeadline() { drop(); }
        PressDeadline(const PressDeadline&) = delete;
        PressDeadline& operator=(const PressDeadline&) = delete;
        void drop();

    private:
        sc::Ref<AllPowers> owner_;  // null once dropped, or once the controller is gone
        double due_;                // game time, s
    };

    sc::Vec3 aimPoint();
    void launchBolt(const sc::Vec3& target);
    void spawnStrike();
    void turnTowardsCamera();
    void startEffect(size_t entry);
    void setAnimBool(const std::string& name, bool value);
    void setObjectActive(const sc::Ref<sc::GameObject>& object, const char* field, bool active);
    void sceneFault(const std::string& what);
    // The "ShootLaser" operation by name: joins the one laser loop (starts it unless it runs).
    void startLaserLoop();

    sc::Ref<sc::anim::Animator> ani;
    sc::RoutineHandle laser;         // the laser's firing routine, kept so that it can be stopped
    std::vector<double> pressEnds_;  // game times at which waiting press routines clear the cooldown
};
