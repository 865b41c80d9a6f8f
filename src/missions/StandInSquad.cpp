#include "missions/StandInSquad.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <vector>

void StandInSquad::DefeatAll() {
    std::vector<sc::GameObject*> enemies;
    for (size_t i = 0; i < transform().childCount(); ++i) enemies.push_back(&transform().child(i).gameObject());
    // Deferred like an enemy's own removal: the squad counts them until the end of this frame.
    for (sc::GameObject* enemy : enemies) world().destroy(*enemy);
}

void StandInSquad::bind(sc::TypeBinder<StandInSquad>& b) { b.op("DefeatAll", &StandInSquad::DefeatAll); }
