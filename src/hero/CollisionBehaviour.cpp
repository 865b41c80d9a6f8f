/*
 * Runs the hero's arrival at a mission marker, from the trigger contact to the dialog, the enemies
 * and the completion check. The steps depend on the mission first and the gameplay controller
 * second, and stop at whichever is absent, keeping what was done before.
 */
#include "hero/CollisionBehaviour.h"

#include "ads/AnalyticsEvents.h"
#include "hero/FlyBehaviour.h"
#include "missions/GamePlay_Manager.h"
#include "missions/Mission_Data.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"

void CollisionBehaviour::OnTriggerEnter(sc::physics::Collider& other) {
    sc::GameObject& marker = other.gameObject();
    if (!marker.compareTag("MissionReachLocation")) return;

    // FlyNow is called only while the fly flag is set, so a hero on foot is left as he is.
    if (FlyBehaviour* flight = getComponent<FlyBehaviour>(); flight && flight->fly) flight->FlyNow();

    // The arrival relies on a started mission and the gameplay controller; without them the
    // remaining steps are skipped (the marker stays) with one error line.
    Mission_Data* mission = Mission_Data::Instance.get();
    if (!mission) {
        world().log().error("hero " + gameObject().path() + " reached '" + marker.path() + "' but no mission has started");
        return;
    }
    mission->isPlayerReached = true;
    world().destroy(marker);
    GamePlay_Manager* game = GamePlay_Manager::Instance.get();
    if (!game) {
        world().log().error("hero " + gameObject().path() + " reached the location of '" + mission->gameObject().path() +
                            "' but there is no gameplay controller");
        return;
    }
    // Both routines are started on this component, so deactivating the hero's object stops them.
    startRoutine(game->ShowDialog("Kill All The Gangsters"));
    if (mission->AllEnemies) mission->AllEnemies->setActive(true);
    else world().log().error("mission " + mission->gameObject().path() + " has no AllEnemies to let out");
    startRoutine(game->CheckforLevelComplete());
    // The event gets the index less one: a Missionindex of 3 is logged as 2.
    world().analytics().logEvent(sc::analyticsevents::missionLocationReached(game->Missionindex - 1));
}

void CollisionBehaviour::bind(sc::TypeBinder<CollisionBehaviour>&) {}
