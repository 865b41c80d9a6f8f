#include "ads/Register.h"

#include "platform/data/Registry.h"

namespace sc {

void registerAdsComponents(Registry& registry) {
    (void)registry;
}

}  // namespace sc
