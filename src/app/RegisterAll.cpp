#include "app/RegisterAll.h"

#include "ads/Register.h"
#include "flow/Register.h"
#include "flow/SceneLooks.h"
#include "hero/Register.h"
#include "missions/Register.h"
#include "platform/audio/Register.h"
#include "platform/data/Registry.h"
#include "platform/render/Register.h"
#include "platform/ui/Ui.h"

namespace sc {

void registerAllComponents(Registry& registry) {
    ui::registerComponents(registry);
    render::registerComponents(registry);
    registerFlowComponents(registry);
    registerSceneLooks(registry);
    registerHeroComponents(registry);
    registerAdsComponents(registry);
    audio::registerComponents(registry);
    registerMissionsComponents(registry);
}

}  // namespace sc
