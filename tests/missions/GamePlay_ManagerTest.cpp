// The gameplay controller on a small gameplay scene: the briefing, the countdown, the phone call,
// the dialogs and controls, the stored progress, and the timed ad break.

#include "missions/CareerFixture.h"

namespace {

using namespace careertest;
using sc::physics::RigidbodyConstraints;

// Runs the gameplay controller on a headless scene and compares what it shows, freezes and
// requests with the times recorded in the trace. Each test boots a new game, moves the clock with
// runUntil() or runFor(), acts through a button, a key or a direct call, and then reads object
// states or trace records. The career steps build on each other: the briefing runs from 2 s to 5
// s, the countdown to 25 s, then come the phone, the answer, the first dialog and its continue, so
// the helpers must be called in that order. The ad tests use a long countdown instead, which
// leaves the break's own timing undisturbed.
class GameplayStartTest : public CareerTest {};

// Owns routines it is given, like a mission or the hero starting a dialog.
struct Owner : sc::Component {};

TEST_F(GameplayStartTest, BriefingAfterTwoSecondsForTheClipsLengthThenTheCountdown) {
    boot();
    EXPECT_EQ(GamePlay_Manager::Instance.get(), object("Game").getComponent<GamePlay_Manager>());
    EXPECT_EQ(adCalls("Show_SMART_BannerAd").size(), 1u) << "the top banner at scene start";
    EXPECT_FALSE(active("Canvas/Start"));

    runUntil(kBriefingStart + kTolerance);
    EXPECT_TRUE(active("Canvas/Start"));
    ASSERT_EQ(texts("Canvas/Start/Text").size(), 1u);
    EXPECT_EQ(texts("Canvas/Start/Text")[0].second, "Storm City needs you.");
    EXPECT_NEAR(toggles("Canvas/Start", true).at(0), kBriefingStart, kTolerance);
    EXPECT_TRUE(object("AudioManager/Voice").getComponent<sc::AudioSource>()->isPlaying()) << "the briefing's voice-over";

    runUntil(kBriefingEnd + kTolerance);
    EXPECT_FALSE(active("Canvas/Start"));
    EXPECT_NEAR(toggles("Canvas/Start", false).at(0), kBriefingEnd, kTolerance);
    EXPECT_TRUE(active("Canvas/Timer"));

    // Stops just short of 25 s. The last number, "0", appeared at 24 s and still has its second to
    // run, so all twenty texts exist but the phone has not rung.
    runUntil(kBriefingEnd + 20.0 - kTolerance);
    const auto shown = texts("Canvas/Timer/Text");
    ASSERT_EQ(shown.size(), 20u);
    // The first text is 19, not 20: i = 0 gives "19" at 5 s and i = 19 gives "0" at 24 s.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(shown[size_t(i)].second, std::to_string(19 - i));
        EXPECT_NEAR(shown[size_t(i)].first, kBriefingEnd + i, kTolerance) << "each number for one second";
    }
    EXPECT_FALSE(active("Canvas/Phone"));
    EXPECT_TRUE(active("Controls"));
}

TEST_F(GameplayStartTest, ThePhoneRingsTwentySecondsIntoTheCountdownWithTheHeroFrozen) {
    boot();
    const double rang = ringPhone();
    EXPECT_NEAR(toggles("Canvas/Phone", true).at(0), kBriefingEnd + 20.0, kTolerance);
    EXPECT_FALSE(active("Canvas/Timer")) << "the countdown display goes with the call";
    EXPECT_FALSE(active("Controls"));
    EXPECT_EQ(heroBody().constraints, RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(gm().CurrentCamera.get(), &heroCamera()) << "the main camera is taken";
    EXPECT_TRUE(heroCamera().enabled()) << "only the controls stay hidden";

    // Nothing moves on until the call is answered.
    runUntil(rang + 30.0);
    EXPECT_TRUE(active("Canvas/Phone"));
    // The stored mission is already selected, but its object stays inactive until the answer.
    for (int i = 0; i < kMissions; ++i) EXPECT_FALSE(mission(i).gameObject().activeSelf());
}

TEST_F(GameplayStartTest, StoredProgressSelectsTheMission) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> prefs;
        int sceneIndex;
        int expectedIndex;
        bool phoneRings;
    };
    // The scene's index is 1 in the first two rows so that the fallback can be told from a literal
    // 0. The valid indices are 0 to 2, so a stored 3 is one past the end and means the career is
    // done.
    const std::vector<Case> cases = {
        {"never stored: the scene's index", {}, 1, 1, true},
        {"stored 0: the scene's index", {{"MC", 0}}, 1, 1, true},
        {"stored 2: the third mission", {{"MC", 2}}, 0, 2, true},
        {"stored past the last mission: briefing only", {{"MC", kMissions}}, 0, kMissions, false},
        {"stored below 0 (a damaged store): the scene's index", {{"MC", -3}}, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneOptions options;
        options.missionindex = c.sceneIndex;
        // Each boot replaces the game and its trace, so the counts below cover this case alone.
        boot(options, c.prefs);
        EXPECT_EQ(gm().Missionindex, c.expectedIndex);
        // Runs to 30 s, five seconds past the moment the phone would ring, so a silent phone is a
        // real result and not an early look.
        runUntil(kBriefingEnd + 20.0 + 5.0);
        EXPECT_EQ(toggles("Canvas/Start", true).size(), 1u) << "the briefing always plays";
        EXPECT_EQ(active("Canvas/Phone"), c.phoneRings);
        EXPECT_EQ(texts("Canvas/Timer/Text").empty(), !c.phoneRings) << "no countdown when the career is done";
        if (!c.phoneRings) continue;
        click("AnswerPhoneCall");
        for (int i = 0; i < kMissions; ++i)
            EXPECT_EQ(mission(i).gameObject().activeSelf(), i == c.expectedIndex) << "mission " << i;
    }
}

// With nothing to count, the call comes right at the end of the briefing, at 5 s.
TEST_F(GameplayStartTest, ACountdownAtZeroOrBelowRingsAtOnceWithTheDisplayHidden) {
    for (int start : {0, -4}) {
        SCOPED_TRACE(start);
        SceneOptions options;
        options.missionStartTime = start;
        boot(options);
        runUntil(kBriefingEnd + kTolerance);
        EXPECT_TRUE(active("Canvas/Phone"));
        EXPECT_TRUE(toggles("Canvas/Timer", true).empty());
        EXPECT_TRUE(texts("Canvas/Timer/Text").empty());
        // The field keeps its value: -4 is neither clamped to 0 nor counted down further.
        EXPECT_EQ(gm().MissionStartTime, start);
    }
}

TEST_F(GameplayStartTest, TheCapeShowsForCharacterOneOnly) {
    for (int character : {0, 1, 2}) {
        SCOPED_TRACE(character);
        // The character number is set before the scene loads, so each character needs its own
        // boot.
        boot({}, {}, character);
        EXPECT_EQ(object("Hero/Cape").activeSelf(), character == 1);
    }
}

TEST_F(GameplayStartTest, AnsweringStartsTheCurrentMissionAndContinueFreesTheHero) {
    boot();
    ringPhone();
    click("AnswerPhoneCall");
    EXPECT_FALSE(active("Canvas/Phone"));
    EXPECT_TRUE(mission(0).gameObject().activeSelf());
    // One more frame on top of the one click() has run, before the mission's own start is checked.
    runFor(kFrame);
    EXPECT_EQ(Mission_Data::Instance.get(), &mission(0));
    EXPECT_TRUE(gm().isMissionStarted);

    runFor(12.0);
    ASSERT_TRUE(active("Canvas/Dialog"));
    EXPECT_EQ(heroBody().constraints, RigidbodyConstraints::FreezeAll) << "frozen through the first dialog";
    EXPECT_FALSE(active("Controls"));
    EXPECT_FALSE(active("Missions/Mission0/Location"));

    click("DialogContinuebtn");
    EXPECT_FALSE(active("Canvas/Dialog"));
    EXPECT_TRUE(active("Missions/Mission0/Location")) << "the marker shows";
    // The scene gives the route line no EndPoint, so a value here can only have been set during
    // play. The hero's body has a capsule; the box collider sits on its child Aim.
    pathFinder* route = object("Missions/Mission0/Location/RouteLine").getComponent<pathFinder>();
    EXPECT_EQ(route->EndPoint.get(), &object("Hero/Aim").transform()) << "the route ends at the hero's box collider";
    EXPECT_TRUE(active("Controls"));
    EXPECT_TRUE(heroCamera().enabled());
    EXPECT_EQ(heroBody().constraints, RigidbodyConstraints::FreezeRotation) << "free to move, never to turn";
}

TEST_F(GameplayStartTest, ContinueAfterTheArrivalOnlyClosesTheDialog) {
    boot();
    ringPhone();
    click("AnswerPhoneCall");
    runFor(12.0);
    ASSERT_TRUE(active("Canvas/Dialog"));
    // Only the flag is set and the hero stays where it is, so the marker is still hidden and a
    // wrong second reveal would show below.
    mission(0).isPlayerReached = true;  // as the arrival leaves it before its own dialog

    click("DialogContinuebtn");
    EXPECT_FALSE(active("Canvas/Dialog"));
    EXPECT_FALSE(object("Missions/Mission0/Location").activeSelf()) << "the location is not revealed again";
    EXPECT_EQ(object("Missions/Mission0/Location/RouteLine").getComponent<pathFinder>()->EndPoint.get(), nullptr)
        << "the route line is not moved";
    EXPECT_TRUE(active("Controls"));
    EXPECT_TRUE(heroCamera().enabled());
    EXPECT_EQ(heroBody().constraints, RigidbodyConstraints::FreezeRotation);
}

TEST_F(GameplayStartTest, ShowDialogOpensTheBoxPointEightSecondsLaterWithControlsHidden) {
    boot();
    const double start = now();
    gm().startRoutine(gm().ShowDialog("Hold the line"));
    // No frame has run since startRoutine(), so the controls are hidden in the routine's first
    // step, before its delay.
    EXPECT_FALSE(active("Controls")) << "at once";
    runUntil(start + 0.8 - kTolerance);
    EXPECT_FALSE(active("Canvas/Dialog"));
    runUntil(start + 0.8 + kTolerance);
    EXPECT_TRUE(active("Canvas/Dialog"));
    EXPECT_EQ(texts("Canvas/Dialog/Text").back().second, "Hold the line");

    // The routine belongs to whoever started it and stops with that object.
    click("DialogContinuebtn");
    sc::GameObject& owner = world().createObject("Owner");
    owner.addComponent<Owner>().startRoutine(gm().ShowDialog("Never shown"));
    // Switched off well inside the 0.8 s delay; the 2 s that follow would be enough for the box to
    // open if the routine lived on.
    owner.setActive(false);
    runFor(2.0);
    EXPECT_FALSE(active("Canvas/Dialog"));
}

// ---- Timed ad break -----------------------------------------------------------------------------

class AdBreakTest : public CareerTest {
protected:
    // Short enough to reach several breaks, unlike the fixture's default of 1000 s.
    static constexpr int kAdtime = 30;
    SceneOptions options(bool timerAd) {
        SceneOptions o;
        o.adtime = kAdtime;
        o.timerAd = timerAd;
        o.missionStartTime = 1000;  // keeps the phone away
        return o;
    }
};

TEST_F(AdBreakTest, ACountdownPanelEveryAdtimeSecondsThenAnInterstitial) {
    boot(options(true));
    runUntil(kAdtime - kTolerance);
    EXPECT_FALSE(active("Canvas/Ads"));
    runUntil(kAdtime + kTolerance);
    EXPECT_TRUE(active("Canvas/Ads"));
    // Compares the whole log, so "OK" must be the only text logged up to the first break.
    EXPECT_EQ(logs(), Strings{"OK"});
    runUntil(kAdtime + 3.0 + kTolerance);
    EXPECT_FALSE(active("Canvas/Ads"));
    const auto shown = texts("Canvas/Ads/Text");
    ASSERT_EQ(shown.size(), 3u);
    // "3" shows at 30 s, "2" at 31 s and "1" at 32 s; the panel closes and the ad is requested at
    // 33 s.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[size_t(i)].second, "Loading Advertisment    " + std::to_string(3 - i));
        EXPECT_NEAR(shown[size_t(i)].first, kAdtime + i, kTolerance);
    }
    const auto ads = adCalls("ShowAdmob_Darvo_Interstitial");
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0]["arg"], true) << "FirstdarvoatTimerAdd";
    EXPECT_NEAR(ads[0]["t"].get<double>(), kAdtime + 3.0, kTolerance);

    // The next break: Adtime after the last one ended.
    runUntil(2 * kAdtime + 3.0 + kTolerance);
    // The wait restarts when the break ends, so the period is 33 s, not 30: the second panel opens
    // at 63 s.
    EXPECT_EQ(toggles("Canvas/Ads", true).size(), 2u);
    EXPECT_NEAR(toggles("Canvas/Ads", true).back(), 2 * kAdtime + 3.0, kTolerance);
}

TEST_F(AdBreakTest, WithTimerAdOffThePanelShowsOnceWithoutAnInterstitial) {
    boot(options(false));
    // In 150 s a repeating break would have opened at 30, 63, 96 and 129 s, so a single panel
    // shows that the cycle ended after the first.
    runUntil(5 * kAdtime);
    EXPECT_EQ(toggles("Canvas/Ads", true).size(), 1u);
    EXPECT_EQ(toggles("Canvas/Ads", false).size(), 1u);
    EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").empty());
}

TEST_F(AdBreakTest, APauseHoldsTheBreakAndItsCountdown) {
    boot(options(true));
    runUntil(kAdtime + 1.5);  // between "2" and "1"
    gm().Pausebtn();
    // Real time runs on while game time stands still, so "1", due half a second later, must not
    // appear.
    runFor(20.0);
    EXPECT_TRUE(active("Canvas/Ads"));
    EXPECT_EQ(texts("Canvas/Ads/Text").size(), 2u);
    EXPECT_EQ(adCalls("ShowAdmob_Darvo_Interstitial").size(), 1u) << "only the pause's own";
    const double resumed = now();
    gm().Resume();
    // The break had used 1.5 s of its 3 s when it was paused: "1" comes 0.5 s after the resume and
    // the panel closes 1 s later.
    runUntil(resumed + 1.5 + kTolerance);
    EXPECT_EQ(texts("Canvas/Ads/Text").size(), 3u);
    EXPECT_FALSE(active("Canvas/Ads"));
    const auto ads = adCalls("ShowAdmob_Darvo_Interstitial");
    // The pause's own request is entry 0, so the timed one is entry 1.
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[1]["arg"], true) << "the timed interstitial follows after play resumes";
}

TEST_F(AdBreakTest, PausedInTheFrameTheWaitEndsSkipsThatBreak) {
    boot(options(true));
    // Esc in the very frame in which the wait's time is reached: the pause comes in Update,
    // before the routine resumes, so the routine sees it and skips the panel; the next break
    // comes a whole Adtime of game time later.
    runUntil(kAdtime - 1.5 * kFrame);
    // Together with the check after the key press, this proves that the Esc frame is the one that
    // reaches 30 s; a frame earlier or later would test an ordinary pause.
    ASSERT_LT(world().clock().time, kAdtime);
    pressEscape();
    ASSERT_NEAR(world().clock().time, kAdtime, 1e-6);
    ASSERT_TRUE(gm().isPaused);
    runFor(10.0);
    pressEscape();
    ASSERT_FALSE(gm().isPaused);
    while (world().clock().time < 2 * kAdtime - kTolerance) game->frame();
    // The loops count game time because runUntil() follows the unscaled clock, which the 10 s
    // pause has put ahead.
    EXPECT_TRUE(toggles("Canvas/Ads", true).empty());
    while (world().clock().time < 2 * kAdtime + kTolerance) game->frame();
    // The skipped break used no countdown time, so the next one falls at 60 s rather than 63 s.
    EXPECT_EQ(toggles("Canvas/Ads", true).size(), 1u);
}

TEST_F(AdBreakTest, NoPanelsAfterAMissionIsCompleted) {
    boot(options(true));
    // Set right after the first frame, long before the first wait ends. By 120 s, breaks at 30, 63
    // and 96 s would otherwise have shown.
    gm().isCompleted = true;
    runUntil(4 * kAdtime);
    EXPECT_TRUE(toggles("Canvas/Ads", true).empty());
    EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").empty());
}

}  // namespace
