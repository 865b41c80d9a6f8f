// The main menu as the player meets it: the loading screen, the panels behind each button, the
// carousel, the mode choice, Play and the final loading, and a second visit to the menu.

#include "ads/OhterGamesAds.h"
#include "flow/FlowFixture.h"
#include "flow/LinkSettings.h"

namespace {

using flowtest::FlowTest;
using flowtest::kTimeTolerance;
using Strings = std::vector<std::string>;

// Walks one start-up from frame zero past the seven second mark. Both sides of each mark are
// checked, so a menu that acts too early fails as surely as one that acts too late.
TEST_F(FlowTest, MenuShowsTheLoadingScreenAtOnceThenTheMainPanelAfterSevenSeconds) {
    startMenu();
    EXPECT_EQ(activePanels(), Strings{"LoadingPanel"}) << "the loading panel replaces the others in the first frame";
    EXPECT_EQ(menu().p.size(), flowtest::kPanelNames.size()) << "every panel is found at start";
    EXPECT_FALSE(backButtonShown());
    EXPECT_EQ(charactersShown(), (std::vector<bool>{false, false}));
    // eventTime gives -1 when the event is missing, so the exact 0.0 proves both that it was
    // logged and that this happened in the very first frame.
    EXPECT_EQ(eventTime("MenuStartNew"), 0.0);

    // kTimeTolerance is one frame plus a millisecond, about 0.0177 s, so this stops near 2.982 s,
    // before the banner is due.
    runUntil(3.0 - kTimeTolerance);
    EXPECT_TRUE(adCalls("Show_Loading_BannerAd").empty());
    runUntil(7.0 - kTimeTolerance);
    EXPECT_EQ(activePanels(), Strings{"LoadingPanel"});
    runUntil(7.0 + kTimeTolerance);
    EXPECT_EQ(activePanels(), Strings{"MainPanel"});
    EXPECT_EQ(menu().CurrentPanel->AllPanel, Panels::MainPanel);

    // Read only after both marks have passed: a size of one then rules out a repeated request as
    // well as a missing one.
    const auto shown = adCalls("Show_Loading_BannerAd");
    const auto destroyed = adCalls("Destroy_Loading_BannerAd");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_NEAR(shown[0]["t"].get<double>(), 3.0, kTimeTolerance);
    EXPECT_NEAR(destroyed[0]["t"].get<double>(), 7.0, kTimeTolerance);
    EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").empty()) << "the start-up loading shows no interstitial";
}

// The other tests count calls of the ad service; this one counts the banners the network was asked
// to create, which is where the switch has its effect.
TEST_F(FlowTest, StartupLoadingBannerIsRequestedOnlyWhenLoadingBannersAreAllowed) {
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "ShowLoadingBanner on" : "ShowLoadingBanner off");
        // The switch is changed in the scene file, not on the live component, so it already holds
        // when the scene's objects wake and start.
        bootEdited(0, [&](sc::Json& menu) { componentIn(menu, "AdService", "Ad_Plugins")["ShowLoadingBanner"] = allowed; });
        game->frame();
        runUntil(7.0 + kTimeTolerance);
        const auto created = loadingBannersCreated();
        // An assertion that stops the test, because created[0] below must not be read from an
        // empty list.
        ASSERT_EQ(created.size(), allowed ? 1u : 0u);
        if (allowed) {
            EXPECT_NEAR(created[0]["t"].get<double>(), 3.0, kTimeTolerance);
        }
        EXPECT_EQ(activePanels(), Strings{"MainPanel"}) << "the main panel shows either way";
    }
}

TEST_F(FlowTest, StartShowsTheCarouselAtItsIndexWithTheBackButton) {
    startAtMainPanel();
    press(buttons::Start);
    EXPECT_EQ(activePanels(), Strings{"CharacterSelectionPanel"});
    EXPECT_TRUE(backButtonShown());
    EXPECT_EQ(charactersShown(), (std::vector<bool>{true, false}));
}

// Presses beyond either end must leave the index alone instead of wrapping round. With two
// characters, Right, Right goes 0, 1, 1 and Right, Left, Left goes 0, 1, 0, 0.
TEST_F(FlowTest, CarouselStopsAtBothEnds) {
    struct Case {
        const char* name;
        std::vector<buttons> presses;
        int index;
    };
    const std::vector<Case> cases = {
        {"Left at the first character", {buttons::Left}, 0},
        {"Right", {buttons::Right}, 1},
        {"Right at the last character", {buttons::Right, buttons::Right}, 1},
        {"Right then Left", {buttons::Right, buttons::Left}, 0},
        {"Left at the first after coming back", {buttons::Right, buttons::Left, buttons::Left}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case boots a new game, so the index starts from 0 and no press carries over from
        // the case before.
        startAtMainPanel();
        press(buttons::Start);
        for (buttons b : c.presses) press(b);
        EXPECT_EQ(menu().Indexch, c.index);
        // Ties the picture to the index: 0 expects {true, false} and 1 expects {false, true}, so
        // exactly one character is on show.
        EXPECT_EQ(charactersShown(), (std::vector<bool>{c.index == 0, c.index == 1}));
        EXPECT_EQ(activePanels(), Strings{"CharacterSelectionPanel"}) << "the carousel changes no panel";
    }
}

// PlaybtnAd decides whether Next asks for an interstitial at all, and FirstdarvoatPLAYbtn is only
// passed along as its argument. The case {false, true} shows that the second flag triggers nothing
// by itself.
TEST_F(FlowTest, NextHidesTheCharacterAndShowsThePlayButtonInterstitialOnlyWhenSwitchedOn) {
    struct Case {
        bool PlaybtnAd;
        bool FirstdarvoatPLAYbtn;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "PlaybtnAd " << c.PlaybtnAd << ", FirstdarvoatPLAYbtn " << c.FirstdarvoatPLAYbtn);
        startAtMainPanel();
        // Set on the running service after the start-up loading and before Next is pressed, which
        // is when the flags must count.
        ads().PlaybtnAd = c.PlaybtnAd;
        ads().FirstdarvoatPLAYbtn = c.FirstdarvoatPLAYbtn;
        press({buttons::Start, buttons::Right, buttons::Next});
        EXPECT_EQ(activePanels(), Strings{"ModeSelectionPanel"});
        EXPECT_EQ(charactersShown(), (std::vector<bool>{false, false}));
        EXPECT_TRUE(backButtonShown());
        const auto shown = adCalls("ShowAdmob_Darvo_Interstitial");
        // The count can be absolute because the new game has a new trace and the start-up loading
        // adds no interstitial to it.
        ASSERT_EQ(shown.size(), c.PlaybtnAd ? 1u : 0u);
        if (c.PlaybtnAd) {
            EXPECT_EQ(shown[0]["arg"], c.FirstdarvoatPLAYbtn);
        }
    }
}

TEST_F(FlowTest, BackFromModeSelectionShowsTheSameCharacterAgain) {
    startAtMainPanel();
    // Right comes first so that the index is 1: had it stayed 0, a carousel that reset itself on
    // the way back would pass unnoticed.
    press({buttons::Start, buttons::Right, buttons::Next, buttons::Back});
    EXPECT_EQ(activePanels(), Strings{"CharacterSelectionPanel"});
    EXPECT_EQ(menu().Indexch, 1);
    EXPECT_EQ(charactersShown(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(backButtonShown()) << "the back button stays for the next level up";

    press(buttons::Back);
    EXPECT_EQ(activePanels(), Strings{"MainPanel"});
    EXPECT_EQ(charactersShown(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(backButtonShown());
    EXPECT_EQ(menu().Indexch, 1) << "the carousel keeps its place";
}

// Both ways out lead to the main panel, but they differ in the back button: Back hides it, while
// CloseAllPanels leaves it showing. The last column of the table pins that difference.
TEST_F(FlowTest, LeavingSettingsAndDailyRewards) {
    struct Case {
        buttons open;
        const char* panel;
        buttons close;
        bool backButtonAfter;
    };
    const std::vector<Case> cases = {
        {buttons::Settings, "SettingsPanel", buttons::Back, false},
        {buttons::DailyRewards, "DailyRewardsPanel", buttons::Back, false},
        {buttons::Settings, "SettingsPanel", buttons::CloseAllPanels, true},
        {buttons::DailyRewards, "DailyRewardsPanel", buttons::CloseAllPanels, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.panel << " closed by buttons value " << int(c.close));
        startAtMainPanel();
        press(c.open);
        EXPECT_EQ(activePanels(), Strings{c.panel});
        EXPECT_TRUE(backButtonShown());
        press(c.close);
        EXPECT_EQ(activePanels(), Strings{"MainPanel"});
        EXPECT_EQ(backButtonShown(), c.backButtonAfter);
    }
}

TEST_F(FlowTest, LinkButtonsOpenTheirPagesAndLeaveThePanels) {
    struct Case {
        buttons button;
        std::string address;
    };
    const std::vector<Case> cases = {
        {buttons::PrivacyPolicy, std::string(sc::settings::kPrivacyPolicyUrl)},
        {buttons::RateUs, std::string(sc::settings::kStorePageUrl)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        startAtMainPanel();
        press(c.button);
        const auto urls = records("url");
        // Exactly one address per click; the fresh boot in each round keeps the previous case's
        // record out of this list.
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0]["address"], c.address);
        EXPECT_EQ(activePanels(), Strings{"MainPanel"});
        EXPECT_FALSE(backButtonShown());
    }
}

TEST_F(FlowTest, MoreGamesButtonOpensTheStorePageOfTheOtherGames) {
    startAtMainPanel();
    sc::GameObject* moreGames = world().findPath("Canvas/MainPanel/MoreGames");
    ASSERT_NE(moreGames, nullptr);
    // Clicked through its path, since press() finds buttons by their Allbuttons value. No frame
    // runs afterwards, so the address must be opened within the click itself.
    ASSERT_TRUE(moreGames->getComponent<sc::ui::Button>()->click());
    const auto urls = records("url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]["address"], moreGames->getComponent<OhterGamesAds>()->AppURL);
    // Without this, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(urls[0]["address"].get<std::string>().empty());
}

TEST_F(FlowTest, ModeButtonsOnlyStoreTheModeWhichSurvivesIntoTheCutScene) {
    startAtMainPanel();
    // The bare pointer is kept to compare identity after the scene change; it stays usable only
    // because the object outlives the menu scene.
    GlobalGame_Manager* state = GlobalGame_Manager::Instance.get();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->Mode, GlobalGame_Manager::AllMode::FreeMode);
    press({buttons::Start, buttons::Next});
    // Next may already have shown an interstitial, depending on the service's settings, so the
    // mode buttons are measured against this count and not against zero.
    const size_t interstitials = adCalls("ShowAdmob_Darvo_Interstitial").size();

    press(buttons::CareerMode);
    EXPECT_EQ(state->Mode, GlobalGame_Manager::AllMode::CareerMode);
    EXPECT_EQ(activePanels(), Strings{"ModeSelectionPanel"});
    press(buttons::FreeMode);
    EXPECT_EQ(state->Mode, GlobalGame_Manager::AllMode::FreeMode);
    EXPECT_EQ(activePanels(), Strings{"ModeSelectionPanel"});
    EXPECT_TRUE(backButtonShown());
    EXPECT_EQ(adCalls("ShowAdmob_Darvo_Interstitial").size(), interstitials) << "the mode buttons show no ad";

    // CareerMode is chosen again because FreeMode is the starting value: a state rebuilt during
    // the load would show FreeMode and be caught. The 7.5 s wait outlasts the 7.1 s final loading.
    press({buttons::CareerMode, buttons::Play});
    runUntil(now() + 7.5);
    ASSERT_EQ(world().activeSceneIndex(), 1);
    EXPECT_EQ(GlobalGame_Manager::Instance.get(), state) << "the state object survives the load";
    EXPECT_EQ(state->Mode, GlobalGame_Manager::AllMode::CareerMode);
}

// Follows the final loading along its timeline, counted from the press: banner at once,
// interstitial (if switched on) and banner removal at 7.0 s, next scene at 7.1 s.
TEST_F(FlowTest, PlayShowsTheFinalLoadingAndLoadsTheCutSceneSevenPointOneSecondsLater) {
    struct Case {
        bool LoadLevelAd;
        bool FirstDarvoatLEVEL;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "LoadLevelAd " << c.LoadLevelAd << ", FirstDarvoatLEVEL " << c.FirstDarvoatLEVEL);
        startAtMainPanel();
        ads().PlaybtnAd = false;  // only the level-loading interstitial is counted here
        ads().LoadLevelAd = c.LoadLevelAd;
        ads().FirstDarvoatLEVEL = c.FirstDarvoatLEVEL;
        press({buttons::Start, buttons::Right, buttons::Next});
        // The start-up loading has already shown and destroyed a banner, so the final loading is
        // measured as one more of each.
        const size_t bannersBefore = adCalls("Show_Loading_BannerAd").size();
        const size_t destroysBefore = adCalls("Destroy_Loading_BannerAd").size();

        press(buttons::Play);
        const double playedAt = now() - flowtest::kFrame;  // press() lets one frame pass after the click
        EXPECT_EQ(GlobalGame_Manager::CharacterNo, 1) << "the index at the press";
        EXPECT_EQ(activePanels(), Strings{"LoadingFinalPanel"});
        ASSERT_EQ(adCalls("Show_Loading_BannerAd").size(), bannersBefore + 1);
        // Far tighter than a frame: the banner must be asked for in the frame of the click, and
        // only the trace's rounding to milliseconds is forgiven.
        EXPECT_NEAR(adCalls("Show_Loading_BannerAd").back()["t"].get<double>(), playedAt, flowtest::kTraceTimeResolution);

        // The carousel moving after the press does not change the recorded character.
        std::string error;
        // Called by name on the component because the carousel's buttons are hidden behind the
        // final loading panel, and press() accepts only active ones. The index drops from 1 to 0
        // while CharacterNo has to stay 1.
        ASSERT_TRUE(game->registry().callOperation(menu(), "Left", sc::Value{}, &error)) << error;
        EXPECT_EQ(menu().Indexch, 0);
        EXPECT_EQ(GlobalGame_Manager::CharacterNo, 1);

        runUntil(playedAt + 7.0 - kTimeTolerance);
        EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").empty());
        EXPECT_EQ(adCalls("Destroy_Loading_BannerAd").size(), destroysBefore);
        runUntil(playedAt + 7.0 + kTimeTolerance);
        const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
        ASSERT_EQ(interstitials.size(), c.LoadLevelAd ? 1u : 0u);
        if (c.LoadLevelAd) {
            EXPECT_EQ(interstitials[0]["arg"], c.FirstDarvoatLEVEL);
        }
        ASSERT_EQ(adCalls("Destroy_Loading_BannerAd").size(), destroysBefore + 1) << "the banner goes either way";
        // Now about 7.018 s after the press, between the two marks, so the menu must still be the
        // active scene.
        EXPECT_EQ(world().activeSceneIndex(), 0);
        EXPECT_EQ(eventTime("MenuEndNew"), -1) << "logged only once the next scene is asked for";

        // The tolerance is doubled, to about 0.035 s, leaving room for both the 7.0 s stretch and
        // the 0.1 s after it to end a frame late.
        runUntil(playedAt + 7.1 + 2 * kTimeTolerance);
        ASSERT_EQ(world().activeSceneIndex(), 1);
        const auto loads = records("scene");
        EXPECT_NEAR(loads.back()["t"].get<double>(), playedAt + 7.1, 2 * kTimeTolerance);
        // Compared exactly, since two records made in the same frame carry the same time.
        EXPECT_EQ(eventTime("MenuEndNew"), loads.back()["t"].get<double>()) << "in the frame of the load";
        EXPECT_EQ(GlobalGame_Manager::CharacterNo, 1) << "the next scenes read it";
        EXPECT_FALSE(world().failure().has_value());
    }
}

// The reloaded scene brings its own copies of the state and the ad service. The first ones must
// win, shown by the same pointers, a single object of each type and the mode chosen before the
// reload.
TEST_F(FlowTest, MenuLoadedAgainKeepsTheFirstRunWideObjectsAndRunsItsLoadingScreenAgain) {
    startAtMainPanel();
    GlobalGame_Manager* state = GlobalGame_Manager::Instance.get();
    Ad_Plugins* service = Ad_Plugins::Instance.get();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(service, nullptr);
    press({buttons::Start, buttons::Next, buttons::CareerMode});

    world().loadScene(0);  // as Home from the pause panel does
    game->frame();         // the scene loads at the end of this frame
    game->frame();         // its components start; the state object's copy removes itself
    const double reloadedAt = now();
    EXPECT_EQ(GlobalGame_Manager::Instance.get(), state);
    EXPECT_EQ(Ad_Plugins::Instance.get(), service);
    EXPECT_EQ(world().findObjectsOfType<GlobalGame_Manager>().size(), 1u);
    EXPECT_EQ(world().findObjectsOfType<Ad_Plugins>().size(), 1u);
    EXPECT_EQ(state->Mode, GlobalGame_Manager::AllMode::CareerMode);

    EXPECT_EQ(activePanels(), Strings{"LoadingPanel"});
    EXPECT_FALSE(backButtonShown()) << "the new menu starts from its saved state";
    // The trace is not cleared by the reload, so it holds one start event for each visit.
    EXPECT_EQ(events(), (Strings{"MenuStartNew", "MenuStartNew"}));
    // Taken before the second loading reaches its 3 s mark, so the banner of the first visit is
    // left out of the comparison.
    const size_t bannersBefore = adCalls("Show_Loading_BannerAd").size();
    runUntil(reloadedAt + 7.0 + kTimeTolerance);
    EXPECT_EQ(activePanels(), Strings{"MainPanel"});
    const auto banners = adCalls("Show_Loading_BannerAd");
    ASSERT_EQ(banners.size(), bannersBefore + 1);
    EXPECT_NEAR(banners.back()["t"].get<double>(), reloadedAt + 3.0, kTimeTolerance);
    // Counted again at the end, in case a second copy turned up while the loading screen ran.
    EXPECT_EQ(world().findObjectsOfType<GlobalGame_Manager>().size(), 1u);
    EXPECT_EQ(world().findObjectsOfType<Ad_Plugins>().size(), 1u);
}

}  // namespace
