// docs/scenarios/mission-one-fight.json on the game's own scenes: the first mission won by
// fighting. The hero arrives at the location, and the bot aims at the nearest gangster before
// each attack: the strike from the sky, thrown lightning, a rifle burst, a missile and the
// hammer, thrown and recalled. The squad dies, and the completion follows.

#include "hero/Weapons.h"
#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sc::Json;

TEST(MissionFightScenarioTest, TheFirstSquadIsKilledWithPowersAndWeaponsAndTheMissionCompletes) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    game.prefs().setInt("TutorialCompleted", 1);
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    sc::Scenario scenario = sc::test::playScenario(game, "mission-one-fight.json", 100);
    ASSERT_FALSE(game.world().failure()) << *game.world().failure();
    EXPECT_FALSE(scenario.pendingError()) << *scenario.pendingError();

    // The order of what happened, by trace time: arrival, the three deaths, the completion.
    const sc::MemoryTrace& trace = *game.memoryTrace();
    double arrived = -1, completed = -1;
    for (const Json& r : trace.ofKind("event")) {
        if (r["name"] == "MissionlocationReachedNew-1") arrived = r["t"];
        if (r["name"] == "MissionCompletedNew0") completed = r["t"];
    }
    std::vector<std::string> dead;
    double lastDeath = -1;
    for (const Json& r : trace.ofKind("anim")) {
        const std::string object = r["object"];
        if (r["state"] != "Death" || !object.starts_with("Missions/Mission0/AllEnemies/")) continue;
        EXPECT_GT(r["t"].get<double>(), arrived) << object << " died before the hero arrived";
        dead.push_back(object);
        lastDeath = std::max(lastDeath, r["t"].get<double>());
    }
    ASSERT_GT(arrived, 0);
    std::sort(dead.begin(), dead.end());
    EXPECT_EQ(dead, (std::vector<std::string>{"Missions/Mission0/AllEnemies/Gangster0/Model",
                                              "Missions/Mission0/AllEnemies/Gangster1/Model",
                                              "Missions/Mission0/AllEnemies/Gangster2/Model"}));
    ASSERT_GT(completed, 0) << "the mission did not complete";
    EXPECT_GT(completed, lastDeath);
    EXPECT_EQ(game.prefs().getInt("MC"), 1);

    // The weapons were used: rounds spent from the shared magazine, the hammer back in hand.
    const Weapons* weapons = game.world().findObjectOfType<Weapons>();
    ASSERT_NE(weapons, nullptr);
    EXPECT_LT(weapons->ClipSize, 30);
    EXPECT_TRUE(weapons->IsHammerinHand);
    // No fault reported by the hero's controllers along the way.
    for (const Json& r : trace.ofKind("log")) {
        const std::string text = r["text"];
        EXPECT_TRUE(r["level"] == "info") << text;
    }
}

}  // namespace
