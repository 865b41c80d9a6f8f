// docs/scenarios/career-first-mission.json on the game's own scenes: from the menu through the
// cut-scene to the gameplay scene, where the first mission is played to its end (briefing,
// countdown, phone, answer, cut-scene, dialog, continue, arrival by teleport, "Kill All The
// Gangsters", squad removed, completion, "MC" stored) and the next countdown starts.

#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using sc::Json;
using Strings = std::vector<std::string>;

TEST(CareerScenarioTest, TheFirstMissionFromTheMenuToTheNextCountdown) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    game.prefs().setInt("TutorialCompleted", 1);
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    sc::Scenario scenario = sc::test::playScenario(game, "career-first-mission.json", 120);
    ASSERT_FALSE(game.world().failure()) << *game.world().failure();
    EXPECT_FALSE(scenario.pendingError()) << *scenario.pendingError();

    const sc::MemoryTrace& trace = *game.memoryTrace();
    const Strings events = sc::test::eventNames(trace);
    const auto at = [&](const std::string& name) { return std::find(events.begin(), events.end(), name); };
    ASSERT_NE(at("MissionlocationReachedNew-1"), events.end());
    ASSERT_NE(at("MissionCompletedNew0"), events.end());
    EXPECT_LT(at("CS_Mission1StartNew"), at("CS_Mission1EndNew"));
    EXPECT_LT(at("CS_Mission1EndNew"), at("MissionlocationReachedNew-1"));
    EXPECT_LT(at("MissionlocationReachedNew-1"), at("MissionCompletedNew0"));
    EXPECT_EQ(game.prefs().getInt("MC"), 1);

    // The dialogs, in order, and the countdowns: 19..0 before the first mission, then from 19 again.
    Strings dialogs;
    std::vector<std::string> countdown;
    for (const Json& r : trace.ofKind("text")) {
        if (r["object"] == "GameplayUI/DialogPanel/Dialogtext") dialogs.push_back(r["text"]);
        if (r["object"] == "GameplayUI/MissionTimer/Number") countdown.push_back(r["text"]);
    }
    EXPECT_EQ(dialogs, (Strings{"Gangsters are robbing the bank downtown. Fly there now and stop them!", "Kill All The Gangsters"}));
    ASSERT_GE(countdown.size(), 21u);
    EXPECT_EQ(countdown[0], "19");
    EXPECT_EQ(countdown[19], "0");
    EXPECT_EQ(countdown[20], "19") << "the next mission's countdown";
    // No scene fault reported by the career's controllers along the way.
    for (const Json& r : trace.ofKind("log")) {
        const std::string text = r["text"];
        if (r["level"] == "error") {
            EXPECT_FALSE(text.starts_with("gameplay") || text.starts_with("mission")) << text;
        }
    }
}

}  // namespace
