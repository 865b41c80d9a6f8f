// The story cut-scene: the skip button after 5 s, the watch-time events, and where the player
// goes when the scene ends or is skipped, with and without the training completed.

#include "flow/FlowFixture.h"
#include "platform/system/System.h"

namespace {

using flowtest::FlowTest;
using flowtest::kTimeTolerance;
using Strings = std::vector<std::string>;

constexpr int kNotCompleted = 0;
constexpr int kCompleted = 1;

class CutSceneTest : public FlowTest {
protected:
    sc::ui::Button* skipButton() {
        sc::GameObject* o = world().findPath("Canvas/SkipBtn", true);
        EXPECT_NE(o, nullptr);
        return o ? o->getComponent<sc::ui::Button>() : nullptr;
    }
    // Clicks skip as a player would; false when the button is not there to click.
    bool clickSkip() {
        sc::ui::Button* b = skipButton();
        return b && b->click();
    }
    bool loadingShown() { return objectActive("Canvas/LoadingPanel"); }
    // The events of the menu and the cut-scene: the training scene that a skip or the end hands
    // over to logs its own start, which the training's tests check.
    Strings events() {
        Strings all = FlowTest::events();
        std::erase(all, "VorunTutorialStartNew");
        return all;
    }
};

TEST_F(CutSceneTest, StartsTheWatchAndOffersSkipAfterFiveSeconds) {
    const double start = startCutScene(120, kNotCompleted);
    EXPECT_EQ(events(), Strings{"VorunMainCutSceneStartNew"});
    EXPECT_TRUE(game->world().system().screenNeverSleeps());
    EXPECT_TRUE(objectActive("Canvas/Subtitle"));
    EXPECT_FALSE(loadingShown());

    runUntil(start + 5.0 - kTimeTolerance);
    EXPECT_FALSE(objectActive("Canvas/SkipBtn"));
    EXPECT_FALSE(clickSkip()) << "the hidden button cannot be clicked";
    runUntil(start + 5.0 + kTimeTolerance);
    EXPECT_TRUE(objectActive("Canvas/SkipBtn"));
    EXPECT_EQ(world().activeSceneIndex(), 1);
}

TEST_F(CutSceneTest, ShortCutSceneEndsBeforeTheSkipButtonIsOffered) {
    const double start = startCutScene(3, kNotCompleted);
    runUntil(start + 3.0 + kTimeTolerance);
    EXPECT_EQ(scenesLoaded(), (std::vector<int>{1, 2}));
    EXPECT_NEAR(records("scene").back()["t"].get<double>(), start + 3.0, kTimeTolerance);
    EXPECT_EQ(events(), (Strings{"VorunMainCutSceneStartNew", "VorunMainCutSceneEndNew"}));
    for (const sc::Json& r : records("ui"))
        EXPECT_FALSE(r["object"] == "Canvas/SkipBtn" && r["active"] == true) << "skip was offered at " << r["t"];
}

TEST_F(CutSceneTest, WatchEventsMarkTheTimeSpentInTheScene) {
    struct Case {
        const char* name;
        float cutscenetime;
        double skipAt;  // seconds after the start; < 0: no skip
        Strings events;
    };
    const std::vector<Case> cases = {
        {"skip at 30 s", 120, 30, {"VorunMainCutSceneStartNew", "CS_SkipNew"}},
        {"skip at 100 s of 120 s",
         120,
         100,
         {"VorunMainCutSceneStartNew", "CS_W40New", "CS_W90New", "CS_SkipNew"}},
        {"120 s watched to the end",
         120,
         -1,
         {"VorunMainCutSceneStartNew", "CS_W40New", "CS_W90New", "VorunMainCutSceneEndNew"}},
        {"150 s watched to the end",
         150,
         -1,
         {"VorunMainCutSceneStartNew", "CS_W40New", "CS_W90New", "CS_W140New", "VorunMainCutSceneEndNew"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double start = startCutScene(c.cutscenetime, kNotCompleted);
        if (c.skipAt >= 0) {
            runUntil(start + c.skipAt);
            ASSERT_TRUE(clickSkip());
        }
        runUntil(start + 160);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(world().activeSceneIndex(), 2);
    }
    const double start = startCutScene(120, kNotCompleted);
    runUntil(start + 40 + kTimeTolerance);
    EXPECT_NEAR(eventTime("CS_W40New"), start + 40, kTimeTolerance);
    runUntil(start + 90 + kTimeTolerance);
    EXPECT_NEAR(eventTime("CS_W90New"), start + 90, kTimeTolerance);
}

TEST_F(CutSceneTest, WithoutTheTrainingCompletedSkipGoesToTrainingAtOnceAndTheScheduledEndNeverRuns) {
    // Any value but 1 counts as not completed.
    for (int tutorial : {0, 2, -1}) {
        SCOPED_TRACE(testing::Message() << "TutorialCompleted " << tutorial);
        const double start = startCutScene(12, tutorial);
        runUntil(start + 10);
        ASSERT_TRUE(clickSkip());
        const double skippedAt = now();
        game->frame();
        EXPECT_EQ(world().activeSceneIndex(), 2);
        EXPECT_NEAR(records("scene").back()["t"].get<double>(), skippedAt, kTimeTolerance) << "in the frame of the skip";
        const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
        ASSERT_EQ(interstitials.size(), 1u);
        EXPECT_EQ(interstitials[0]["arg"], ads().FirstdarvoatPLAYbtn);
        EXPECT_TRUE(adCalls("Show_Loading_BannerAd").empty()) << "no loading screen on the way to training";

        runUntil(start + 20);
        EXPECT_EQ(events(), (Strings{"VorunMainCutSceneStartNew", "CS_SkipNew"}));
        EXPECT_EQ(adCalls("ShowAdmob_Darvo_Interstitial").size(), 1u);
        EXPECT_EQ(scenesLoaded(), (std::vector<int>{1, 2}));
        EXPECT_FALSE(world().failure().has_value());
    }
}

TEST_F(CutSceneTest, WithTheTrainingCompletedSkipLoadsForFivePointOneSecondsAndTheEndInsideItRunsToo) {
    for (bool PlaybtnAd : {true, false}) {
        SCOPED_TRACE(PlaybtnAd ? "PlaybtnAd on" : "PlaybtnAd off");
        const double start = startCutScene(12, kCompleted);
        ads().PlaybtnAd = PlaybtnAd;
        ads().FirstdarvoatPLAYbtn = true;
        runUntil(start + 10);
        ASSERT_TRUE(clickSkip());
        const double skippedAt = now();
        EXPECT_TRUE(loadingShown());
        ASSERT_EQ(adCalls("Show_Loading_BannerAd").size(), 1u);
        EXPECT_EQ(adCalls("ShowAdmob_Darvo_Interstitial").size(), PlaybtnAd ? 1u : 0u);

        // The scheduled end falls inside the loading screen: it starts a second loading.
        runUntil(start + 12 + kTimeTolerance);
        EXPECT_EQ(world().activeSceneIndex(), 1);
        EXPECT_EQ(events(), (Strings{"VorunMainCutSceneStartNew", "CS_SkipNew", "VorunMainCutSceneEndNew"}));
        const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
        ASSERT_EQ(interstitials.size(), PlaybtnAd ? 2u : 0u) << "a second interstitial request";
        for (const sc::Json& r : interstitials) EXPECT_EQ(r["arg"], true);
        EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), 2u);

        runUntil(skippedAt + 5.0 + kTimeTolerance);
        const auto destroyed = adCalls("Destroy_Loading_BannerAd");
        ASSERT_FALSE(destroyed.empty());
        EXPECT_NEAR(destroyed.back()["t"].get<double>(), skippedAt + 5.0, kTimeTolerance);
        EXPECT_EQ(world().activeSceneIndex(), 1);
        runUntil(skippedAt + 5.1 + 2 * kTimeTolerance);
        EXPECT_EQ(world().activeSceneIndex(), 3);
        EXPECT_NEAR(records("scene").back()["t"].get<double>(), skippedAt + 5.1, 2 * kTimeTolerance);

        runUntil(start + 30);
        EXPECT_EQ(scenesLoaded(), (std::vector<int>{1, 3})) << "the second loading ended with its scene";
        EXPECT_FALSE(world().failure().has_value());
    }
}

TEST_F(CutSceneTest, EndWithTheTrainingCompletedGoesToGameplayBehindTheLoadingScreen) {
    const double start = startCutScene(20, kCompleted);
    runUntil(start + 20 + kTimeTolerance);
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(events().back(), "VorunMainCutSceneEndNew");
    EXPECT_EQ(world().activeSceneIndex(), 1);
    runUntil(start + 25.1 + 2 * kTimeTolerance);
    EXPECT_EQ(scenesLoaded(), (std::vector<int>{1, 3}));
    EXPECT_NEAR(records("scene").back()["t"].get<double>(), start + 25.1, 2 * kTimeTolerance);
}

// A run started at the cut-scene (the --scene option) has no ad service: the placements are
// skipped with an error line and the scene still sends the player on.
TEST_F(CutSceneTest, WithoutTheMenuBeforeItTheAdPlacementsAreSkippedAndTheFlowGoesOn) {
    boot(1, {{"TutorialCompleted", kCompleted}});
    game->frame();
    const double start = now();
    ASSERT_FALSE(Ad_Plugins::Instance);
    runUntil(start + 6);
    ASSERT_TRUE(clickSkip());
    runUntil(now() + 5.1 + 2 * kTimeTolerance);
    EXPECT_EQ(world().activeSceneIndex(), 3);
    EXPECT_EQ(events(), (Strings{"VorunMainCutSceneStartNew", "CS_SkipNew"}));
    size_t skipped = 0;
    for (const sc::Json& r : records("log")) {
        const std::string text = r["text"];
        if (r["level"] == "error" && text.starts_with("no ad service in this run") && text.ends_with("skipped by CutScene"))
            ++skipped;
    }
    EXPECT_EQ(skipped, 3u) << "loading banner, interstitial, banner removal (the gameplay scene skips its own)";
    EXPECT_FALSE(world().failure().has_value());
}

// The whole road from the menu's Play to the gameplay scene, in the real scenes.
TEST_F(CutSceneTest, MenuToCutSceneToGameplay) {
    boot(0, {{"TutorialCompleted", kCompleted}});
    game->frame();
    runUntil(7.0 + kTimeTolerance);
    press({buttons::Start, buttons::Next, buttons::Play});
    runUntil(now() + 7.1 + kTimeTolerance);
    ASSERT_EQ(world().activeSceneIndex(), 1);
    runUntil(now() + 5.0 + kTimeTolerance);
    ASSERT_TRUE(clickSkip());
    runUntil(now() + 5.1 + 2 * kTimeTolerance);
    EXPECT_EQ(scenesLoaded(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(events(), (Strings{"MenuStartNew", "MenuEndNew", "VorunMainCutSceneStartNew", "CS_SkipNew"}));
    EXPECT_NE(world().findWithTag("Player"), nullptr) << "the hero is in the city";
    EXPECT_FALSE(world().failure().has_value());
}

}  // namespace
