// The career bot on the game's own scenes, from the menu with a fresh store: the training, then
// every mission, by touch only. What it leaves behind is what a player's career leaves: the
// training and every mission stored, each mission's completion logged once, every gangster down.

#include "app/HeadlessLoop.h"
#include "bot/CareerBot.h"
#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sc::test::kSanitized;

TEST(CareerBotTest, WinsTheWholeCareerFromTheMenuByTouch) {
    // About 5 CPU s in the release build, over 120 under the sanitizers: the release plays it, and
    // the soak's sanitizer run (scripts/soak.sh --asan) covers the same career for leaks.
    if (kSanitized) GTEST_SKIP() << "the whole career runs in the release build only";
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    sc::bot::CareerBot bot(game.world());
    {
        sc::HeadlessLoop loop(game, nullptr, &bot);
        loop.run(1500, sc::fixedStep(1.0 / 30.0));
    }
    ASSERT_FALSE(game.world().failure()) << *game.world().failure();
    ASSERT_TRUE(bot.won()) << bot.failure().value_or("the run ended first") << "\n"
                           << bot.summaryLine();

    EXPECT_EQ(game.prefs().getInt("TutorialCompleted"), 1);
    EXPECT_EQ(game.prefs().getInt("MC"), 4);
    const std::vector<std::string> events = sc::test::eventNames(*game.memoryTrace());
    for (const char* name : {"VorunTutorialCompletedNew", "MissionCompletedNew0", "MissionCompletedNew1",
                             "MissionCompletedNew2", "MissionCompletedNew3"})
        EXPECT_EQ(std::count(events.begin(), events.end(), name), 1) << name;
    const sc::bot::BotSummary& s = bot.summary();
    EXPECT_EQ(s.missions, 4);
    EXPECT_EQ(s.kills, 3 + 4 + 5 + 6) << "every gangster of the four squads";
    EXPECT_GT(s.shots, 0);
    EXPECT_GT(s.metres, 400) << "the hero walked the streets to each location";
}

TEST(CareerBotTest, GivesUpNamingWhatItWaitedFor) {
    // A menu without buttons: the bot waits for START, then says so and ends the run.
    sc::test::TempAssets assets;
    assets.scene("menu", R"([{"name": "Camera", "tag": "MainCamera"}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    sc::bot::BotOptions options;
    options.giveUpAfter = 3;
    sc::bot::CareerBot bot(game.world(), options);
    {
        sc::HeadlessLoop loop(game, nullptr, &bot);
        loop.run(60, sc::fixedStep(1.0 / 20.0));
    }
    EXPECT_FALSE(bot.won());
    ASSERT_TRUE(bot.failure());
    EXPECT_NE(bot.failure()->find("waiting for the main menu (its START button)"), std::string::npos) << *bot.failure();
    EXPECT_LT(game.world().clock().unscaledTime, 4.0) << "the run ends when the bot gives up";
}

}  // namespace
