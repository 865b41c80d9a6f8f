#include "app/FpsBench.h"

#include "app/Game.h"
#include "platform/render/BoxField.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/UiRenderer.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace sc {

namespace {
using SteadyClock = std::chrono::steady_clock;
}  // namespace

int runFpsBenchmark(const std::filesystem::path& assetsDir, double seconds) {
    std::string error;
    WindowOptions wo;
    wo.vsync = false;
    std::unique_ptr<Window> window = Window::open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "stormcity: the benchmark needs a window: %s\n", error.c_str());
        return 2;
    }
    std::unique_ptr<render::Renderer> renderer = render::Renderer::create(*window, &error);
    if (!renderer) {
        std::fprintf(stderr, "stormcity: %s\n", error.c_str());
        return 2;
    }
    auto measure = [&](const char* name, const std::function<void(Game&)>& setUp) {
        GameOptions o;
        o.assetsDir = assetsDir;
        o.headless = false;
        o.echoLog = false;
        Game game(o);
        setUp(game);
        ui::UiRenderer ui(*window, game.world(), game.registry());
        int frames = 0;
        const auto start = SteadyClock::now();
        auto last = start;
        while (std::chrono::duration<double>(SteadyClock::now() - start).count() < seconds) {
            window->pollEvents([&](const SDL_Event& e) { ui.processEvent(e); });
            const auto now = SteadyClock::now();
            game.world().step(std::chrono::duration<double>(now - last).count());
            last = now;
            renderer->render(game.world());
            ui.beginFrame();
            ui.render();
            window->swap();
            ++frames;
        }
        const double elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
        const glm::ivec2 size = window->drawableSize();
        std::printf("%-10s %dx%d  %6d frames in %.2f s  %8.1f fps  (%d draw calls)\n", name, size.x, size.y, frames,
                    elapsed, frames / elapsed, renderer->stats().drawCalls);
    };
    measure("menu", [](Game& g) { g.world().loadSceneNow(0); });
    measure("boxes2000", [](Game& g) { render::buildBoxField(g.world(), 2000); });
    renderer.reset();
    return 0;
}

}  // namespace sc
