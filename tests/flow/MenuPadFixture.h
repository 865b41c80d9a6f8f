#pragma once
// The real menu scene headless with the UI's pointer pass and focus in the input phase, as the
// game runs it, and a gamepad or keyboard worked key by key.

#include "flow/FlowFixture.h"
#include "platform/input/Input.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiInput.h"

#include <memory>
#include <string>
#include <vector>

namespace flowtest {

class MenuPadTest : public FlowTest {
protected:
    void TearDown() override {
        uiInput.reset();
        game.reset();
    }

    // The menu scene with the UI's input pass hooked in. Keys set between frames are seen by the
    // next frame's pass, then forgotten as the window's next events would make them.
    void bootWithPad() {
        boot(0);
        uiInput = std::make_unique<sc::ui::UiInput>(world());
        world().addHook(sc::FramePhase::Input, [this] {
            uiInput->update();
            game->input().newFrame();
        });
    }
    // The menu at its main panel, with the UI's input pass hooked in.
    void startWithPad() {
        bootWithPad();
        game->frame();
        runUntil(7.0 + kTimeTolerance);
        ASSERT_TRUE(panelActive("MainPanel"));
    }

    // A key pressed for one frame and let go the next, as the scenario's "key" action does.
    void tap(const std::string& key) {
        game->input().keyDown(key);
        game->frame();
        game->input().keyUp(key);
        game->frame();
    }
    void taps(std::initializer_list<const char*> keys) {
        for (const char* k : keys) tap(k);
    }

    sc::ui::UiFocus& focus() { return uiInput->focus(); }
    // The path of the button the focus shows on, or "" when hidden or on nothing.
    std::string focusedPath() {
        sc::ui::Button* b = focus().focused();
        return focus().shown() && b ? b->gameObject().path() : "";
    }
    // Every button drawn with the focus highlight.
    std::vector<std::string> highlighted() {
        std::vector<std::string> out;
        for (sc::ui::Button* b : world().findObjectsOfType<sc::ui::Button>())
            if (b->focused()) out.push_back(b->gameObject().path());
        return out;
    }
    sc::ui::Button& buttonAt(const std::string& path) {
        sc::GameObject* o = world().findPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o->getComponent<sc::ui::Button>();
    }
    size_t clickSounds() {
        size_t n = 0;
        for (const sc::Json& r : records("audio"))
            if (r["source"] == "UiSound" && r["op"] == "play") ++n;
        return n;
    }

    std::unique_ptr<sc::ui::UiInput> uiInput;
};

}  // namespace flowtest
