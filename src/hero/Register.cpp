/*
 * Makes the hero's component classes and enumerations known to a registry under fixed text names.
 * A single function does it all, taking the registry from its caller and keeping no state of its
 * own. Each enumeration nested in a component is entered just before that component, and `Powers`
 * comes ahead of them all. What a class exposes is listed in its own code, as in
 * MoveBehaviour::bind, so a new field there needs no change here.
 */
#include "hero/Register.h"
#include "hero/DrivingControls.h"
#include "hero/VehicleCamera.h"
#include "hero/VehicleDriver.h"

#include "hero/AimBehaviourBasic.h"
#include "hero/AimCrosshair.h"
#include "hero/AllPowers.h"
#include "hero/Allbuttons.h"
#include "hero/AuraControl.h"
#include "hero/BasicBehaviour.h"
#include "hero/BeamToAimPoint.h"
#include "hero/CollisionBehaviour.h"
#include "hero/DelayDestroyed.h"
#include "hero/EffectTime.h"
#include "hero/FaceTravel.h"
#include "hero/FlyBehaviour.h"
#include "hero/GenericBehaviour.h"
#include "hero/HammerScript.h"
#include "hero/HeroRootMotion.h"
#include "hero/ImpactEffect.h"
#include "hero/LightningStrike.h"
#include "hero/MoveBehaviour.h"
#include "hero/OnEnableDisable.h"
#include "hero/PowerButtonDisplay.h"
#include "hero/Powers.h"
#include "hero/SuperKick.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "hero/Weapons.h"
#include "hero/objectpulling.h"
#include "platform/data/Registry.h"

namespace sc {

// A new hero component needs both its header included above, because the template calls name the
// class itself, and a line in this function. The strings are independent of the C++ identifiers:
// renaming a class leaves its registered name as it was unless the string is edited too.
void registerHeroComponents(Registry& registry) {
    // The pairs are written by hand and must be kept in step with the enum: a new enumerator
    // compiles without an entry here but then has no registered name. Each name maps to the
    // enumerator itself, so "LaserBeam" yields the value 4 whatever its place in this list.
    registry.enumeration<Powers>("Powers", {{"Kick", Powers::Kick},
                                            {"ThrowLightning", Powers::ThrowLightning},
                                            {"LightningFromSky", Powers::LightningFromSky},
                                            {"Shield", Powers::Shield},
                                            {"LaserBeam", Powers::LaserBeam},
                                            {"LightningWave", Powers::LightningWave},
                                            {"EnterCar", Powers::EnterCar},
                                            {"ExitCar", Powers::ExitCar},
                                            {"ChangeWeapon", Powers::ChangeWeapon}});
    registry.component<Allbuttons>("Allbuttons");
    registry.component<AuraControl>("AuraControl");
    // What the hero's buttons show: keys, cooldowns, rounds, the hammer's next action.
    registry.enumeration<PowerButtonDisplay::Shows>("PowerButtonDisplay.Shows", {{"Key", PowerButtonDisplay::Shows::Key},
                                                                                 {"Power", PowerButtonDisplay::Shows::Power},
                                                                                 {"Laser", PowerButtonDisplay::Shows::Laser},
                                                                                 {"Hammer", PowerButtonDisplay::Shows::Hammer},
                                                                                 {"Rifle", PowerButtonDisplay::Shows::Rifle},
                                                                                 {"Missile", PowerButtonDisplay::Shows::Missile}});
    // Its `shows` field has the enumeration type registered just above, under a name qualified by
    // the class.
    registry.component<PowerButtonDisplay>("PowerButtonDisplay");
    // The power controller and its ranged powers.
    registry.component<AllPowers>("AllPowers");
    // The hero's locomotion and camera.
    registry.component<GenericBehaviour>("GenericBehaviour");
    registry.component<BasicBehaviour>("BasicBehaviour");
    // Depends on a BasicBehaviour: Start subscribes to it and registers this one as the default
    // behaviour, and the physics step returns early without it.
    registry.component<MoveBehaviour>("MoveBehaviour");
    registry.component<FlyBehaviour>("FlyBehaviour");
    registry.component<AimBehaviourBasic>("AimBehaviourBasic");
    registry.component<AimCrosshair>("AimCrosshair");
    registry.component<BeamToAimPoint>("BeamToAimPoint");
    registry.component<ThirdPersonOrbitCamBasic>("ThirdPersonOrbitCamBasic");
    registry.component<HeroRootMotion>("HeroRootMotion");
    registry.component<VehicleDriver>("VehicleDriver");
    registry.component<VehicleCamera>("VehicleCamera");
    registry.component<DrivingControls>("DrivingControls");
    // Arrival at a mission's location.
    registry.component<CollisionBehaviour>("CollisionBehaviour");
    // Timed effect helpers of the scenes and templates.
    registry.component<EffectTime>("EffectTime");
    registry.component<DelayDestroyed>("DelayDestroyed");
    registry.component<FaceTravel>("FaceTravel");
    // The lower-case name matches the class's own spelling.
    registry.component<objectpulling>("objectpulling");
    registry.component<OnEnableDisable>("OnEnableDisable");
    // Only shows a hit; health is taken off by LightningStrike, so a projectile that needs both
    // effects carries both components.
    registry.component<ImpactEffect>("ImpactEffect");
    // Damage on contact and the kick.
    registry.component<LightningStrike>("LightningStrike");
    registry.component<SuperKick>("SuperKick");
    // The weapons and the thrown hammer.
    registry.enumeration<Weapons::Weapon>("Weapon", {{"Hammer", Weapons::Weapon::Hammer}, {"M4", Weapons::Weapon::M4}});
    // The enumeration above is registered as plain "Weapon", without the class in front, unlike
    // "PowerButtonDisplay.Shows".
    registry.component<Weapons>("Weapons");
    registry.component<HammerScript>("HammerScript");
}

}  // namespace sc
