/*
 * Opens the address held in `AppURL` through the system, and registers that field and the
 * operation by name.
 */
#include "ads/OhterGamesAds.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/system/System.h"

void OhterGamesAds::taketostore() { world().system().openUrl(AppURL); }

void OhterGamesAds::bind(sc::TypeBinder<OhterGamesAds>& b) {
    b.field("AppURL", &OhterGamesAds::AppURL);
    b.op("taketostore", &OhterGamesAds::taketostore);
}
