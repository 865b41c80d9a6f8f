/*
 * Feeds pointer positions in window pixels to a canvas with two buttons and checks what the
 * buttons, the over-UI query and the touch pads make of them. The buttons report into a log shared
 * by the whole test, so an expectation covers the order of the events as well as their presence. A
 * test that runs several sequences therefore clears the log in between or counts on the earlier
 * ones having logged nothing. The last test switches a canvas and a pad off and on between frames
 * to see who is still served.
 */
#include "platform/ui/UiTestFixture.h"

#include "platform/ui/OnScreenControls.h"

namespace {

using sc::Vec2;
using Log = std::vector<std::string>;

// Play sits at the centre (540..740 × 320..400), Other to its right; both are 200 × 80.
class UiButtons : public sc::test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        sc::GameObject& c = canvas();
        play = &button(c, "Play", {0, 0}, {200, 80});
        // Anchors from 0 to 1 with a size of zero stretch the label over the whole button, so a
        // press at onPlay meets the label first. Every sequence that presses Play therefore also
        // checks that the press is handed on.
        rect(play->gameObject(), "Label", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
            .addComponent<sc::ui::Text>()
            .raycastTarget = true;  // a label that catches touches hands them to its button
        other = &button(c, "Other", {400, 0}, {200, 80});
    }
    sc::ui::Button* play = nullptr;
    sc::ui::Button* other = nullptr;
    const Vec2 onPlay{640, 360}, onOther{1040, 360}, nowhere{100, 100};
};

TEST_F(UiButtons, PressReleaseSequences) {
    struct Step {
        char what;  // 'd' down, 'm' move, 'u' up, 't' tap (down and up in one frame)
        Vec2 at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Log expected;
    };
    const Case cases[] = {
        {"click", {{'d', onPlay}, {'u', onPlay}}, {"Play.down", "Play.up", "Play.click"}},
        {"release outside", {{'d', onPlay}, {'m', nowhere}, {'u', nowhere}}, {"Play.down", "Play.up"}},
        {"slide off and back", {{'d', onPlay}, {'m', nowhere}, {'m', onPlay}, {'u', onPlay}}, {"Play.down", "Play.up", "Play.click"}},
        {"release on another button", {{'d', onPlay}, {'m', onOther}, {'u', onOther}}, {"Play.down", "Play.up"}},
        {"press outside, release on it", {{'d', nowhere}, {'m', onPlay}, {'u', onPlay}}, {}},
        {"tap within one frame", {{'t', onPlay}}, {"Play.down", "Play.up", "Play.click"}},
    };
    for (const Case& c : cases) {
        log.clear();
        for (const Step& s : c.steps) {
            if (s.what == 't') {
                // The press goes in without a frame of its own, so press and release are both
                // waiting when the next frame runs. Input that kept just the latest pointer state
                // would lose the press here.
                input().pointerEvent(s.at, sc::PointerState::Down);
                up(s.at);
            } else {
                pointer(s.at, s.what == 'd'   ? sc::PointerState::Down
                              : s.what == 'u' ? sc::PointerState::Up
                                              : sc::PointerState::Move);
            }
        }
        EXPECT_EQ(log, c.expected) << c.name;
        // The cases share the same buttons, so a press left hanging here would spoil the next
        // case.
        EXPECT_FALSE(play->pressed()) << c.name;
    }
}

TEST_F(UiButtons, HeldButtonFiresDownOnceAndUpOnRelease) {
    down(onPlay);
    EXPECT_TRUE(play->pressed());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(log, (Log{"Play.down"}));
    up(onPlay);
    EXPECT_EQ(log, (Log{"Play.down", "Play.up", "Play.click"}));
}

TEST_F(UiButtons, UnusableButtonsSwallowThePress) {
    play->interactable = false;
    down(onPlay);
    up(onPlay);
    EXPECT_TRUE(log.empty());

    play->interactable = true;
    down(onPlay);
    // Hiding the button drops the press silently: the log keeps a Play.down with no Play.up to
    // match. Anything that pairs the two events has to cope with that.
    play->gameObject().setActive(false);  // hidden while held: no release, no click
    frame();
    up(onPlay);
    EXPECT_EQ(log, (Log{"Play.down"}));
    EXPECT_FALSE(play->pressed());
    EXPECT_EQ(uiInput().held(), nullptr);
}

TEST_F(UiButtons, PointerOverUiFollowsTouchableElements) {
    sc::GameObject& c = *world().findPath("Canvas");
    // Canvas y runs up from the centre and window y runs down, so -200 puts Glass at 520..600,
    // with the probe at 560 in its middle.
    box(c, "Glass", {0, -200}, {200, 80}).addComponent<sc::ui::Image>().raycastTarget = false;
    input().pointerEvent(onPlay, sc::PointerState::Move);
    EXPECT_TRUE(input().pointerOverUi());
    input().pointerEvent({640, 560}, sc::PointerState::Move);
    EXPECT_FALSE(input().pointerOverUi()) << "an image that lets touches through";
    input().pointerEvent(nowhere, sc::PointerState::Move);
    EXPECT_FALSE(input().pointerOverUi());
    input().pointerEvent(onOther, sc::PointerState::Move);
    EXPECT_TRUE(input().pointerOverUi());
    other->gameObject().setActive(false);
    // No pointer event comes between the switch-off and this query, so the answer has to follow
    // the scene as it is now, not as it was at the last move.
    EXPECT_FALSE(input().pointerOverUi()) << "an inactive button";
}

// The pointer pass serves what is enabled now: the canvases it lays out and the pads it idles
// join and leave as they are switched on and off.
TEST_F(UiButtons, SwitchedOffCanvasesAndPadsAreLeftOutUntilSwitchedOnAgain) {
    sc::GameObject& c = *world().findPath("Canvas");
    c.getComponent<sc::ui::Canvas>()->setEnabled(false);
    down(onPlay);
    up(onPlay);
    EXPECT_TRUE(log.empty()) << "a switched-off canvas is not laid out";
    c.getComponent<sc::ui::Canvas>()->setEnabled(true);
    down(onPlay);
    up(onPlay);
    EXPECT_EQ(log, (Log{"Play.down", "Play.up", "Play.click"}));

    sc::GameObject& pads = canvas("Pads", -1);
    // Both pads fill the same corner, a tenth of the canvas each way, far from the last pointer
    // position. They get their value for being enabled, not for being touched.
    auto& first = rect(pads, "First", {0, 0}, {0.1f, 0.1f}, {0, 0}, {0, 0}, {0, 0}).addComponent<sc::ui::TouchPad>();
    auto& second = rect(pads, "Second", {0, 0}, {0.1f, 0.1f}, {0, 0}, {0, 0}, {0, 0}).addComponent<sc::ui::TouchPad>();
    input().setTouchpad({3, -1});  // the right mouse button or the right stick
    frame();
    EXPECT_EQ(first.touchPadInput, Vec2(3, -1));
    EXPECT_EQ(second.touchPadInput, Vec2(3, -1));
    first.setEnabled(false);
    input().setTouchpad({5, 2});
    frame();
    EXPECT_EQ(first.touchPadInput, Vec2(0, 0)) << "switched off, it carries nothing";
    EXPECT_EQ(second.touchPadInput, Vec2(5, 2));
    // setTouchpad is not called again: the input still holds (5, 2), and the pad picks it up in
    // the next frame.
    first.setEnabled(true);
    frame();
    EXPECT_EQ(first.touchPadInput, Vec2(5, 2)) << "switched on again";
}

}  // namespace
