// The ad overlay in a real (hidden) window: banners drawn where their positions say at their
// sizes, a full-screen ad covering the window, its close button closing it and every press taken
// from the game while it is up. Needs a display (xvfb-run); without one these tests skip.

#include "support/GameFixture.h"

#include "platform/ads/AdScreen.h"
#include "platform/render/Window.h"
#include "platform/ui/AdOverlay.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiRenderer.h"

#include <SDL.h>

namespace {

constexpr int kWidth = 1280, kHeight = 720;  // one window pixel per dp

class AdOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets_.scene("empty", "[]");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0));
        // A flat backdrop (0.1, 0.2, 0.3) under the ads, so what they cover shows.
        sc::World& w = game_->world();
        sc::GameObject& canvas = w.createObject("Canvas");
        canvas.addComponent<sc::ui::Canvas>();
        sc::GameObject& back = w.createObject("Back", &canvas.transform());
        auto& rect = back.addComponent<sc::ui::UiRect>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.size = {0, 0};
        back.addComponent<sc::ui::Image>().color = {0.1f, 0.2f, 0.3f, 1};
        sc::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.hidden = true;
        o.vsync = false;
        std::string error;
        window_ = sc::Window::open(o, &error);
        if (!window_) GTEST_SKIP() << "no display to draw on: " << error;
    }
    void TearDown() override {
        window_.reset();
        game_.reset();
    }

    std::vector<uint8_t> draw(sc::ui::UiRenderer& ui, sc::ui::AdOverlay& overlay) {
        game_->frame();
        ui.beginFrame();
        overlay.draw();
        ui.render();
        int w = 0, h = 0;
        auto px = window_->readPixels(w, h);
        EXPECT_EQ(w, kWidth);
        return px;
    }
    // Share of the pixels of [x0, x1) × [y0, y1) that differ from the backdrop.
    static double covered(const std::vector<uint8_t>& px, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
                n += std::abs(p[0] - 26) > 6 || std::abs(p[1] - 51) > 6 || std::abs(p[2] - 77) > 6;
            }
        return double(n) / double((x1 - x0) * (y1 - y0));
    }
    static SDL_Event press(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    std::unique_ptr<sc::Window> window_;
};

TEST_F(AdOverlayTest, BannersSitAtTheirPositions) {
    sc::ads::AdScreen screen;
    sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
    sc::ui::AdOverlay overlay(screen, sc::test::realAssets() / "ads", game_->log());
    screen.showBanner({1, sc::ads::BannerSize::SmartBanner, sc::ads::AdPosition::Top, "banner_top.png", "primary"});
    screen.showBanner(
        {2, sc::ads::BannerSize::MediumRectangle, sc::ads::AdPosition::BottomLeft, "banner_rect.png", "primary"});
    std::vector<uint8_t> px = draw(ui, overlay);

    EXPECT_GT(covered(px, 0, 0, kWidth, 50), 0.99) << "the top banner: the window's width, 50 high";
    EXPECT_LT(covered(px, 0, 52, kWidth, 100), 0.01);
    EXPECT_GT(covered(px, 0, kHeight - 250, 300, kHeight), 0.99) << "the loading banner: 300 x 250, bottom left";
    EXPECT_LT(covered(px, 302, kHeight - 250, 600, kHeight), 0.01);
    EXPECT_LT(covered(px, 0, 100, 300, kHeight - 252), 0.01);

    // A press on a banner is the banner's; one beside it is the game's.
    EXPECT_TRUE(overlay.takesEvent(press(100, kHeight - 100)));
    EXPECT_FALSE(overlay.takesEvent(press(640, 360)));

    screen.hideBanner(2);
    px = draw(ui, overlay);
    EXPECT_LT(covered(px, 0, kHeight - 250, 300, kHeight), 0.01);
}

TEST_F(AdOverlayTest, FullScreenAdCoversTheWindowUntilItsCloseButton) {
    sc::ads::AdScreen screen;
    sc::ui::UiRenderer ui(*window_, game_->world(), game_->registry(), sc::ui::fontFileIn(sc::test::realAssets()));
    sc::ui::AdOverlay overlay(screen, sc::test::realAssets() / "ads", game_->log());
    int closed = 0;
    ASSERT_TRUE(screen.present({7, "interstitial", "in", "interstitial_hero.png", "primary"}, [&] { ++closed; }));
    std::vector<uint8_t> px = draw(ui, overlay);
    EXPECT_GT(covered(px, 0, 0, kWidth, kHeight), 0.99);

    // Every press is taken while it is up; only the one on the button (top right) closes it.
    EXPECT_TRUE(overlay.takesEvent(press(640, 360)));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(overlay.takesEvent(press(kWidth - 32, 32)));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(screen.fullScreen());
    px = draw(ui, overlay);
    EXPECT_LT(covered(px, 0, 0, kWidth, kHeight), 0.01);
    EXPECT_FALSE(overlay.takesEvent(press(640, 360)));
}

}  // namespace
