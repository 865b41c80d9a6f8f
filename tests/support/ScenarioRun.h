#pragma once
// Plays a scenario file of docs/scenarios on a game with the game's own headless loop, stopping
// at the scenario's quit, at `maxSeconds` of unscaled time or when the world fails.

#include "app/Game.h"
#include "app/HeadlessLoop.h"
#include "app/Scenario.h"

#include <filesystem>
#include <string>

namespace sc::test {

inline std::filesystem::path scenarioFile(const std::string& name) {
    return std::filesystem::path(STORMCITY_SOURCE_ASSETS).parent_path() / "docs" / "scenarios" / name;
}

inline Scenario playScenario(Game& game, const std::string& name, double maxSeconds,
                             const FrameStep& step = fixedStep(1.0 / 60.0)) {
    Scenario scenario = Scenario::load(scenarioFile(name));
    {
        HeadlessLoop loop(game, &scenario);
        loop.run(maxSeconds, step);
    }
    return scenario;
}

}  // namespace sc::test
