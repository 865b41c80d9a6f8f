// The gamepad and keyboard focus over hand-made canvases: which buttons it may reach, the
// spatial step, the press-and-release path of A and B, the stick with its repeat on the
// deterministic clock, and pads plugged in while the game runs.

#include "platform/ui/UiTestFixture.h"

#include "platform/input/SdlInput.h"
#include "platform/ui/UiFocus.h"

#include <SDL.h>

#include <cstdlib>

namespace {

using sc::Vec2;
using sc::ui::FocusCandidate;
using sc::ui::FocusDirection;
using Log = std::vector<std::string>;

sc::ui::ScreenRect at(float x, float y, float w = 100, float h = 50) { return {{x, y}, {x + w, y + h}}; }

TEST(UiFocusStep, GoesToTheNearestInLineFirstThenTheLeastOffToTheSide) {
    // A row of two with a wide button under them, and one far off to the upper right.
    //   [A]      [B]
    //   [   Wide    ]        (C far right, higher than A)
    const std::vector<FocusCandidate> c = {
        {nullptr, at(100, 100)},       // 0 A
        {nullptr, at(400, 100)},       // 1 B
        {nullptr, at(100, 200, 350)},  // 2 Wide
        {nullptr, at(900, 20)},        // 3 C
    };
    struct Case {
        int from;
        FocusDirection d;
        int expected;
    };
    const Case cases[] = {
        {0, FocusDirection::Right, 1},  // in line wins
        {1, FocusDirection::Right, 3},  // nothing in line: the one that way
        {0, FocusDirection::Down, 2},
        {1, FocusDirection::Down, 2},
        {2, FocusDirection::Up, 0},  // both in line at the same distance: the nearer centre across
        {0, FocusDirection::Up, 3},
        {0, FocusDirection::Left, -1},  // nothing that way
        {3, FocusDirection::Left, 1},   // B is less off to the side than A
        {2, FocusDirection::Down, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(sc::ui::nearestInDirection(c, c[size_t(k.from)].rect, k.d), k.expected)
            << "from " << k.from << " direction " << int(k.d);
}

class UiFocusTest : public sc::test::UiFixture {
protected:
    std::vector<std::string> candidates() {
        std::vector<std::string> out;
        for (const FocusCandidate& c : sc::ui::focusCandidates(sc::ui::collectElements(world(), input().screenSize())))
            out.push_back(c.button->gameObject().name());
        return out;
    }
    void tap(const std::string& key) {
        input().keyDown(key);
        frame();
        input().keyUp(key);
        frame();
    }
    std::string focused() {
        sc::ui::Button* b = uiInput().focus().focused();
        return uiInput().focus().shown() && b ? b->gameObject().name() : "";
    }
};

TEST_F(UiFocusTest, OnlyButtonsAFingerCouldPressOnTheTopCanvasAreCandidates) {
    sc::GameObject& low = canvas("Low", 0);
    button(low, "Under", {0, 200}, {200, 80});
    sc::GameObject& c = canvas("High", 1);
    button(c, "Play", {0, 0}, {200, 80});
    button(c, "Off", {300, 0}, {200, 80}).interactable = false;
    button(c, "Hidden", {-300, 0}, {200, 80}).gameObject().setActive(false);
    button(c, "Covered", {0, -200}, {200, 80});
    box(c, "Cover", {0, -200}, {400, 200}).addComponent<sc::ui::Image>();  // a panel drawn over it
    EXPECT_EQ(candidates(), (std::vector<std::string>{"Play"}));

    c.getComponent<sc::ui::Canvas>()->gamepadNavigation = false;  // the hero's controls
    EXPECT_EQ(candidates(), (std::vector<std::string>{"Under"})) << "the canvas below is then the top one";
    low.getComponent<sc::ui::Canvas>()->gamepadNavigation = false;
    EXPECT_TRUE(candidates().empty());
}

TEST_F(UiFocusTest, APressesOnTheWayDownAndClicksOnTheWayUpOnlyWhereTheFocusStill) {
    sc::GameObject& c = canvas();
    button(c, "Left", {-200, 0}, {150, 80});
    button(c, "Right", {200, 0}, {150, 80});
    tap("pad_a");  // shows the focus: no click
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(focused(), "Left");

    input().keyDown("pad_a");
    frame();
    EXPECT_EQ(log, (Log{"Left.down"}));
    input().keyUp("pad_a");
    frame();
    EXPECT_EQ(log, (Log{"Left.down", "Left.up", "Left.click"}));

    // Moving the focus away while A is held lets go without a click, as a finger sliding off.
    log.clear();
    input().keyDown("pad_a");
    frame();
    tap("pad_right");
    input().keyUp("pad_a");
    frame();
    EXPECT_EQ(log, (Log{"Left.down", "Left.up"}));
    EXPECT_EQ(focused(), "Right");

    // A button hidden while held is let go of, never clicked.
    log.clear();
    input().keyDown("return");
    frame();
    world().findPath("Canvas/Right")->setActive(false);
    frame();
    input().keyUp("return");
    frame();
    EXPECT_EQ(log, (Log{"Right.down"}));
    EXPECT_EQ(focused(), "Left") << "the focus moved to what is left";
}

TEST_F(UiFocusTest, BClicksTheTopCancelButtonWhereverTheFocusIs) {
    sc::GameObject& c = canvas();
    button(c, "Play", {0, 0}, {150, 80});
    EXPECT_FALSE(uiInput().focus().shown());
    tap("pad_b");
    EXPECT_TRUE(log.empty()) << "no cancel button: nothing";
    EXPECT_TRUE(uiInput().focus().shown());

    button(c, "Close", {500, 300}, {80, 80}).cancel = true;
    sc::ui::Button& back = button(c, "Back", {-500, 300}, {80, 80});
    back.cancel = true;
    back.focusable = false;  // never focused, still B's
    tap("escape");
    EXPECT_EQ(log, (Log{"Back.down", "Back.up", "Back.click"})) << "the one drawn last is on top";
    EXPECT_EQ(focused(), "Play");
    for (const char* key : {"pad_up", "pad_left", "pad_right", "pad_down"}) {
        tap(key);
        EXPECT_NE(focused(), "Back") << key;
    }
}

TEST_F(UiFocusTest, TheStickStepsOnceAPushAndRepeatsWhileHeld) {
    sc::GameObject& c = canvas();
    for (int i = 0; i < 8; ++i) button(c, "B" + std::to_string(i), {0, 300.0f - 80 * i}, {150, 60});
    tap("pad_down");  // shown on B0
    ASSERT_EQ(focused(), "B0");

    // Frames of 1/60 s: a push steps at once, again after 0.4 s, then every 0.15 s.
    input().setJoystick({0.1f, -0.9f});
    frame();
    EXPECT_EQ(focused(), "B1");
    const double pushed = world().clock().unscaledTime;
    std::vector<double> steps;
    std::string last = focused();
    while (world().clock().unscaledTime < pushed + 0.75) {
        frame();
        if (focused() != last) {
            steps.push_back(world().clock().unscaledTime - pushed);
            last = focused();
        }
    }
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[0], 0.4, 1.0 / 60 + 1e-9);
    EXPECT_NEAR(steps[1], 0.55, 1.0 / 60 + 1e-9);
    EXPECT_NEAR(steps[2], 0.70, 1.0 / 60 + 1e-9);
    EXPECT_EQ(focused(), "B4");

    // Easing off to 0.4 keeps it pushed (no new step); letting go and pushing again steps at once.
    input().setJoystick({0, -0.4f});
    frame();
    EXPECT_EQ(focused(), "B4");
    input().setJoystick({0, 0});
    frame();
    input().setJoystick({0, -0.6f});
    frame();
    EXPECT_EQ(focused(), "B5");
    input().setJoystick({0, 0.7f});  // straight over to up
    frame();
    EXPECT_EQ(focused(), "B4");

    // A finger on the on-screen joystick is not the stick.
    input().setJoystick({0, 0});
    frame();
    input().setOnScreenJoystick(Vec2(0, -1));
    input().setJoystick({0, -1});
    frame();
    EXPECT_EQ(focused(), "B4");
}

TEST_F(UiFocusTest, FocusChangesAreTracedAndHighlightTheirButton) {
    sc::GameObject& c = canvas();
    sc::ui::Button& a = button(c, "A", {-200, 0}, {150, 80});
    sc::ui::Button& b = button(c, "B", {200, 0}, {150, 80});
    tap("left");
    tap("right");
    EXPECT_FALSE(a.focused());
    EXPECT_TRUE(b.focused());
    move({10, 10});
    EXPECT_FALSE(b.focused());
    std::vector<sc::Json> shown;
    for (const sc::Json& r : game().memoryTrace()->ofKind("focus")) shown.push_back(r["object"]);
    EXPECT_EQ(shown, (std::vector<sc::Json>{"Canvas/A", "Canvas/B", nullptr}));
}

// A gamepad plugged in while the game runs is opened at once and drives the focus. SDL's virtual
// joystick stands in for the pad; no window and no sound card are needed.
TEST_F(UiFocusTest, APadPluggedInWhilePlayingWorksTheMenuAtOnce) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controllers: " << SDL_GetError();
    sc::GameObject& c = canvas();
    button(c, "Left", {-200, 0}, {150, 80});
    button(c, "Right", {200, 0}, {150, 80});
    sc::SdlInput sdl(input(), {1280, 720}, &game().log());
    auto pump = [&] {
        SDL_GameControllerUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl.processEvent(e);
        sdl.newFrame();
        game().frame();
    };

    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    EXPECT_EQ(sdl.gamepadCount(), 1u) << "taken up on SDL_CONTROLLERDEVICEADDED";
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();

    auto press = [&](SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
        pump();
        SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
        pump();
    };
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // shows
    press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // moves
    EXPECT_EQ(focused(), "Right");
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(log, (Log{"Right.down", "Right.up", "Right.click"}));

    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_EQ(sdl.gamepadCount(), 0u);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
