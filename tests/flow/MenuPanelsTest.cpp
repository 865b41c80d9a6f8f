// What the menu's panels show and let through: the final loading panel covers the back button and
// takes its taps (and its key), and the mode selection lights the chosen mode.

#include "flow/FlowFixture.h"
#include "flow/MenuPadFixture.h"
#include "flow/ModeHighlight.h"
#include "platform/ui/UiLayout.h"

namespace {

using flowtest::FlowTest;
using flowtest::kTimeTolerance;
using Strings = std::vector<std::string>;

// The menu with the pointer pass and focus of a window run: taps and keys reach what is on top.
class MenuTapTest : public flowtest::MenuPadTest {
protected:
    // The middle of an object's rect on a 1280 × 720 screen.
    sc::Vec2 centreOf(const std::string& path) {
        const sc::GameObject* target = world().findPath(path);
        EXPECT_TRUE(target) << path;
        for (const sc::ui::UiElement& e : sc::ui::collectElements(world(), game->input().screenSize()))
            if (e.object == target) return e.rect.centre();
        ADD_FAILURE() << path << " is not laid out";
        return {0, 0};
    }
    void tapAt(sc::Vec2 at) {
        game->input().pointerEvent(at, sc::PointerState::Down);
        game->frame();
        game->input().pointerEvent(at, sc::PointerState::Up);
        game->frame();
    }
};

TEST_F(MenuTapTest, TheFinalLoadingPanelCoversTheBackButtonAndTakesItsTaps) {
    startWithPad();
    press({buttons::Start, buttons::Next});
    // A tap on BACK goes back while the mode selection shows...
    tapAt(centreOf("Canvas/Backbtn"));
    EXPECT_EQ(activePanels(), Strings{"CharacterSelectionPanel"});

    press({buttons::Next, buttons::Play});
    const double playedAt = now() - flowtest::kFrame;
    ASSERT_TRUE(backButtonShown()) << "Play leaves the back button as it was";
    const sc::Vec2 back = centreOf("Canvas/Backbtn");
    // ...but under the final loading panel it is out of reach.
    const std::vector<sc::ui::UiElement> elements = sc::ui::collectElements(world(), game->input().screenSize());
    const int hit = sc::ui::hitTest(elements, back);
    ASSERT_GE(hit, 0);
    EXPECT_EQ(elements[size_t(hit)].object->path(), "Canvas/LoadingFinalPanel");
    tapAt(back);
    tap("escape");  // nor do Esc and the pad's B, which click the BACK button they can reach
    EXPECT_EQ(activePanels(), Strings{"LoadingFinalPanel"}) << "the main menu never shows over the loading";
    EXPECT_EQ(menu().CurrentPanel->AllPanel, Panels::LoadingFinalPanel);
    runUntil(playedAt + 7.1 + kTimeTolerance);
    EXPECT_EQ(world().activeSceneIndex(), 1) << "the cut-scene loads on time";
}

TEST_F(FlowTest, TheModeSelectionLightsTheChosenMode) {
    startAtMainPanel();
    auto shows = [&](const char* mode) {
        const bool career = std::string(mode) == "career";
        const ModeHighlight* h = world().findObjectOfType<ModeHighlight>();
        ASSERT_TRUE(h);
        EXPECT_EQ(objectActive("Canvas/ModeSelectionPanel/CareerMode/Selected"), career) << mode;
        EXPECT_EQ(objectActive("Canvas/ModeSelectionPanel/FreeMode/Selected"), !career) << mode;
        EXPECT_EQ(h->CareerModeButton->color, career ? h->chosenColor : h->otherColor) << mode;
        EXPECT_EQ(h->FreeModeButton->color, career ? h->otherColor : h->chosenColor) << mode;
    };
    press({buttons::Start, buttons::Next});
    shows("free");  // the state's mode before any choice
    press(buttons::CareerMode);
    shows("career");
    press(buttons::FreeMode);
    shows("free");
    press({buttons::CareerMode, buttons::Back, buttons::Next});
    shows("career");  // the choice is still shown after going back and returning
}

}  // namespace
