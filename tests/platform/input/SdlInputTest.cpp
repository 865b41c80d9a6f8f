// SDL events are plain structs: these tests build them by hand, with no window and no SDL_Init.

#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using sc::Vec2;

// Turns hand-made SDL events into input state and checks that state frame by frame. The builders
// zero an event and fill in the fields the tests need; frame() passes a batch to
// SdlInput::processEvent and then calls newFrame, after which the tests query Input for keys,
// pointer, touches, joystick and touchpad. State carries over between the frames of one test, so a
// press lasts until a later event lets it go. The Controls and NamedButtons tests skip the events
// and use the name tables and Input directly.
SDL_Event key(SDL_Keycode k, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}
// Tests pass SDL_TOUCH_MOUSEID as which to mark the mouse events SDL makes up from touches; the
// default 0 stands for a real mouse.
SDL_Event mouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
// Position and relative motion are given separately because different results come from them: the
// pointer follows x and y, the drag adds up dx and dy.
SDL_Event mouseMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.which = which;
    return e;
}
// Touch coordinates run from 0 to 1 across the window, not in pixels as for the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event padAxis(SDL_JoystickID pad, Uint8 axis, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = axis;
    // Scales -1..1 to SDL's signed 16-bit range and cuts the fraction: 0.6 becomes 19660. A value
    // of -1 gives -32767, one above the type's lowest, so both directions have equal reach.
    e.caxis.value = Sint16(value * 32767);
    return e;
}
SDL_Event padButton(SDL_JoystickID pad, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = button;
    return e;
}
SDL_Event windowEvent(Uint8 what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

void expectVec(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

class SdlInputTest : public ::testing::Test {
protected:
    // Feeds the events and runs one frame's input.
    void frame(std::initializer_list<SDL_Event> events = {}) {
        for (const SDL_Event& e : events) sdl.processEvent(e);
        sdl.newFrame();
    }
    sc::Input input;
    // Must stay below input: members are built in order of declaration, and this one is
    // constructed from input. The window size is what turns 0..1 touch positions into pixels.
    sc::SdlInput sdl{input, {1280, 720}};
};

TEST(Controls, KeyNames) {
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_SPACE, "space"},
        {SDLK_ESCAPE, "escape"},
        {SDLK_AC_BACK, "escape"},
        {SDLK_w, "w"},
        {SDLK_q, "q"},
        {SDLK_z, "z"},
        {SDLK_0, "0"},
        {SDLK_9, "9"},
        {SDLK_F1, "f1"},
        {SDLK_F12, "f12"},
        {SDLK_LSHIFT, "lshift"},
        {SDLK_UP, "up"},
        {SDLK_RIGHT, "right"},
        {SDLK_CAPSLOCK, ""},
    };
    for (auto [code, name] : cases) EXPECT_EQ(sc::input::keyName(code), name) << SDL_GetKeyName(code);
    EXPECT_EQ(sc::input::padButtonName(SDL_CONTROLLER_BUTTON_START), "pad_start");
    EXPECT_EQ(sc::input::padButtonName(SDL_CONTROLLER_BUTTON_A), "pad_a");
}

TEST(Controls, DocsShowTheTableInCode) {
    const std::filesystem::path doc = std::filesystem::path(STORMCITY_SOURCE_ASSETS).parent_path() / "docs" / "controls.md";
    std::ifstream in(doc);
    ASSERT_TRUE(in) << doc;
    std::stringstream text;
    text << in.rdbuf();
    // The document must hold the generated table as one unbroken run of text; what stands before
    // or after it is free. On a mismatch the message prints the expected table.
    EXPECT_NE(text.str().find(sc::input::controlsMarkdown()), std::string::npos)
        << doc << " differs from the table in code; it should hold:\n"
        << sc::input::controlsMarkdown();
}

TEST_F(SdlInputTest, KeysBecomeNamedKeys) {
    frame({key(SDLK_SPACE, true)});
    EXPECT_TRUE(input.key("space"));
    EXPECT_TRUE(input.keyPressed("space"));
    frame({key(SDLK_SPACE, true, true)});  // auto-repeat is not a new press
    EXPECT_TRUE(input.key("space"));
    EXPECT_FALSE(input.keyPressed("space"));
    frame({key(SDLK_SPACE, false)});
    EXPECT_FALSE(input.key("space"));
    EXPECT_TRUE(input.keyReleased("space"));
    frame({key(SDLK_AC_BACK, true)});
    EXPECT_TRUE(input.keyPressed("escape")) << "Android's back key";
}

TEST_F(SdlInputTest, DirectionKeysDriveTheJoystick) {
    // About 0.7071, so that a diagonal has length 1 like a single direction.
    const float d = std::sqrt(0.5f);
    struct Case {
        std::vector<SDL_Keycode> held;
        Vec2 joystick;
    };
    // Opposite keys cancel, so w, a and d together leave plain up, and two keys for one direction
    // count once.
    const Case cases[] = {
        {{SDLK_w}, {0, 1}},
        {{SDLK_s}, {0, -1}},
        {{SDLK_a}, {-1, 0}},
        {{SDLK_d}, {1, 0}},
        {{SDLK_UP, SDLK_RIGHT}, {d, d}},
        {{SDLK_w, SDLK_a}, {-d, d}},
        {{SDLK_w, SDLK_s}, {0, 0}},
        {{SDLK_w, SDLK_a, SDLK_d}, {0, 1}},
        {{SDLK_w, SDLK_UP}, {0, 1}},
        {{SDLK_SPACE}, {0, 0}},
    };
    for (const Case& c : cases) {
        // All keys go down before one frame runs, so they count as held together. Releasing them
        // and checking for zero afterwards keeps one case from leaking into the next.
        for (SDL_Keycode k : c.held) sdl.processEvent(key(k, true));
        frame();
        std::string what;
        for (SDL_Keycode k : c.held) what += sc::input::keyName(k) + " ";
        expectVec(input.joystick(), c.joystick, what);
        for (SDL_Keycode k : c.held) sdl.processEvent(key(k, false));
        frame();
        expectVec(input.joystick(), {0, 0}, "released: " + what);
    }
}

TEST_F(SdlInputTest, DevicesLeaveAScenarioJoystickAlone) {
    input.setJoystick({0.5f, 0});  // a scenario's joystick action holds until changed
    frame();
    frame({key(SDLK_SPACE, true)});
    expectVec(input.joystick(), {0.5f, 0}, "no direction key, no stick: untouched");
    frame({key(SDLK_d, true)});
    expectVec(input.joystick(), {1, 0}, "a direction key takes over");
    // The scenario's 0.5 does not come back: the direction key overwrote it.
    frame({key(SDLK_d, false)});
    expectVec(input.joystick(), {0, 0}, "and gives 0 when let go");
}

TEST_F(SdlInputTest, MouseDrivesThePointerButNotItsTouchCopies) {
    frame({mouseButton(SDL_BUTTON_LEFT, true, 100, 200)});
    EXPECT_TRUE(input.pointerPressed());
    EXPECT_TRUE(input.pointerHeld());
    expectVec(input.pointerPosition(), {100, 200}, "");
    frame({mouseMotion(150, 220, 50, 20)});
    expectVec(input.pointerPosition(), {150, 220}, "");
    frame({mouseButton(SDL_BUTTON_LEFT, false, 150, 220)});
    EXPECT_TRUE(input.pointerReleased());
    EXPECT_FALSE(input.pointerHeld());

    frame({mouseButton(SDL_BUTTON_LEFT, true, 5, 5, SDL_TOUCH_MOUSEID), mouseMotion(6, 6, 1, 1, SDL_TOUCH_MOUSEID)});
    EXPECT_FALSE(input.pointerHeld()) << "SDL's mouse copy of a touch is ignored";
    expectVec(input.pointerPosition(), {150, 220}, "");
}

TEST_F(SdlInputTest, FirstFingerIsThePointer) {
    frame({finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f)});
    EXPECT_TRUE(input.pointerPressed());
    expectVec(input.pointerPosition(), {640, 180}, "normalised touch × window size");
    // Finger 8 lands while finger 7 holds the pointer, so it becomes a separate touch. Its move in
    // the same batch already counts, giving 0.8 × 1280 = 1024 and 0.8 × 720 = 576.
    frame({finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
           mouseButton(SDL_BUTTON_LEFT, true, 1, 1)});
    expectVec(input.pointerPosition(), {640, 180}, "a second finger and the mouse do not move the pointer");
    ASSERT_EQ(input.touches().size(), 1u) << "the second finger is a touch of its own";
    EXPECT_EQ(input.touches()[0].id, 8);
    expectVec(input.touches()[0].position, {1024, 576}, "where it moved to");
    frame({finger(SDL_FINGERUP, 8, 0.8f, 0.8f)});
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_TRUE(input.touches().empty());
    // Move and lift come in one batch, so the release must keep the place moved to: 0.25 × 1280 =
    // 320 and 0.5 × 720 = 360.
    frame({finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f), finger(SDL_FINGERUP, 7, 0.25f, 0.5f)});
    EXPECT_TRUE(input.pointerReleased());
    expectVec(input.pointerPosition(), {320, 360}, "");

    // The resize comes first in the batch and so already applies to the touch after it.
    frame({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 2000, 1000), finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f)});
    expectVec(input.screenSize(), {2000, 1000}, "");
    expectVec(input.pointerPosition(), {1000, 500}, "after a resize");
}

TEST_F(SdlInputTest, AQuickTapIsDownForAFrameThenUp) {
    // Press and release arrive before a single newFrame. Were both applied at once, a game that
    // asks each frame whether the pointer is held would miss the tap, so the release and the key
    // after it are put off to the next frame, in their order.
    frame({mouseButton(SDL_BUTTON_LEFT, true, 10, 10), mouseButton(SDL_BUTTON_LEFT, false, 10, 10),
           key(SDLK_q, true)});
    EXPECT_TRUE(input.pointerPressed());
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_FALSE(input.pointerReleased());
    EXPECT_FALSE(input.key("q")) << "what came after the release waits with it";
    frame();
    EXPECT_TRUE(input.pointerReleased());
    EXPECT_TRUE(input.keyPressed("q"));
}

TEST_F(SdlInputTest, RightButtonDragIsTheCameraTouchPad) {
    // The relative motions add up to 5 + 2 = 7 and -3 - 1 = -4; SDL counts y downwards, so the
    // drag's y is turned to +4.
    frame({mouseButton(SDL_BUTTON_RIGHT, true, 0, 0), mouseMotion(5, -3, 5, -3), mouseMotion(7, -4, 2, -1)});
    expectVec(input.mouseDrag(), {7, 4}, "pixels this frame, +y up");
    expectVec(input.touchpad(), {0, 0}, "the pad scales the drag itself");
    EXPECT_FALSE(input.pointerHeld()) << "the right button is no pointer press";
    EXPECT_TRUE(input.key("mouse_right")) << "but a key, the aim button's";
    EXPECT_TRUE(input.button("Aim"));
    frame();
    expectVec(input.mouseDrag(), {0, 0}, "held still");
    frame({mouseButton(SDL_BUTTON_RIGHT, false, 0, 0)});
    EXPECT_TRUE(input.keyReleased("mouse_right"));
    input.setTouchpad({2, 2});  // a scenario's value after that holds
    frame({mouseMotion(9, 9, 2, 13)});
    expectVec(input.touchpad(), {2, 2}, "");
    expectVec(input.mouseDrag(), {0, 0}, "motion without the right button");
}

TEST_F(SdlInputTest, GamepadSticksButtonsAndTriggers) {
    frame({padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 0.1f)});
    expectVec(input.joystick(), {0, 0}, "inside the dead zone");
    // The result fits a dead zone of 0.2 with the rest stretched to 0..1: (0.6 - 0.2) / (1 - 0.2)
    // = 0.5.
    frame({padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 0.6f)});
    expectVec(input.joystick(), {0.5f, 0}, "rescaled past the dead zone");
    // SDL's stick y grows downwards, so -1 is fully up. The stick stays there, which lets the s
    // key below be seen to win over it.
    frame({padAxis(3, SDL_CONTROLLER_AXIS_LEFTX, 0), padAxis(3, SDL_CONTROLLER_AXIS_LEFTY, -1)});
    expectVec(input.joystick(), {0, 1}, "stick up is +y");
    frame({key(SDLK_s, true)});
    expectVec(input.joystick(), {0, -1}, "held keys come before sticks");
    frame({key(SDLK_s, false)});

    frame({padAxis(3, SDL_CONTROLLER_AXIS_RIGHTX, 1)});
    expectVec(input.touchpad(), {sc::input::kStickTouchpadUnits, 0}, "right stick turns the camera");

    // The trigger is an axis but is read as a key: 0.7 counts as pressed, and 0.2 further on as
    // let go.
    frame({padButton(3, SDL_CONTROLLER_BUTTON_A, true), padAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.7f)});
    EXPECT_TRUE(input.keyPressed("pad_a"));
    EXPECT_TRUE(input.keyPressed("pad_rt"));
    frame({padAxis(3, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.2f)});
    EXPECT_TRUE(input.keyReleased("pad_rt"));
    frame({padButton(3, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), padAxis(3, SDL_CONTROLLER_AXIS_LEFTY, 0)});
    expectVec(input.joystick(), {-1, 0}, "the D-pad steers like the arrows");

    // Button A, the D-pad and the right stick are still engaged when pad 3 goes, and no release
    // events follow, so the removal itself has to clear them.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 3;
    frame({removed});
    EXPECT_TRUE(input.keyReleased("pad_a")) << "a pad pulled out lets go of its buttons";
    EXPECT_FALSE(input.key("pad_left"));
    expectVec(input.joystick(), {0, 0}, "");
    expectVec(input.touchpad(), {0, 0}, "");
    EXPECT_EQ(sdl.gamepadCount(), 0u);
}

TEST_F(SdlInputTest, LosingFocusLetsGoOfEverything) {
    // The mouse takes the pointer first, so the finger after it shows up in touches() instead.
    frame({key(SDLK_w, true), mouseButton(SDL_BUTTON_LEFT, true, 3, 3), finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f)});
    ASSERT_EQ(input.touches().size(), 1u);
    // With the focus gone the matching release events may go elsewhere, so held input is let go
    // here as if released.
    frame({windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
    EXPECT_TRUE(input.keyReleased("w"));
    EXPECT_TRUE(input.pointerReleased());
    EXPECT_TRUE(input.touches().empty()) << "fingers are lifted too";
    expectVec(input.joystick(), {0, 0}, "");
    frame({key(SDLK_w, false)});  // the late key-up finds nothing held
    EXPECT_FALSE(input.keyReleased("w"));
}

// A named button is held while any of its keys is; it goes down with the first and up with the last.
TEST(NamedButtons, FollowTheirKeys) {
    sc::Input in;
    struct Step {
        const char* key;
        bool down;
        bool held, pressed, released;
    };
    const Step steps[] = {
        {"lshift", true, true, true, false},        // the first key presses it
        {"pad_lstick", true, true, false, false},   // a second key of it: still held, no new press
        {"lshift", false, true, false, false},      // one of two let go: still held
        {"pad_lstick", false, false, false, true},  // the last let go: released
        {"w", true, false, false, false},           // not one of its keys
    };
    for (const Step& s : steps) {
        // Runs before the key change, unlike in frame() above, so pressed and released describe
        // this step alone.
        in.newFrame();
        s.down ? in.keyDown(s.key) : in.keyUp(s.key);
        const std::string what = std::string(s.key) + (s.down ? " down" : " up");
        EXPECT_EQ(in.button("Sprint"), s.held) << what;
        EXPECT_EQ(in.buttonPressed("Sprint"), s.pressed) << what;
        EXPECT_EQ(in.buttonReleased("Sprint"), s.released) << what;
    }
    in.keyDown("space");
    EXPECT_TRUE(in.buttonPressed("Jump"));
    EXPECT_FALSE(in.button("No such button"));
    for (const char* name : {"Sprint", "Jump", "Fly", "Aim"}) EXPECT_NE(sc::input::namedButton(name), nullptr) << name;
}

TEST_F(SdlInputTest, WheelNotchesLastOneFrame) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    frame({wheel});
    EXPECT_FLOAT_EQ(input.scroll(), 2);
    // Scroll is an amount per frame, not a held state, so an empty batch brings it back to 0.
    frame();
    EXPECT_FLOAT_EQ(input.scroll(), 0);
}

}  // namespace
