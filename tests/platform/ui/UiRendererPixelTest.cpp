// Draws a canvas into a real (hidden) window and reads the pixels back. Needs a display: run
// under xvfb-run (./test does); without one these tests skip.

#include "support/GameFixture.h"

#include "platform/render/Texture.h"
#include "platform/render/Window.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRenderer.h"

namespace {

using sc::Vec2;

// Holds a game with an empty scene and a hidden window of 640 × 360. A test fills the canvas,
// makes its own UiRenderer on the window, and calls draw() to get the pixels; at() and
// brightPixels() then read them in window pixels from the top left. Sizes in the scene are canvas
// units, twice the window pixels.
class UiRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets_.scene("empty", "[]");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0));
        sc::WindowOptions o;
        o.width = 640;  // the canvas scale is 0.5
        o.height = 360;
        o.hidden = true;
        o.vsync = false;
        std::string error;
        window_ = sc::Window::open(o, &error);
        // Skipping in SetUp keeps the test body from running, so the bodies can use *window_
        // without a check. TearDown still runs and finds the pointer empty.
        if (!window_) GTEST_SKIP() << "no display to draw on: " << error;
    }
    void TearDown() override {
        window_.reset();
        game_.reset();
    }

    // A dark backdrop, a red button in the middle and a white title at the top.
    void buildCanvas() {
        sc::World& w = game_->world();
        sc::GameObject& canvas = w.createObject("Canvas");
        canvas.addComponent<sc::ui::Canvas>();
        sc::GameObject& back = w.createObject("Back", &canvas.transform());
        auto& backRect = back.addComponent<sc::ui::UiRect>();
        backRect.anchorMin = {0, 0};
        backRect.anchorMax = {1, 1};
        backRect.size = {0, 0};
        back.addComponent<sc::ui::Image>().color = {0.1f, 0.2f, 0.3f, 1};
        sc::GameObject& play = w.createObject("Play", &canvas.transform());
        // With just a size set, the rect sits at the canvas centre. 200 × 80 units at scale 0.5
        // become 100 × 40 pixels, 270..370 × 160..200, the numbers the tests below probe.
        play.addComponent<sc::ui::UiRect>().size = {200, 80};
        play.addComponent<sc::ui::Image>().color = {1, 0, 0, 1};
        // The component belongs to the game's world; the pointer is good until TearDown resets the
        // game.
        button = &play.addComponent<sc::ui::Button>();
        sc::GameObject& title = w.createObject("Title", &canvas.transform());
        auto& titleRect = title.addComponent<sc::ui::UiRect>();
        titleRect.anchorMin = titleRect.anchorMax = {0.5f, 1};
        titleRect.pivot = {0.5f, 1};
        titleRect.size = {1000, 160};
        auto& text = title.addComponent<sc::ui::Text>();
        text.text = "STORM CITY";
        text.fontSize = 96;
    }

    std::vector<uint8_t> draw(sc::ui::UiRenderer& ui) {
        // The game frame comes first, so that input and changes made since the last draw are taken
        // in before the UI is rendered.
        game_->frame();
        ui.beginFrame();
        ui.render();
        return window_->readPixels(width_, height_);
    }
    // Four bytes a pixel, rows from the top: pixel (5, 350) starts at byte (350 × 640 + 5) × 4 =
    // 896020. width_ is filled in by draw(), so this works only on pixels read after it.
    const uint8_t* at(const std::vector<uint8_t>& px, int x, int y) const { return &px[(size_t(y) * width_ + x) * 4]; }
    // Counts pixels with all three colour channels above 200, so the pure red button does not
    // count as bright. The right and lower bounds are exclusive.
    int brightPixels(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(px, x, y)[0] > 200 && at(px, x, y)[1] > 200 && at(px, x, y)[2] > 200) ++n;
        return n;
    }

    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    std::unique_ptr<sc::Window> window_;
    sc::ui::Button* button = nullptr;
    int width_ = 0, height_ = 0;
};

TEST_F(UiRendererTest, DrawsImagesTextAndButtonStates) {
    buildCanvas();
    sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
    EXPECT_GT(ui.fontSizes().size(), 4u) << "the text font at a ladder of sizes";

    std::vector<uint8_t> px = draw(ui);
    ASSERT_EQ(width_, 640);
    // Blue is 0.3 × 255 = 76.5; the tolerance takes in the rounding.
    EXPECT_NEAR(at(px, 5, 350)[2], 77, 2) << "the backdrop";
    EXPECT_NEAR(at(px, 320, 180)[0], 255, 2) << "the button, untouched";
    EXPECT_NEAR(at(px, 320, 180)[1], 0, 2);
    // The title rect is 500 × 80 window pixels at the top; its text is white.
    EXPECT_GT(brightPixels(px, 70, 0, 570, 80), 500) << "the title's glyphs";
    EXPECT_EQ(brightPixels(px, 0, 100, 640, 360), 0) << "no white anywhere else";

    game_->input().pointerEvent({320, 180}, sc::PointerState::Move);
    px = draw(ui);
    const int hovered = at(px, 320, 180)[0];
    EXPECT_LT(hovered, 250) << "hover tint";
    // Pressed directly on the component, with the pointer still over the button. The pressed tint
    // is therefore measured against the hover tint and has to be clearly darker than it.
    button->press();
    px = draw(ui);
    EXPECT_LT(at(px, 320, 180)[0], hovered - 20) << "pressed tint";
    // Released first, so that the next reading shows the dimming of a disabled button and not the
    // pressed tint.
    button->release();
    button->interactable = false;
    px = draw(ui);
    EXPECT_LT(at(px, 320, 180)[0], 200) << "a button that cannot be used is dimmed";
}

TEST_F(UiRendererTest, AnImageWithAPictureDrawsItsPixels) {
    sc::World& w = game_->world();
    sc::GameObject& canvas = w.createObject("Canvas");
    canvas.addComponent<sc::ui::Canvas>();
    sc::GameObject& picture = w.createObject("Picture", &canvas.transform());
    picture.addComponent<sc::ui::UiRect>().size = {400, 200};  // 200 × 100 window pixels in the middle
    // Red on the left, blue on the right (a 2 × 1 picture, smoothed in between).
    picture.addComponent<sc::ui::Image>().sprite = std::make_shared<sc::render::Texture>(
        "halves", 2, 1, std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
    sc::ui::UiRenderer ui(*window_, w, game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
    const std::vector<uint8_t> px = draw(ui);
    // The picture spans 220..420, so its two pixels have their centres at x = 270 and 370 and
    // blend between them. The probes at 240 and 400 lie beyond those centres, where the colours
    // are still pure.
    EXPECT_GT(at(px, 240, 180)[0], 200) << "the left of the picture is red";
    EXPECT_LT(at(px, 240, 180)[2], 60);
    EXPECT_GT(at(px, 400, 180)[2], 200) << "its right is blue";
    EXPECT_LT(at(px, 400, 180)[0], 60);
    EXPECT_LT(at(px, 100, 180)[0] + at(px, 100, 180)[2], 30) << "nothing outside its rect";
}

TEST_F(UiRendererTest, ARadialFillDrawsTheWedgeBeforeTwelveOClock) {
    // A round sweep of a quarter turn over a black window: the quarter from 9 to 12 o'clock,
    // inside the circle; the same image whole paints its circle.
    sc::World& w = game_->world();
    sc::GameObject& canvas = w.createObject("Canvas");
    canvas.addComponent<sc::ui::Canvas>();
    sc::GameObject& back = w.createObject("Back", &canvas.transform());
    auto& backRect = back.addComponent<sc::ui::UiRect>();
    backRect.anchorMin = {0, 0};
    backRect.anchorMax = {1, 1};
    backRect.size = {0, 0};
    back.addComponent<sc::ui::Image>().color = {0, 0, 0, 1};
    sc::GameObject& sweep = w.createObject("Sweep", &canvas.transform());
    sweep.addComponent<sc::ui::UiRect>().size = {200, 200};  // 100 window pixels across
    auto& image = sweep.addComponent<sc::ui::Image>();
    image.color = {1, 1, 1, 1};
    // The radius is half the size, which turns the square into a circle, 50 window pixels in
    // radius.
    image.cornerRadius = 100;
    image.radialFill = 0.25f;
    sc::ui::UiRenderer ui(*window_, w, game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
    // Offsets are from the window's centre with y running down, so (-25, -25) is the upper left.
    // That point is 35 pixels out, well inside the circle; (-46, -46) is 65 out, beyond the circle
    // but still within the square's 50 each way.
    auto lit = [&](const std::vector<uint8_t>& px, int dx, int dy) { return at(px, 320 + dx, 180 + dy)[0] > 200; };

    std::vector<uint8_t> px = draw(ui);
    EXPECT_TRUE(lit(px, -25, -25)) << "top left";
    EXPECT_FALSE(lit(px, 25, -25)) << "top right";
    EXPECT_FALSE(lit(px, 25, 25)) << "bottom right";
    EXPECT_FALSE(lit(px, -25, 25)) << "bottom left";
    EXPECT_FALSE(lit(px, -46, -46)) << "outside the circle, inside its square";

    // The wedge always ends at 12 o'clock, and a larger fill moves its start back. At 0.75 just
    // the quarter from 12 to 3 stays dark.
    image.radialFill = 0.75f;  // from 3 o'clock round to 12
    px = draw(ui);
    EXPECT_FALSE(lit(px, 25, -25));
    EXPECT_TRUE(lit(px, 25, 25));
    EXPECT_TRUE(lit(px, -25, 25));
    EXPECT_TRUE(lit(px, -25, -25));

    image.radialFill = 0;
    px = draw(ui);
    EXPECT_FALSE(lit(px, -25, -25)) << "nothing at 0";
    image.radialFill = 1;
    px = draw(ui);
    EXPECT_TRUE(lit(px, 25, -25) && lit(px, 25, 25)) << "the whole image at 1";
    EXPECT_FALSE(lit(px, -46, -46)) << "still round";
}

TEST_F(UiRendererTest, TheFocusedButtonIsRingedInWhite) {
    buildCanvas();
    sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
    // The button covers 270..370 × 160..200 window pixels; the ring runs just outside it.
    std::vector<uint8_t> px = draw(ui);
    // The count before the focus has to be zero, or the bright pixels found later would prove
    // nothing about the ring.
    EXPECT_EQ(brightPixels(px, 250, 145, 390, 215), 0);
    button->setFocused(true);
    px = draw(ui);
    // The strip is 80 pixels wide, so more than 60 bright ones means a line along most of it, not
    // just a stray corner.
    EXPECT_GT(brightPixels(px, 280, 150, 360, 160), 60) << "above the button";
    EXPECT_GT(brightPixels(px, 280, 200, 360, 210), 60) << "below it";
    // The area stays 5 pixels inside the button's edges, so a ring that touches the edge does not
    // upset the check.
    EXPECT_EQ(brightPixels(px, 275, 165, 365, 195), 0) << "the button itself stays as it is";
    EXPECT_NEAR(at(px, 320, 180)[0], 255, 2);
}

TEST_F(UiRendererTest, AMissingFontIsNamedAndTheBuiltInOneUsed) {
    buildCanvas();
    sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), "/nonexistent/DejaVuSans.ttf");
    const auto logs = sc::test::logTexts(*game_->memoryTrace());
    // A fatal check, since back() on an empty list is undefined.
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("/nonexistent/DejaVuSans.ttf"), std::string::npos) << logs.back();
    EXPECT_EQ(ui.fontSizes().size(), 1u);
    const std::vector<uint8_t> px = draw(ui);
    // The bar is lower than the 500 asked of the real font: it is enough that the title can be
    // seen.
    EXPECT_GT(brightPixels(px, 70, 0, 570, 80), 100) << "the title still shows";
}

TEST_F(UiRendererTest, FontsRasterisedAheadDrawTheSameAsFontsRasterisedInPlace) {
    buildCanvas();
    // Small text as well as the title: the small sizes are rasterised differently.
    sc::GameObject& caption = game_->world().createObject("Caption", &game_->world().findPath("Canvas")->transform());
    caption.addComponent<sc::ui::UiRect>().size = {600, 60};
    auto& text = caption.addComponent<sc::ui::Text>();
    // The dash, the euro sign and the accented letters lie outside ASCII, so the comparison also
    // covers glyphs beyond the basic set.
    text.text = "The city needs a hero \u2013 \u20AC 12,50 \u00E9t\u00E9";
    text.fontSize = 24;
    std::vector<uint8_t> inPlace;
    std::vector<float> sizes;
    {
        sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
        sizes = ui.fontSizes();
        // Later draws are compared with this one byte for byte, so the scene and the pointer must
        // stay untouched until the last comparison.
        inPlace = draw(ui);
    }
    sc::ui::PreparedFonts prepared(sc::ui::fontFileIn(sc::test::realAssets()));
    {
        sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()), &prepared);
        EXPECT_EQ(ui.fontSizes(), sizes);
        EXPECT_TRUE(draw(ui) == inPlace) << "the same glyphs at the same places";
    }
    // Taken once: a second renderer rasterises its own.
    sc::ui::UiRenderer again(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()), &prepared);
    // The prepared fonts are used up by now, yet the same pointer is passed again: the renderer
    // has to notice and end up with the same sizes by itself.
    EXPECT_EQ(again.fontSizes(), sizes);
    EXPECT_TRUE(draw(again) == inPlace);

    // A font file that cannot be read ahead is named and replaced as when read in place.
    sc::ui::PreparedFonts missing("/nonexistent/DejaVuSans.ttf");
    // Cleared so that the single message counted below can come only from the next renderer.
    game_->memoryTrace()->clear();
    // The path given here is a good one, but the prepared fonts take precedence. Their failed file
    // is the one named in the log, and the single built-in font is used instead of trying the good
    // path.
    sc::ui::UiRenderer fallback(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()), &missing);
    const auto logs = sc::test::logTexts(*game_->memoryTrace());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("/nonexistent/DejaVuSans.ttf"), std::string::npos) << logs[0];
    EXPECT_EQ(fallback.fontSizes().size(), 1u);
}

}  // namespace
