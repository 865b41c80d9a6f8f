#include "app/RegisterAll.h"

#include "ads/Register.h"
#include "flow/Register.h"
#include "hero/Register.h"
#include "platform/data/Registry.h"
#include "platform/ui/Ui.h"

namespace sc {

void registerAllComponents(Registry& registry) {
    ui::registerComponents(registry);
    registerFlowComponents(registry);
    registerHeroComponents(registry);
    registerAdsComponents(registry);
}

}  // namespace sc
