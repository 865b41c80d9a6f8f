#include "hero/Register.h"

#include "hero/AimBehaviourBasic.h"
#include "hero/Allbuttons.h"
#include "hero/BasicBehaviour.h"
#include "hero/CollisionBehaviour.h"
#include "hero/DelayDestroyed.h"
#include "hero/EffectTime.h"
#include "hero/FlyBehaviour.h"
#include "hero/GenericBehaviour.h"
#include "hero/HeroRootMotion.h"
#include "hero/MoveBehaviour.h"
#include "hero/OnEnableDisable.h"
#include "hero/Powers.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "hero/objectpulling.h"
#include "platform/data/Registry.h"

namespace sc {

void registerHeroComponents(Registry& registry) {
    registry.enumeration<Powers>("Powers", {{"Kick", 0},
                                            {"ThrowLightning", 1},
                                            {"LightningFromSky", 2},
                                            {"Shield", 3},
                                            {"LaserBeam", 4},
                                            {"LightningWave", 5},
                                            {"EnterCar", 6},
                                            {"ExitCar", 7},
                                            {"ChangeWeapon", 8}});
    registry.component<Allbuttons>("Allbuttons");
    // The hero's locomotion and camera.
    registry.component<GenericBehaviour>("GenericBehaviour");
    registry.component<BasicBehaviour>("BasicBehaviour");
    registry.component<MoveBehaviour>("MoveBehaviour");
    registry.component<FlyBehaviour>("FlyBehaviour");
    registry.component<AimBehaviourBasic>("AimBehaviourBasic");
    registry.component<ThirdPersonOrbitCamBasic>("ThirdPersonOrbitCamBasic");
    registry.component<HeroRootMotion>("HeroRootMotion");
    // Arrival at a mission's location.
    registry.component<CollisionBehaviour>("CollisionBehaviour");
    // Timed effect helpers of the scenes and templates.
    registry.component<EffectTime>("EffectTime");
    registry.component<DelayDestroyed>("DelayDestroyed");
    registry.component<objectpulling>("objectpulling");
    registry.component<OnEnableDisable>("OnEnableDisable");
}

}  // namespace sc
