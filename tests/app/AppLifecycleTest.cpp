// docs/scenarios/career-background.json on the game's own scenes: the app goes to the background
// and comes back in the menu, during the first countdown, under the mission's cut-scene (its
// controls hidden), while the mission is fought, and once after the player paused on their own.

#include "platform/audio/Audio.h"
#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sc::Json;

// The records of one frame, as "kind" or "kind:detail" strings, in order.
std::vector<std::string> frameRecords(const sc::MemoryTrace& trace, int frame) {
    std::vector<std::string> out;
    for (const Json& r : trace.records()) {
        if (r["frame"] != frame || r["kind"] == "action") continue;
        const std::string kind = r["kind"];
        if (kind == "lifecycle") out.push_back("lifecycle:" + r["state"].get<std::string>());
        else if (kind == "timescale") out.push_back("timescale:" + std::to_string(int(r["value"].get<double>())));
        else if (kind == "ad" && r["op"] == "OnApplicationPause") out.push_back(std::string("pause:") + (r["arg"].get<bool>() ? "true" : "false"));
        else if (kind == "ui" && r["object"] == "GameplayUI/PausePanel") out.push_back(std::string("panel:") + (r["active"].get<bool>() ? "on" : "off"));
    }
    return out;
}

TEST(AppLifecycleTest, BackgroundPausesAsThePauseButtonAndTheReturnResumesOnlyWhatRan) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    game.prefs().setInt("TutorialCompleted", 1);
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    const sc::Scenario scenario = sc::test::playScenario(game, "career-background.json", 100);
    ASSERT_FALSE(game.world().failure()) << *game.world().failure();
    ASSERT_FALSE(scenario.pendingError()) << *scenario.pendingError();

    const sc::MemoryTrace& trace = *game.memoryTrace();
    std::vector<const Json*> moves;  // the lifecycle records
    for (const Json& r : trace.records())
        if (r["kind"] == "lifecycle") moves.push_back(&r);
    ASSERT_EQ(moves.size(), 10u);
    using Lines = std::vector<std::string>;
    struct Expected {
        const char* where;
        Lines away, back;
    };
    const Expected expected[] = {
        {"menu: the clock stops", {"lifecycle:background", "pause:true", "timescale:0"}, {"lifecycle:foreground", "timescale:1", "pause:false"}},
        {"countdown: the pause button's pause and the resume", {"lifecycle:background", "pause:true", "timescale:0", "panel:on"}, {"lifecycle:foreground", "panel:off", "timescale:1", "pause:false"}},
        {"mission cut-scene, controls hidden: only the clock", {"lifecycle:background", "pause:true", "timescale:0"}, {"lifecycle:foreground", "timescale:1", "pause:false"}},
        {"fight", {"lifecycle:background", "pause:true", "timescale:0", "panel:on"}, {"lifecycle:foreground", "panel:off", "timescale:1", "pause:false"}},
        {"paused by the player: it stays paused", {"lifecycle:background", "pause:true"}, {"lifecycle:foreground", "pause:false"}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].where);
        EXPECT_EQ(frameRecords(trace, (*moves[2 * i])["frame"]), expected[i].away);
        EXPECT_EQ(frameRecords(trace, (*moves[2 * i + 1])["frame"]), expected[i].back);
    }

    // While away nothing that counts game time moved: the countdown held its number.
    const double away = (*moves[2])["t"], back = (*moves[3])["t"];
    for (const Json& r : trace.ofKind("text"))
        if (r["object"] == "GameplayUI/MissionTimer/Number") {
            EXPECT_FALSE(r["t"].get<double>() > away && r["t"].get<double>() <= back) << r.dump();
        }
    // The mission held during the fight and completed after the return; the player's own pause
    // outlives the return.
    bool completed = false;
    for (const Json& r : trace.ofKind("event"))
        if (r["name"] == "MissionCompletedNew0") completed = r["t"].get<double>() > (*moves[7])["t"].get<double>();
    EXPECT_TRUE(completed);
    EXPECT_EQ(game.world().timeScale(), 0.0);
    EXPECT_FALSE(game.audio().suspended());
    EXPECT_EQ(game.prefs().getInt("MC"), 1);
}

}  // namespace
