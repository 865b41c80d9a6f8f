#include "platform/ui/UiTestFixture.h"

#include "platform/ui/OnScreenControls.h"

namespace {

using sc::Vec2;
using sc::ui::ButtonShortcut;
using sc::ui::FloatingJoystick;
using sc::ui::TouchPad;
using sc::ui::TouchRouter;
using Log = std::vector<std::string>;

void expectVec(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
}

// A pad's value for a drag of `pixels` in one of the fixtures' 1/60-s frames on their 1280-pixel
// wide screen: 45 pad units per screen width.
Vec2 padUnits(Vec2 pixels) { return pixels * (45.0f / 1280.0f); }

TEST(JoystickValue, FromCentreToEdge) {
    struct Case {
        Vec2 pointer;
        float deadZone;
        Vec2 value;
        const char* what;
    };
    const Vec2 c{100, 100};
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {{100, 100}, 0, {0, 0}, "at the centre"},
        {{140, 100}, 0, {0.5f, 0}, "half way right"},
        {{100, 20}, 0, {0, 1}, "up the screen is +y"},
        {{100, 300}, 0, {0, -1}, "past the edge: clamped"},
        {{400, -200}, 0, {s, s}, "a far diagonal keeps its direction at length 1"},
        {{108, 100}, 0.2f, {0, 0}, "inside the dead zone"},
        {{120, 100}, 0.2f, {0.25f, 0}, "past the dead zone: not rescaled"},
    };
    for (const Case& k : cases) expectVec(sc::ui::joystickValue(c, k.pointer, 80, k.deadZone), k.value, k.what);
}

// The camera turns by the pad value x 60 x frame time each frame: whatever the frame step, the sum
// follows the distance the finger travelled; a paused frame gives nothing.
TEST(TouchPadValue, TheTurnFollowsTheTravelAtAnyFrameStep) {
    const Vec2 travel{400, -120};  // pixels over the whole drag
    for (const float dt : {1 / 60.0f, 1 / 30.0f, 1 / 20.0f, 0.0123f}) {
        const int frames = 9;
        Vec2 turned{0, 0};
        for (int i = 0; i < frames; ++i)
            turned += sc::ui::touchPadValue(travel / float(frames), 1600, dt, 45) * (60 * dt);
        expectVec(turned, travel * (45.0f / 1600), "dt " + std::to_string(dt));
    }
    expectVec(sc::ui::touchPadValue({50, 50}, 1600, 0, 45), {0, 0}, "paused");
}

// A joystick area on the left half, a touch pad on the right half, a button over the pad.
class OnScreenControls : public sc::test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        sc::GameObject& c = canvas();
        joystick = &rect(c, "Joystick", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}).addComponent<FloatingJoystick>();
        pad = &rect(c, "TouchPad", {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}).addComponent<TouchPad>();
        button(c, "Jump", {500, -250}, {100, 100});  // 1090..1190 × 560..660, over the pad
    }
    FloatingJoystick* joystick = nullptr;
    TouchPad* pad = nullptr;
};

TEST_F(OnScreenControls, JoystickAppearsUnderTheFingerAndFollowsIt) {
    down({300, 500});
    EXPECT_TRUE(joystick->touched());
    expectVec(joystick->touchCentre(), {300, 500}, "centred where the finger went down");
    expectVec(joystick->direction(), {0, 0}, "no deflection yet");

    move({340, 500});  // radius 80 at scale 1
    EXPECT_FLOAT_EQ(joystick->horizontal(), 0.5f);
    EXPECT_FLOAT_EQ(joystick->vertical(), 0);
    expectVec(input().joystick(), {0.5f, 0}, "written into Input while held");

    move({300, 100});  // 400 px up: full deflection, the knob stays on the rim
    expectVec(joystick->direction(), {0, 1}, "edge clamp");
    expectVec(joystick->knobPosition(), {300, 420}, "knob on the rim");

    up({300, 100});
    EXPECT_FALSE(joystick->touched());
    expectVec(joystick->direction(), {0, 0}, "back to 0 on release");
    EXPECT_FALSE(input().onScreenJoystickHeld());
}

TEST_F(OnScreenControls, JoystickRadiusScalesWithTheWindow) {
    input().setScreenSize({2560, 1440});  // scale 2: 160 px for full deflection
    down({300, 800});
    move({220, 800});
    EXPECT_FLOAT_EQ(joystick->horizontal(), -0.5f);
}

TEST_F(OnScreenControls, OnScreenJoystickWinsOverKeysWhileTouched) {
    input().setJoystick({1, 0});  // keys say right
    frame();
    expectVec(joystick->direction(), {1, 0}, "untouched, it reports the keys");
    down({300, 500});
    expectVec(joystick->direction(), {0, 0}, "the finger wins");
    expectVec(input().joystick(), {0, 0}, "in Input too");
    move({300, 540});
    expectVec(input().joystick(), {0, -0.5f}, "the finger still wins");
    up({300, 540});
    expectVec(input().joystick(), {1, 0}, "let go: the keys again");

    joystick->deviceInput = false;
    expectVec(joystick->direction(), {0, 0}, "a joystick that ignores devices");
    joystick->deviceInput = true;
    joystick->gameObject().setActive(false);
    expectVec(joystick->direction(), {0, 0}, "a hidden joystick: the keys do not steer through it");
}

TEST_F(OnScreenControls, HidingAHeldJoystickLetsGo) {
    down({300, 500});
    move({340, 500});
    joystick->gameObject().setActive(false);
    EXPECT_FALSE(input().onScreenJoystickHeld());
    expectVec(input().joystick(), {0, 0}, "");
    up({340, 500});
    joystick->gameObject().setActive(true);
    down({100, 100});
    EXPECT_TRUE(joystick->touched()) << "usable again";
}

TEST_F(OnScreenControls, TouchPadReportsTheDragOfEachFrame) {
    down({900, 300});
    EXPECT_TRUE(pad->dragging());
    expectVec(pad->touchPadInput, {0, 0}, "no drag in the frame it goes down");
    move({910, 290});
    expectVec(pad->touchPadInput, padUnits({10, 10}), "right and up");
    expectVec(input().touchpad(), padUnits({10, 10}), "written into Input while dragged");
    frame();
    expectVec(pad->touchPadInput, {0, 0}, "held still: no drag");
    move({880, 300});
    expectVec(pad->touchPadInput, padUnits({-30, -10}), "");
    up({880, 300});
    EXPECT_FALSE(pad->dragging());
    expectVec(pad->touchPadInput, {0, 0}, "0 when not dragging");
    EXPECT_FALSE(input().onScreenTouchpadHeld());
}

TEST_F(OnScreenControls, UndraggedPadsCarryTheDevicesDrag) {
    TouchPad& second =
        rect(*world().findPath("Canvas"), "MovementPad", {0, 0}, {0.1f, 0.1f}, {0, 0}, {0, 0}, {0, 0}).addComponent<TouchPad>();
    second.deviceInput = false;
    input().setTouchpad({3, -1});  // the right stick or a scenario, in pad units
    frame();
    expectVec(pad->touchPadInput, {3, -1}, "the camera pad takes the devices' drag");
    expectVec(second.touchPadInput, {0, 0}, "a pad that ignores devices");
    input().setMouseDrag({64, 32});  // the right mouse button's drag, pixels this frame
    frame();
    expectVec(pad->touchPadInput, Vec2(3, -1) + padUnits({64, 32}), "scaled as a finger's drag, on top");
    expectVec(second.touchPadInput, {0, 0}, "");
    down({900, 300});
    expectVec(pad->touchPadInput, {0, 0}, "a finger on the pad wins");
    expectVec(input().touchpad(), {0, 0}, "in Input too");
    up({900, 300});
    expectVec(pad->touchPadInput, {3, -1}, "");
    pad->gameObject().setActive(false);
    frame();
    expectVec(pad->touchPadInput, {0, 0}, "hidden, it carries nothing");
}

TEST_F(OnScreenControls, AButtonOverThePadTakesThePress) {
    down({1140, 610});
    EXPECT_FALSE(pad->dragging());
    up({1140, 610});
    EXPECT_EQ(log, (std::vector<std::string>{"Jump.down", "Jump.up", "Jump.click"}));
}

// ---- Fingers beyond the pointer ------------------------------------------------------------------

class MultiTouch : public OnScreenControls {
protected:
    void SetUp() override {
        OnScreenControls::SetUp();
        router = &world().findPath("Canvas")->addComponent<TouchRouter>();
    }
    void fingerDown(int64_t id, Vec2 p) {
        input().fingerDown(id, p);
        frame();
    }
    void fingerMove(int64_t id, Vec2 p) {
        input().fingerMove(id, p);
        frame();
    }
    void fingerUp(int64_t id, Vec2 p) {
        input().fingerUp(id, p);
        frame();
    }
    TouchRouter* router = nullptr;
};

TEST_F(MultiTouch, TheJoystickAndTheCameraPadAreHeldTogether) {
    down({300, 500});  // the pointer (first finger) on the joystick
    move({340, 500});
    fingerDown(2, {900, 300});  // a second finger on the camera pad
    EXPECT_EQ(router->heldBy(2), pad);
    EXPECT_TRUE(pad->dragging());
    input().fingerMove(2, {905, 296});
    input().fingerMove(2, {910, 290});  // two moves in one frame add up
    frame();
    expectVec(pad->touchPadInput, padUnits({10, 10}), "the finger's drag of this frame");
    expectVec(input().touchpad(), padUnits({10, 10}), "written into Input");
    EXPECT_FLOAT_EQ(joystick->horizontal(), 0.5f) << "the joystick still follows the pointer";
    frame();
    expectVec(pad->touchPadInput, {0, 0}, "held still: no drag");

    move({300, 460});  // the pointer moves on while the finger stays
    expectVec(joystick->direction(), {0, 0.5f}, "");
    fingerUp(2, {910, 290});
    EXPECT_FALSE(pad->dragging());
    EXPECT_TRUE(joystick->touched()) << "lifting the finger leaves the pointer's control alone";
}

TEST_F(MultiTouch, AControlHeldByOneFingerIgnoresTheOthers) {
    fingerDown(2, {200, 400});  // a finger beyond the pointer takes the joystick
    EXPECT_EQ(router->heldBy(2), joystick);
    fingerDown(3, {100, 100});  // another finger on its area: swallowed
    EXPECT_EQ(router->heldBy(3), nullptr);
    expectVec(joystick->touchCentre(), {200, 400}, "still centred under the first finger");
    fingerMove(3, {180, 400});
    expectVec(joystick->direction(), {0, 0}, "the other finger moves nothing");
    fingerMove(2, {240, 400});
    EXPECT_FLOAT_EQ(joystick->horizontal(), 0.5f);
    fingerUp(3, {180, 400});
    EXPECT_TRUE(joystick->touched()) << "nor does its lifting";
    fingerUp(2, {240, 400});
    EXPECT_FALSE(joystick->touched());
}

TEST_F(MultiTouch, AFingerPressesAndClicksButtons) {
    down({300, 500});  // the joystick is held throughout
    fingerDown(4, {1140, 610});
    EXPECT_EQ(log, (Log{"Jump.down"}));
    EXPECT_FALSE(pad->dragging()) << "the button over the pad takes the finger";
    fingerUp(4, {1145, 612});
    EXPECT_EQ(log, (Log{"Jump.down", "Jump.up", "Jump.click"}));

    log.clear();
    fingerDown(5, {1140, 610});
    fingerMove(5, {800, 300});
    fingerUp(5, {800, 300});  // lifted off the button: no click
    EXPECT_EQ(log, (Log{"Jump.down", "Jump.up"}));
    EXPECT_TRUE(joystick->touched());
}

TEST_F(MultiTouch, ARouterSwitchedOffLetsGoOfItsFingers) {
    fingerDown(2, {900, 300});
    fingerDown(3, {1140, 610});
    router->setEnabled(false);
    EXPECT_FALSE(pad->dragging());
    EXPECT_EQ(log, (Log{"Jump.down", "Jump.up"})) << "released, not clicked";
    EXPECT_FALSE(input().hasTouchHandler());
    fingerDown(6, {1140, 610});
    EXPECT_EQ(log.size(), 2u) << "no router: further fingers do nothing";
}

// ---- Keys on on-screen buttons -------------------------------------------------------------------

TEST_F(OnScreenControls, ANamedButtonsKeysPressTheOnScreenButton) {
    auto& jump = *world().findPath("Canvas/Jump");
    jump.addComponent<ButtonShortcut>().inputButton = "Jump";
    input().keyDown("space");
    frame();
    EXPECT_EQ(log, (Log{"Jump.down"}));
    input().keyDown("pad_a");  // a second key of the same button while held
    frame();
    input().keyUp("space");
    frame();
    EXPECT_EQ(log, (Log{"Jump.down"})) << "held while any of its keys is";
    input().keyUp("pad_a");
    frame();
    EXPECT_EQ(log, (Log{"Jump.down", "Jump.up", "Jump.click"}));

    log.clear();
    jump.setActive(false);
    input().keyDown("space");
    frame();
    input().keyUp("space");
    frame();
    EXPECT_TRUE(log.empty()) << "a hidden button ignores its keys";

    jump.setActive(true);
    input().keyDown("space");
    frame();
    jump.setActive(false);  // hidden while its key is held
    input().keyUp("space");
    frame();
    // A hidden button fires nothing, as with a finger on it: no release, no click.
    EXPECT_EQ(log, (Log{"Jump.down"}));
    jump.setActive(true);
    input().keyDown("space");
    frame();
    EXPECT_EQ(log, (Log{"Jump.down", "Jump.down"})) << "shown again, its key presses it again";
}

}  // namespace
