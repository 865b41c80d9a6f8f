#pragma once
// A headless game with the UI's pointer pass hooked into the input phase, and short ways to
// build canvases and to point, press and release like a player.

#include "support/GameFixture.h"

#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiInput.h"

#include <memory>
#include <string>
#include <vector>

namespace sc::test {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        assets_.scene("empty", "[]");
        game_ = std::make_unique<Game>(testOptions(assets_.root()));
        ASSERT_TRUE(world().loadSceneNow(0));
        uiInput_ = std::make_unique<ui::UiInput>(world());
        world().addHook(FramePhase::Input, [this] { uiInput_->update(); });
    }
    void TearDown() override {
        uiInput_.reset();
        game_.reset();
    }

    Game& game() { return *game_; }
    World& world() { return game_->world(); }
    Input& input() { return game_->input(); }
    ui::UiInput& uiInput() { return *uiInput_; }

    // One frame; what went down or up in it is then cleared, as the next frame's input would.
    void frame() {
        game_->frame();
        input().newFrame();
    }
    void down(Vec2 p) { pointer(p, PointerState::Down); }
    void move(Vec2 p) { pointer(p, PointerState::Move); }
    void up(Vec2 p) { pointer(p, PointerState::Up); }
    void pointer(Vec2 p, PointerState s) {
        input().pointerEvent(p, s);
        frame();
    }

    GameObject& canvas(const std::string& name = "Canvas", int sortOrder = 0) {
        GameObject& c = world().createObject(name);
        c.addComponent<ui::Canvas>().sortOrder = sortOrder;
        return c;
    }
    // A child with a UiRect: anchors, pivot, offset and size as on the component.
    GameObject& rect(GameObject& parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 offset, Vec2 size) {
        GameObject& o = world().createObject(name, &parent.transform());
        auto& r = o.addComponent<ui::UiRect>();
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
        r.pivot = pivot;
        r.offset = offset;
        r.size = size;
        return o;
    }
    // A centred box of `size` reference pixels at `offset` from the parent's centre.
    GameObject& box(GameObject& parent, const std::string& name, Vec2 offset, Vec2 size) {
        return rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size);
    }
    // A button with an Image; every event it fires is appended to `log` as "name.down" etc.
    ui::Button& button(GameObject& parent, const std::string& name, Vec2 offset, Vec2 size) {
        GameObject& o = box(parent, name, offset, size);
        o.addComponent<ui::Image>();
        auto& b = o.addComponent<ui::Button>();
        b.onDown.addListener([this, name] { log.push_back(name + ".down"); });
        b.onUp.addListener([this, name] { log.push_back(name + ".up"); });
        b.onClick.addListener([this, name] { log.push_back(name + ".click"); });
        return b;
    }

    std::vector<std::string> log;

private:
    TempAssets assets_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<ui::UiInput> uiInput_;
};

}  // namespace sc::test
