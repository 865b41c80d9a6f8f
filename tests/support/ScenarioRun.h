#pragma once
// Plays a scenario file of docs/scenarios on a game as the headless loop does: each frame the
// input is cleared, the due actions applied, then the frame runs. Stops at the scenario's quit,
// at `maxSeconds` of unscaled time or when the world fails.

#include "app/Game.h"
#include "app/Scenario.h"

#include <filesystem>
#include <string>

namespace sc::test {

inline std::filesystem::path scenarioFile(const std::string& name) {
    return std::filesystem::path(STORMCITY_SOURCE_ASSETS).parent_path() / "docs" / "scenarios" / name;
}

inline Scenario playScenario(Game& game, const std::string& name, double maxSeconds) {
    Scenario scenario = Scenario::load(scenarioFile(name));
    while (!scenario.quitRequested() && game.world().clock().unscaledTime < maxSeconds && !game.world().failure()) {
        game.input().newFrame();
        scenario.apply(game);
        game.frame();
    }
    return scenario;
}

}  // namespace sc::test
