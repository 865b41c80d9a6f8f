/*
 * Registers the five component types of this directory, each under a string equal to its class
 * name; a new component needs its header and a line here.
 */
#include "ads/Register.h"

#include "ads/Ad_Plugins.h"
#include "ads/DarvoAds.h"
#include "ads/Firebase_Plugin.h"
#include "ads/InterstitialAdExample.h"
#include "ads/OhterGamesAds.h"
#include "platform/data/Registry.h"

namespace sc {

void registerAdsComponents(Registry& registry) {
    registry.component<Ad_Plugins>("Ad_Plugins");
    registry.component<InterstitialAdExample>("InterstitialAdExample");
    registry.component<DarvoAds>("DarvoAds");
    registry.component<Firebase_Plugin>("Firebase_Plugin");
    registry.component<OhterGamesAds>("OhterGamesAds");
}

}  // namespace sc
