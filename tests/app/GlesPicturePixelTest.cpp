// The phones' OpenGL ES 3.0 context draws the game as the desktop's OpenGL 3.3 core one does: the
// menu and a gameplay frame of the game's own scenes, each drawn once in a hidden window of each
// kind (3D scene and UI, as the window loop draws them) from the same world state, must match
// pixel for pixel within a small tolerance. Needs a display (./test runs these under Xvfb).
//
// The tolerance: the two contexts compile the same shaders with different precision rules
// ("#version 300 es" with highp against "#version 330 core"), so a few pixels on edges may
// round the other way. At most 0.5 % of the pixels may differ by more than 8 of 255 in a
// channel, and the mean difference must stay under 1 of 255.
//
// STORMCITY_TEST_PICTURES=DIR writes both pictures of each scene there (desktop-*.png, es-*.png).

#include "platform/prefs/Prefs.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/UiRenderer.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

constexpr int kWidth = 640, kHeight = 360;

struct Picture {
    std::vector<uint8_t> pixels;  // RGBA, top row first
    std::string error;            // why there is none
};

// One frame of the world as it is now, drawn in a fresh window of the given kind.
Picture draw(sc::Game& game, bool gles, const std::string& name) {
    sc::WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.vsync = false;
    options.gles = gles;
    Picture out;
    std::unique_ptr<sc::Window> window = sc::Window::open(options, &out.error);
    if (!window) return out;
    std::unique_ptr<sc::render::Renderer> renderer = sc::render::Renderer::create(*window, &out.error);
    if (!renderer) return out;
    sc::render::applyGraphicsQuality(renderer->options(), game.settings().graphicsQuality());
    {
        sc::ui::UiRenderer ui(*window, game.world(), game.registry(), sc::ui::fontFileIn(game.assets().root()));
        ui.beginFrame();
        if (ui.coversView()) renderer->renderCovered(game.world());
        else renderer->render(game.world());
        ui.render();
        EXPECT_EQ(renderer->lastGlError(), 0u) << name << (gles ? " in ES 3.0" : " in 3.3 core");
        int w = 0, h = 0;
        out.pixels = window->readPixels(w, h);
        if (w != kWidth || h != kHeight) out.error = "the window came out " + std::to_string(w) + " x " + std::to_string(h);
        if (const char* dir = std::getenv("STORMCITY_TEST_PICTURES"))
            window->savePng(std::filesystem::path(dir) / ((gles ? "es-" : "desktop-") + name + ".png"), nullptr);
    }
    renderer.reset();  // its GL objects go before the context
    return out;
}

void expectSamePicture(sc::Game& game, const std::string& name) {
    const Picture desktop = draw(game, false, name);
    if (desktop.pixels.empty()) GTEST_SKIP() << "no OpenGL 3.3 window to draw on: " << desktop.error;
    const Picture es = draw(game, true, name);
    ASSERT_FALSE(es.pixels.empty()) << "no OpenGL ES 3.0 picture: " << es.error;
    ASSERT_EQ(es.pixels.size(), desktop.pixels.size());
    size_t far = 0, varied = 0;
    double total = 0;
    for (size_t p = 0; p < desktop.pixels.size(); p += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) {
            const int d = std::abs(int(desktop.pixels[p + c]) - int(es.pixels[p + c]));
            worst = std::max(worst, d);
            total += d;
        }
        if (worst > 8) ++far;
        if (worst > 0) ++varied;
    }
    const size_t pixels = desktop.pixels.size() / 4;
    const double mean = total / double(pixels * 3);
    EXPECT_LE(double(far), 0.005 * double(pixels)) << name << ": " << far << " of " << pixels << " pixels differ by more than 8";
    EXPECT_LT(mean, 1.0) << name;
    std::cout << "[ picture  ] " << name << ": " << varied << " of " << pixels << " pixels differ at all, " << far
              << " by more than 8 of 255, mean difference " << mean << " of 255\n";
    // A picture that is all one colour would match anything: the scene must be drawn.
    size_t distinct = 0;
    for (size_t p = 4; p < desktop.pixels.size(); p += 4)
        if (std::memcmp(&desktop.pixels[p], &desktop.pixels[0], 3) != 0) ++distinct;
    EXPECT_GT(distinct, pixels / 10) << name << ": the picture is nearly blank";
}

TEST(GlesPicture, MenuAndGameplayMatchTheDesktopPictures) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    game.prefs().setInt("TutorialCompleted", 1);
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    game.runFor(7.0);  // past the splash's loading bar: the menu's first panel
    expectSamePicture(game, "menu");
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(game.world().loadSceneNow(3)) << game.world().failure().value_or("");
    game.runFor(3.0);  // the briefing panel over the city, the hero standing
    expectSamePicture(game, "gameplay");
}

}  // namespace
