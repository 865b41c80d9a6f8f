/*
 * Recounts the career whenever the panel is enabled and derives each star's visibility and sprite
 * from two numbers, missions and done.
 */
#include "missions/CompletionStars.h"

#include "missions/GamePlay_Manager.h"
#include "platform/data/Registry.h"

#include <algorithm>

void CompletionStars::OnEnable() {
    const GamePlay_Manager* gm = GamePlay_Manager::Instance.get();
    const int missions = gm ? int(gm->AllMissions.size()) : int(stars.size());
    // Missionindex 2 of 5 missions gives 3, so stars 0 to 2 are filled; without a controller it is
    // 0 and the stars show empty.
    const int done = gm ? std::clamp(gm->Missionindex + 1, 0, missions) : 0;
    for (size_t i = 0; i < stars.size(); ++i) {
        sc::ui::Image* star = stars[i].get();
        if (!star) continue;
        star->gameObject().setActive(int(i) < missions);
        star->sprite = int(i) < done ? filled : empty;
    }
}

void CompletionStars::bind(sc::TypeBinder<CompletionStars>& b) {
    b.field("stars", &CompletionStars::stars).field("filled", &CompletionStars::filled).field("empty", &CompletionStars::empty);
}
