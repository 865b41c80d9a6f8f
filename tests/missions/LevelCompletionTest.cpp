// The rest of the gameplay controller: the completion check and what follows it (panel, banner,
// interstitial, stored progress, the next countdown), pause and resume (buttons and Esc),
// restart and Home.

#include "missions/CareerFixture.h"

namespace {

using namespace careertest;

// Drives the controller through a completion in scene time: squad checks counted from the arrival,
// the panel half a second after a check that finds nobody left, and its closing six seconds later,
// when the progress is stored. Two tests get there through the phone call and the arrival; the
// other two start CheckforLevelComplete themselves on a mission with an empty squad. PauseTest
// then covers stopping time by button or key, and leaving by Restart or Home. Each test calls boot
// first, and the due times that matter are checked kTolerance before and after.
class LevelCompletionTest : public CareerTest {
protected:
    // Plays mission `i` (the one the stored progress selects) up to the hero's arrival; returns
    // the time of the arrival (its analytics event).
    double reachLocation(int i) {
        // The index does not choose the mission. It is used for the expectation below, so boot
        // must already have run with a progress that selects i.
        ringPhone();
        answerAndContinue();
        EXPECT_TRUE(mission(i).PlayerReachPosition);
        arrive();
        return arrivalTime();
    }
};

// Counted from the arrival A: the squad is found gone at A+7.5, the panel opens at A+8, it closes
// at A+14, and the phone for the next mission comes at A+34.
TEST_F(LevelCompletionTest, TheSquadIsCheckedEveryTwoAndAHalfSecondsUntilItIsGone) {
    boot();
    const double arrived = reachLocation(0);
    EXPECT_EQ(gm().TotalEnemiesRemaining, 2);
    runUntil(arrived + 1.0);
    click("DialogContinuebtn");  // "Kill All The Gangsters"
    ASSERT_TRUE(active("Controls"));
    // Stopping between the checks at +5 and +7.5 puts the removal below at a known point of the
    // cycle, so the check at +7.5 must be the one that notices it.
    runUntil(arrived + 7.0);  // checks at +0, +2.5, +5
    EXPECT_FALSE(gm().isCompleted);
    EXPECT_EQ(gm().TotalEnemiesRemaining, 2);

    removeSquad(0);
    runUntil(arrived + 7.5 - kTolerance);
    EXPECT_TRUE(active("Controls")) << "not noticed before the next check";
    runUntil(arrived + 7.5 + kTolerance);
    EXPECT_EQ(gm().TotalEnemiesRemaining, 0);
    EXPECT_FALSE(active("Controls")) << "the check at +7.5 s sees the squad gone";
    EXPECT_FALSE(active("Canvas/Complete"));

    // The later times count from the check that found the squad gone, not from the removal, which
    // came half a second earlier.
    const double check = arrived + 7.5;
    runUntil(check + 0.5 + kTolerance);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_TRUE(gm().isCompleted);
    EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), 1u);
    const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
    ASSERT_EQ(interstitials.size(), 1u);
    EXPECT_EQ(interstitials[0]["arg"], true) << "FirstdarvoatCOM";
    EXPECT_EQ(logs(), Strings{"OK"});
    EXPECT_EQ(game->prefs().getInt("MC"), 0) << "saved only when the panel closes";

    runUntil(check + 6.5 - kTolerance);
    EXPECT_TRUE(active("Canvas/Complete"));
    // Half a second before the panel and six seconds of the panel make 6.5. Closing it hides the
    // finished mission, moves the index on and stores the progress, all within the tolerance.
    runUntil(check + 6.5 + kTolerance);
    EXPECT_FALSE(active("Canvas/Complete"));
    EXPECT_EQ(adCalls("Destroy_Loading_BannerAd").size(), 1u);
    EXPECT_TRUE(active("Controls"));
    EXPECT_FALSE(mission(0).gameObject().activeSelf());
    EXPECT_EQ(gm().Missionindex, 1);
    EXPECT_EQ(game->prefs().getInt("MC"), 1);
    // The arrival event carries a number one below the mission's index, so mission 0 reports -1,
    // while the completion event carries the index itself.
    EXPECT_EQ(events(), (Strings{"CS_Mission1StartNew", "CS_Mission1EndNew", "MissionlocationReachedNew-1",
                                 "MissionCompletedNew0"}));
    // The next countdown, from 20 whatever the scene said for the first.
    ASSERT_FALSE(texts("Canvas/Timer/Text").empty());
    // A countdown from 20 already reads 19 just after the panel closes, yet the phone still takes
    // the full 20 seconds to appear.
    EXPECT_EQ(texts("Canvas/Timer/Text").back().second, "19");
    runUntil(check + 6.5 + 20.0 + kTolerance);
    EXPECT_TRUE(active("Canvas/Phone"));
}

// Mission 2 has no gangsters, so the check made at the arrival itself succeeds: the panel opens at
// +0.5 and closes at +6.5, with no wait for a second check.
TEST_F(LevelCompletionTest, AnEmptySquadCompletesHalfASecondAfterTheArrival) {
    SceneOptions options;
    options.missionStartTime = 3;  // the first countdown is the scene's; the next is 20
    boot(options, {{"MC", 2}});
    runUntil(kBriefingEnd + 3.0 + kTolerance);
    click("AnswerPhoneCall");
    // The dialog is due after 2.8 s, so 4 s leaves 1.2 s to spare before the click.
    runFor(4.0);  // a shortened cut-scene: 2 s, then 0.8 s to the dialog
    click("DialogContinuebtn");
    arrive();
    const double arrived = arrivalTime();
    EXPECT_EQ(gm().TotalEnemiesRemaining, 0);
    runUntil(arrived + 0.5 + kTolerance);
    EXPECT_TRUE(active("Canvas/Complete"));

    // The last mission: the progress equals the number of missions and no countdown follows.
    runUntil(arrived + 6.5 + kTolerance);
    EXPECT_EQ(game->prefs().getInt("MC"), kMissions);
    EXPECT_TRUE(active("Controls"));
    EXPECT_EQ(events().back(), "MissionCompletedNew2");
    // Mission 2 reports its arrival as 1, again one below its index.
    EXPECT_EQ(events()[events().size() - 2], "MissionlocationReachedNew1");
    // Each countdown step writes the timer's text, so an unchanged number of writes shows that
    // none is running. The 30 s are longer than a countdown of 20, so a new one would also have
    // brought up the phone.
    const size_t ticks = texts("Canvas/Timer/Text").size();
    runFor(30.0);
    EXPECT_EQ(texts("Canvas/Timer/Text").size(), ticks);
    EXPECT_FALSE(active("Canvas/Phone"));
}

TEST_F(LevelCompletionTest, WithCompleteAdOffThereIsNoInterstitialButTheBanner) {
    SceneOptions options;
    options.ads = {{"CompleteAd", false}};
    boot(options, {{"MC", 2}});
    // The mission is set up by hand to skip the phone and the arrival. Its squad is empty, so the
    // routine started below completes it on the first check.
    gm().Missionindex = 2;
    mission(2).gameObject().setActive(true);
    runFor(kFrame);
    gm().startRoutine(gm().CheckforLevelComplete());
    // The panel closes 6.5 s after the routine starts, so 7 s covers the showing and the removal
    // of the banner.
    runFor(7.0);
    EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").empty());
    EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), 1u);
    EXPECT_EQ(adCalls("Destroy_Loading_BannerAd").size(), 1u);
}

TEST_F(LevelCompletionTest, APauseHoldsTheCompletionPanel) {
    boot({}, {{"MC", 2}});
    gm().Missionindex = 2;
    mission(2).gameObject().setActive(true);
    runFor(kFrame);
    gm().startRoutine(gm().CheckforLevelComplete());
    // The panel opened at 0.5 s and is due to close at 6.5 s, so the pause falls with 4.5 s of it
    // left.
    runFor(2.0);
    ASSERT_TRUE(active("Canvas/Complete"));
    gm().Pausebtn();
    runFor(30.0);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_EQ(game->prefs().getInt("MC"), 2);
    gm().Resume();
    // The 4.5 s left before the pause still have to pass, and 4.6 s is just enough. Had the 30
    // paused seconds counted, the panel would have closed and the progress been stored before
    // Resume.
    runFor(4.6);
    EXPECT_FALSE(active("Canvas/Complete"));
    EXPECT_EQ(game->prefs().getInt("MC"), 3);
}

// ---- Pause, restart, Home -----------------------------------------------------------------------

class PauseTest : public CareerTest {};

TEST_F(PauseTest, PauseAndResumeStopAndRestartTime) {
    struct Case {
        const char* name;
        bool pauseAd;
        const char* key;  // null: the on-screen buttons
    };
    // Each case boots its own game, so the counts of one banner and two time scale records below
    // belong to a single pause and resume.
    for (const Case& c : {Case{"buttons, PauseAd on", true, nullptr}, Case{"buttons, PauseAd off", false, nullptr},
                          Case{"Esc", true, "escape"}, Case{"gamepad B", true, "pad_b"}}) {
        SCOPED_TRACE(c.name);
        SceneOptions options;
        options.ads = {{"PauseAd", c.pauseAd}};
        boot(options);
        runFor(1.0);
        if (c.key) pressKey(c.key);
        else click("Pausebtn");
        EXPECT_TRUE(gm().isPaused);
        EXPECT_EQ(world().timeScale(), 0);
        EXPECT_TRUE(active("Canvas/Pause"));
        EXPECT_FALSE(active("Controls"));
        EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), 1u);
        const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
        // PauseAd governs the interstitial alone; the banner expected above comes in either case.
        ASSERT_EQ(interstitials.size(), c.pauseAd ? 1u : 0u);
        if (c.pauseAd) {
            EXPECT_EQ(interstitials[0]["arg"], false) << "FirstDarvoatPAUSE";
        }

        // Paused, the briefing (due at 2 s of game time) does not come.
        runFor(10.0);
        EXPECT_FALSE(active("Canvas/Start"));

        // The key that paused also resumes, while on the screen these are two different buttons.
        if (c.key) pressKey(c.key);
        else click("Resume");
        EXPECT_FALSE(gm().isPaused);
        EXPECT_EQ(world().timeScale(), 1);
        EXPECT_FALSE(active("Canvas/Pause"));
        EXPECT_TRUE(active("Controls"));
        EXPECT_EQ(adCalls("Destroy_Loading_BannerAd").size(), 1u);
        // The briefing is due at 2 s and one second was played before the pause, so one more
        // second brings it.
        runFor(1.0 + kTolerance);
        EXPECT_TRUE(active("Canvas/Start")) << "the held wait goes on";
        const auto scales = records("timescale");
        // Exactly two changes: a second pause or resume caused by the same press would add records
        // here.
        ASSERT_EQ(scales.size(), 2u);
        EXPECT_EQ(scales[0]["value"], 0);
        EXPECT_EQ(scales[1]["value"], 1);
    }
}

TEST_F(PauseTest, EscDoesNothingUnderTheRestartsLoadingScreen) {
    boot();
    click("Pausebtn");
    click("Restart");
    // Restart has already set the time scale back to 1 while isPaused stays true. A resume would
    // clear isPaused and a new pause would set the scale to 0, so the two checks together rule out
    // both.
    pressEscape();
    EXPECT_TRUE(gm().isPaused) << "Resume was not pressed";
    EXPECT_EQ(world().timeScale(), 1);
}

// Counted from the press: the loading screen and its banner at once, the interstitial (if
// LoadLevelAd is on) and the banner's removal at 4.0 s, the scene load at 4.1 s.
TEST_F(PauseTest, RestartShowsFourSecondsOfLoadingThenReloadsAtTheStoredProgress) {
    for (bool loadLevelAd : {true, false}) {
        SCOPED_TRACE(loadLevelAd);
        SceneOptions options;
        options.ads = {{"LoadLevelAd", loadLevelAd}};
        boot(options, {{"MC", 1}});
        runFor(1.0);
        click("Pausebtn");
        const double pressed = now();
        click("Restart");
        EXPECT_EQ(world().timeScale(), 1);
        EXPECT_TRUE(active("Canvas/Loading"));
        EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), 2u) << "the pause's and the loading screen's";
        runUntil(pressed + 4.0 - kTolerance);
        EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").size() == 1u) << "only the pause's so far";
        runUntil(pressed + 4.0 + kTolerance);
        const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
        ASSERT_EQ(interstitials.size(), loadLevelAd ? 2u : 1u);
        if (loadLevelAd) {
            EXPECT_EQ(interstitials[1]["arg"], true) << "FirstDarvoatLEVEL";
        }
        // Restart does not remove the pause's banner itself, so this one removal at 4 s answers
        // both showings.
        EXPECT_EQ(adCalls("Destroy_Loading_BannerAd").size(), 1u);
        // The first entry is the load made by boot; the reload adds a second 1 a tenth of a second
        // later.
        EXPECT_EQ(scenesLoaded(), std::vector<int>{1}) << "not yet";
        runUntil(pressed + 4.1 + kTolerance);
        EXPECT_EQ(scenesLoaded(), (std::vector<int>{1, 1}));
        EXPECT_NEAR(records("scene").back()["t"].get<double>(), pressed + 4.1, kTolerance);

        // A new controller, at the stored mission, from the briefing.
        runFor(kFrame);
        EXPECT_EQ(gm().Missionindex, 1);
        EXPECT_FALSE(gm().isPaused);
        EXPECT_FALSE(active("Canvas/Loading"));
        EXPECT_EQ(world().findObjectsOfType<Ad_Plugins>().size(), 1u) << "the first service stays";
    }
}

TEST_F(PauseTest, HomeOpensTheMenuAtNormalSpeedAndRemovesTheBanner) {
    boot();
    click("Pausebtn");
    // Unlike Restart, Home has no loading screen to wait for, so everything is checked straight
    // after the click.
    click("Home");
    EXPECT_EQ(world().timeScale(), 1);
    EXPECT_EQ(adCalls("Destroy_Loading_BannerAd").size(), 1u);
    EXPECT_EQ(world().activeSceneIndex(), 0);
    EXPECT_EQ(scenesLoaded(), (std::vector<int>{1, 0}));
}

}  // namespace
