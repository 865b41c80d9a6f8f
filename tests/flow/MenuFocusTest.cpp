// The real menu worked with a gamepad (and the keyboard's arrows, Return and Escape): the focus
// shows at the first press, moves to the nearest button in the pressed direction, A clicks like
// the mouse, B backs out of a panel, and the focus finds its way across panel changes.

#include "flow/MenuPadFixture.h"

#include <gtest/gtest.h>

namespace {

using flowtest::MenuPadTest;

constexpr const char* kStart = "Canvas/MainPanel/Start";
constexpr const char* kSettings = "Canvas/MainPanel/Settings";
constexpr const char* kFirstSetting = "Canvas/SettingsPanel/Window/RowSensitivity/Down";

TEST_F(MenuPadTest, FocusShowsOnFirstUseThenMovesToTheNearestButtonThatWay) {
    startWithPad();
    EXPECT_EQ(focusedPath(), "");
    EXPECT_TRUE(highlighted().empty());

    tap("pad_down");  // only shows the focus, on the first button
    EXPECT_EQ(focusedPath(), kStart);
    EXPECT_EQ(highlighted(), (std::vector<std::string>{kStart}));

    struct Move {
        const char* key;
        const char* to;
    };
    // The main panel: PLAY in the middle, SETTINGS top right, DAILY REWARDS at the left, and a
    // row of three along the bottom.
    const Move moves[] = {
        {"pad_down", "Canvas/MainPanel/RateUs"},
        {"pad_left", "Canvas/MainPanel/PrivacyPolicy"},
        {"pad_left", "Canvas/MainPanel/PrivacyPolicy"},  // nothing further that way
        {"pad_up", "Canvas/MainPanel/DailyRewards"},
        {"right", kStart},  // the keyboard's arrows move it too
        {"up", kSettings},
        {"pad_down", "Canvas/MainPanel/MoreGames"},
        {"pad_left", "Canvas/MainPanel/RateUs"},
    };
    for (const Move& m : moves) {
        tap(m.key);
        EXPECT_EQ(focusedPath(), m.to) << m.key;
        EXPECT_EQ(highlighted(), (std::vector<std::string>{m.to})) << m.key;
    }
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"})) << "moving clicks nothing";
    EXPECT_EQ(clickSounds(), 0u);
}

TEST_F(MenuPadTest, AClicksTheFocusedButtonLikeTheMouseAndBBacksOut) {
    startWithPad();
    taps({"pad_up", "pad_up"});
    ASSERT_EQ(focusedPath(), kSettings);

    // Down on A presses; letting go releases and clicks, with the click sound.
    game->input().keyDown("pad_a");
    game->frame();
    EXPECT_TRUE(buttonAt(kSettings).pressed());
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"}));
    game->input().keyUp("pad_a");
    game->frame();
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"SettingsPanel"}));
    EXPECT_TRUE(backButtonShown());
    EXPECT_EQ(clickSounds(), 1u);
    EXPECT_EQ(focusedPath(), kFirstSetting) << "the focus moves onto the new panel";

    // A on a setting changes it; B is the back button.
    taps({"pad_right", "pad_a"});
    EXPECT_EQ(game->settings().cameraSensitivity(), 1.25f);
    tap("pad_b");
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"}));
    EXPECT_FALSE(backButtonShown()) << "Back, not CloseAllPanels: the back button goes too";
    EXPECT_EQ(clickSounds(), 3u);
    EXPECT_EQ(focusedPath(), kSettings) << "the focus comes back to the button that opened the panel";

    // The keyboard does the same with Return and Escape.
    taps({"return", "escape"});
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"}));
    EXPECT_EQ(clickSounds(), 5u);
}

TEST_F(MenuPadTest, BOnTheMainPanelDoesNothing) {
    startWithPad();
    taps({"pad_b", "escape", "pad_b"});
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"}));
    EXPECT_FALSE(backButtonShown());
    EXPECT_EQ(clickSounds(), 0u);
    EXPECT_EQ(focusedPath(), kStart) << "but it shows the focus";
}

TEST_F(MenuPadTest, OnlyVisibleInteractableButtonsAreReached) {
    startWithPad();
    press(buttons::Settings);
    // The settings column, walked down from the top: the hidden main panel's buttons behind the
    // panel are never candidates, and a button that cannot be used is stepped over.
    buttonAt("Canvas/SettingsPanel/Window/RowMusic/Down").interactable = false;
    tap("pad_down");
    ASSERT_EQ(focusedPath(), kFirstSetting);
    std::vector<std::string> visited;
    for (int i = 0; i < 6; ++i) {
        tap("pad_down");
        visited.push_back(focusedPath());
    }
    const std::string w = "Canvas/SettingsPanel/Window/";
    EXPECT_EQ(visited, (std::vector<std::string>{w + "RowInvertLook/Toggle", w + "RowMusic/Up", w + "RowVoice/Up",
                                                 w + "RowGraphics/Up", w + "RowFrameCap/Toggle",
                                                 w + "Vehicles"}));
    // Up from the top row's + is the window's close button; left of the panel is BACK.
    taps({"pad_up", "pad_up", "pad_up", "pad_up", "pad_up", "pad_up"});
    EXPECT_EQ(focusedPath(), w + "Close");
    taps({"pad_left", "pad_left"});
    EXPECT_EQ(focusedPath(), "Canvas/Backbtn");
}

TEST_F(MenuPadTest, FocusSurvivesPanelChangesAndTheLoadingScreen) {
    bootWithPad();
    game->frame();
    tap("pad_a");  // during the loading screen: shown, on nothing yet
    EXPECT_TRUE(focus().shown());
    EXPECT_EQ(focus().focused(), nullptr);
    runUntil(7.0 + flowtest::kTimeTolerance);
    EXPECT_EQ(focusedPath(), kStart) << "the main panel brings its first button";

    // Into the carousel and on to mode selection, then back twice, all with the pad.
    tap("pad_a");
    ASSERT_EQ(activePanels(), (std::vector<std::string>{"CharacterSelectionPanel"}));
    EXPECT_EQ(focusedPath(), "Canvas/CharacterSelectionPanel/Left");
    taps({"pad_right", "pad_down"});  // the arrow at the right, then NEXT under it
    ASSERT_EQ(focusedPath(), "Canvas/CharacterSelectionPanel/Next");
    tap("pad_a");
    ASSERT_EQ(activePanels(), (std::vector<std::string>{"ModeSelectionPanel"}));
    tap("pad_b");
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"CharacterSelectionPanel"}));
    EXPECT_EQ(focusedPath(), "Canvas/CharacterSelectionPanel/Next");
    tap("pad_b");
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"}));
    EXPECT_EQ(focusedPath(), kStart);
}

TEST_F(MenuPadTest, MouseUseHidesTheFocusAndThePadBringsItBackWhereItWas) {
    startWithPad();
    taps({"pad_down", "pad_down"});
    ASSERT_EQ(focusedPath(), "Canvas/MainPanel/RateUs");
    game->input().pointerEvent({100, 200}, sc::PointerState::Move);
    game->frame();
    EXPECT_EQ(focusedPath(), "");
    EXPECT_TRUE(highlighted().empty());
    tap("pad_up");  // shows it again without moving
    EXPECT_EQ(focusedPath(), "Canvas/MainPanel/RateUs");

    // A press swallowed by the mouse does not click: the pointer goes down on nothing.
    game->input().pointerEvent({100, 200}, sc::PointerState::Down);
    game->frame();
    game->input().pointerEvent({100, 200}, sc::PointerState::Up);
    game->frame();
    EXPECT_EQ(focusedPath(), "");
    tap("pad_a");  // the first pad use after the mouse only shows
    EXPECT_EQ(activePanels(), (std::vector<std::string>{"MainPanel"}));
    EXPECT_EQ(focusedPath(), "Canvas/MainPanel/RateUs");
}

}  // namespace
