/*
 * Hands one Registry to the registration functions of the platform, game and tool modules in a
 * fixed order.
 */
#include "app/RegisterAll.h"

#include "ads/Register.h"
#include "city/Register.h"
#include "flow/Register.h"
#include "flow/SceneLooks.h"
#include "hero/Register.h"
#include "missions/Register.h"
#include "platform/anim/Register.h"
#include "platform/audio/Register.h"
#include "platform/data/Registry.h"
#include "platform/model/Register.h"
#include "platform/nav/Register.h"
#include "platform/physics/Register.h"
#include "platform/render/Register.h"
#include "platform/ui/Ui.h"
#include "tools/Register.h"
#include "training/Register.h"

namespace sc {

// Each call adds its module's types to the same registry, so a new module needs its own call here
// before its components can be found by name. The flow module has two calls, one for its
// components and one for the scene looks.
void registerAllComponents(Registry& registry) {
    ui::registerComponents(registry);
    render::registerComponents(registry);
    registerFlowComponents(registry);
    registerSceneLooks(registry);
    registerHeroComponents(registry);
    registerAdsComponents(registry);
    audio::registerComponents(registry);
    anim::registerComponents(registry);
    model::registerComponents(registry);
    nav::registerComponents(registry);
    physics::registerComponents(registry);
    registerMissionsComponents(registry);
    registerTrainingComponents(registry);
    registerCityComponents(registry);
    registerToolsComponents(registry);
}

}  // namespace sc
