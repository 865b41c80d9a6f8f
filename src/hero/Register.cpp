#include "hero/Register.h"

#include "hero/Allbuttons.h"
#include "hero/Powers.h"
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
}

}  // namespace sc
