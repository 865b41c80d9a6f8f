// docs/scenarios/training-course.json on the game's own scenes: from the menu through the
// cut-scene into the training (first run), each task done by going where it asks (the scene's
// trigger relays report it), out of the training's car with the exit-car button, the parked car kicked away with the super kick,
// the target hit with thrown lightning, and the training's end in the gameplay scene.

#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using sc::Json;
using Strings = std::vector<std::string>;

TEST(TrainingScenarioTest, TheWholeCourseFromTheMenuToTheGameplayScene) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    sc::Scenario scenario = sc::test::playScenario(game, "training-course.json", 90);
    ASSERT_FALSE(game.world().failure()) << *game.world().failure();
    EXPECT_FALSE(scenario.pendingError()) << *scenario.pendingError();

    const sc::MemoryTrace& trace = *game.memoryTrace();
    Strings headings;
    for (const Json& r : trace.ofKind("text"))
        if (r["object"] == "TrainingUI/Taskinfo/Heading") headings.push_back(r["text"]);
    EXPECT_EQ(headings, (Strings{"Move", "Jump", "Fly", "Exit Car", "Super Kick", "Throw Lightning"}));
    // "Exit Car" seats the hero in the training's car (the buttons for walking and fighting hide)
    // and is done when the exit button gets him out: the next task follows that, 1 s and the fade later.
    std::vector<double> hidden, shown;
    for (const Json& r : trace.ofKind("ui"))
        if (r["object"] == "Controls/Powers") (r["active"] ? shown : hidden).push_back(r["t"].get<double>());
    double exitCarShown = -1, kickShown = -1;
    for (const Json& r : trace.ofKind("text")) {
        if (r["object"] != "TrainingUI/Taskinfo/Heading") continue;
        if (r["text"] == "Exit Car") exitCarShown = r["t"].get<double>();
        if (r["text"] == "Super Kick") kickShown = r["t"].get<double>();
    }
    ASSERT_EQ(hidden.size(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(hidden[0], exitCarShown) << "seated as the task starts";
    EXPECT_GE(shown[0], 42.5) << "out with the exit button";
    EXPECT_NEAR(kickShown - shown[0], 2.0, 0.05);
    // The kick freed the parked car and sent it flying (metres per second, just after the kick).
    const auto probes = trace.ofKind("probe");
    ASSERT_EQ(probes.size(), 1u);
    const Json& v = probes[0]["velocity"];
    EXPECT_GT(std::hypot(v[0].get<double>(), v[2].get<double>()), 5.0) << probes[0].dump();
    EXPECT_EQ(game.prefs().getInt("TutorialCompleted"), 1);
    EXPECT_EQ(game.world().activeSceneIndex(), 3);
    const Strings events = sc::test::eventNames(trace);
    const auto at = [&](const char* name) { return std::find(events.begin(), events.end(), name); };
    ASSERT_NE(at("VorunTutorialStartNew"), events.end());
    EXPECT_LT(at("VorunTutorialStartNew"), at("VorunTutorialCompletedNew"));
    // No scene fault reported by the training along the way.
    for (const Json& r : trace.ofKind("log")) {
        if (r["level"] == "error") {
            EXPECT_FALSE(r["text"].get<std::string>().starts_with("training")) << r["text"];
        }
    }
}

}  // namespace
