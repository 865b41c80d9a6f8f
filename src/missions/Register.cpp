/*
 * Ties the mission component types to the names the registry knows them by. The names are plain
 * strings, so renaming a class here does not change the name it is registered under.
 */
#include "missions/Register.h"

#include "missions/Audio_Manager.h"
#include "missions/CompletionStars.h"
#include "missions/GamePlay_Manager.h"
#include "missions/MiniMap.h"
#include "missions/Mission_Data.h"
#include "missions/pathFinder.h"
#include "platform/data/Registry.h"

namespace sc {

void registerMissionsComponents(Registry& registry) {
    registry.component<Audio_Manager>("Audio_Manager");
    registry.component<Mission_Data>("Mission_Data");
    registry.component<GamePlay_Manager>("GamePlay_Manager");
    registry.component<pathFinder>("pathFinder");
    registry.component<MiniMap>("MiniMap");
    registry.component<CompletionStars>("CompletionStars");
}

}  // namespace sc
