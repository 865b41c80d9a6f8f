#include "app/FpsBench.h"

#include "app/Game.h"
#include "flow/Menu_Manager.h"
#include "platform/render/BoxField.h"
#include "platform/render/Components.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/ui/UiRenderer.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace sc {

namespace {

using SteadyClock = std::chrono::steady_clock;

// CPU seconds this thread has run: the game's own work, without the GL driver's worker threads.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A camera pose along one of the city's fixed paths, `along` 0..1 from its start.
struct CameraPose {
    Vec3 position;
    Vec3 euler;  // degrees
};
using CameraPath = CameraPose (*)(double along);

// Down the middle street (x = 0) from the south ring road to the north one, at the height of
// the orbit camera behind the hero (the street surface is at y = -14.5 m), looking ahead.
CameraPose streetPath(double along) { return {Vec3(-2.0f, -12.0f, float(-180.0 + 360.0 * along)), Vec3(4, 0, 0)}; }

// Over the roofs (the tallest reaches y = 65.5 m) from the south-west corner to the north-east
// one, looking along the diagonal and down at the city.
CameraPose roofPath(double along) {
    const float d = float(-170.0 + 340.0 * along);
    return {Vec3(d, 78.0f, d), Vec3(24, 45, 0)};
}

const char* levelName(GraphicsQuality q) {
    switch (q) {
        case GraphicsQuality::Low: return "low";
        case GraphicsQuality::Medium: return "medium";
        case GraphicsQuality::High: return "high";
    }
    return "high";
}

void placeCamera(World& world, const CameraPose& pose) {
    if (render::Camera* cam = render::Camera::main(world))
        cam->transform().setPositionAndRotation(pose.position, math::euler(pose.euler));
}

}  // namespace

int runFpsBenchmark(const std::filesystem::path& assetsDir, double seconds,
                    const std::optional<std::filesystem::path>& picturesDir) {
    std::string error;
    WindowOptions wo;
    wo.vsync = false;
    std::unique_ptr<Window> window = Window::open(wo, &error);
    if (!window) {
        std::fprintf(stderr, "stormcity: the benchmark needs a window: %s\n", error.c_str());
        return 2;
    }
    const auto createStart = SteadyClock::now();
    std::unique_ptr<render::Renderer> renderer = render::Renderer::create(*window, &error);
    if (!renderer) {
        std::fprintf(stderr, "stormcity: %s\n", error.c_str());
        return 2;
    }
    // What the renderer costs before the first frame: mostly compiling the shaders it starts with.
    std::printf("renderer   made in %.1f ms\n",
                std::chrono::duration<double, std::milli>(SteadyClock::now() - createStart).count());
    auto measure = [&](const char* name, const std::function<void(Game&)>& setUp) {
        GameOptions o;
        o.assetsDir = assetsDir;
        o.headless = false;
        o.echoLog = false;
        Game game(o);
        setUp(game);
        ui::UiRenderer ui(*window, game.world(), game.registry(), ui::fontFileIn(game.assets().root()));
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
    // The character carousel with the caped hero and his aura: past the loading screen (its
    // 8 s of game time stepped undrawn), then the Start and Right buttons' work.
    measure("carousel", [](Game& g) {
        g.world().loadSceneNow(0);
        for (int i = 0; i < 8 * 60; ++i) g.world().step(1.0 / 60.0);
        if (Menu_Manager* menu = Menu_Manager::Instance.get()) {
            menu->ButtonManager(buttons::Start);
            menu->Right();
        }
    });
    measure("boxes2000", [](Game& g) { render::buildBoxField(g.world(), 2000); });

    // The gameplay city at each quality level: half of the time down the street, half over the
    // roofs. The camera is placed after the world's step (so after the orbit camera's own move)
    // and before drawing, at the point of the path that the elapsed time gives, so every level
    // sees the same path whatever its frame rate.
    for (GraphicsQuality quality : {GraphicsQuality::Low, GraphicsQuality::Medium, GraphicsQuality::High}) {
        GameOptions o;
        o.assetsDir = assetsDir;
        o.headless = false;
        o.echoLog = false;
        Game game(o);
        World& world = game.world();
        if (!world.loadSceneNow(3)) {
            std::fprintf(stderr, "stormcity: the gameplay scene does not load\n");
            return 2;
        }
        render::applyGraphicsQuality(renderer->options(), quality);
        ui::UiRenderer ui(*window, world, game.registry(), ui::fontFileIn(game.assets().root()));
        struct Totals {
            int frames = 0;
            double wall = 0, stepCpu = 0, renderCpu = 0, ownCpu = 0;
            int64_t drawCalls = 0, shadowDrawCalls = 0, triangles = 0;
        };
        double lastDrawMs = 0;  // wall time of the last Renderer::render call
        auto frame = [&](double dt, const CameraPose& pose, Totals* totals) {
            window->pollEvents([&](const SDL_Event& e) { ui.processEvent(e); });
            const double c0 = threadCpuSeconds();
            world.step(dt);
            const double c1 = threadCpuSeconds();
            placeCamera(world, pose);
            const auto drawStart = SteadyClock::now();
            renderer->render(world);
            lastDrawMs = std::chrono::duration<double, std::milli>(SteadyClock::now() - drawStart).count();
            const double c2 = threadCpuSeconds();
            ui.beginFrame();
            ui.render();
            window->swap();
            if (!totals) return;
            const render::RenderStats& st = renderer->stats();
            ++totals->frames;
            totals->stepCpu += c1 - c0;
            totals->renderCpu += c2 - c1;
            totals->ownCpu += st.cpuSeconds;
            totals->drawCalls += st.drawCalls;
            totals->shadowDrawCalls += st.shadowDrawCalls;
            totals->triangles += st.triangles + st.shadowTriangles;
        };
        // Meshes and textures go to the GPU in the first frames, and shaders not drawn with before
        // are compiled: they are not in the averages, but the first frame's drawing time is shown.
        frame(1.0 / 60.0, streetPath(0), nullptr);
        const double firstMs = lastDrawMs;
        for (int i = 0; i < 9; ++i) frame(1.0 / 60.0, streetPath(0), nullptr);

        Totals paths[2];
        const CameraPath pathOf[2] = {streetPath, roofPath};
        for (int p = 0; p < 2; ++p) {
            const double length = seconds / 2;
            const auto start = SteadyClock::now();
            auto last = start;
            while (true) {
                const auto now = SteadyClock::now();
                const double t = std::chrono::duration<double>(now - start).count();
                if (t >= length) break;
                // Real time steps, capped as the game caps them.
                frame(std::min(std::chrono::duration<double>(now - last).count(), 1.0 / 3.0), pathOf[p](t / length),
                      &paths[p]);
                last = now;
            }
            paths[p].wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
        }
        Totals all;
        for (const Totals& p : paths) {
            all.frames += p.frames;
            all.wall += p.wall;
            all.stepCpu += p.stepCpu;
            all.renderCpu += p.renderCpu;
            all.ownCpu += p.ownCpu;
            all.drawCalls += p.drawCalls;
            all.shadowDrawCalls += p.shadowDrawCalls;
            all.triangles += p.triangles;
        }
        const double n = std::max(all.frames, 1);
        const glm::ivec2 size = window->drawableSize();
        const std::string name = "city " + std::string(levelName(quality));
        std::printf(
            "%-12s %dx%d  %5d frames in %.2f s  %6.1f fps (street %.1f, roofs %.1f)  game CPU %.2f ms/frame "
            "(step %.2f + renderer %.2f; whole submission %.2f)  %.0f draw calls (%.0f shadow)  %.0f triangles  "
            "first draw %.1f ms\n",
            name.c_str(), size.x, size.y, all.frames, all.wall, all.frames / all.wall,
            paths[0].frames / paths[0].wall, paths[1].frames / paths[1].wall,
            (all.stepCpu + all.ownCpu) / n * 1e3, all.stepCpu / n * 1e3, all.ownCpu / n * 1e3,
            all.renderCpu / n * 1e3, double(all.drawCalls) / n, double(all.shadowDrawCalls) / n,
            double(all.triangles) / n, firstMs);
        std::fflush(stdout);
        if (picturesDir) {
            for (int p = 0; p < 2; ++p) {
                frame(1.0 / 60.0, pathOf[p](0.5), nullptr);
                const auto file = *picturesDir / ("city-" + std::string(levelName(quality)) +
                                                  (p == 0 ? "-street.png" : "-roofs.png"));
                // The picture is read from the back buffer: draw the frame again without swapping.
                placeCamera(world, pathOf[p](0.5));
                renderer->render(world);
                ui.beginFrame();
                ui.render();
                std::string why;
                if (!window->savePng(file, &why)) std::fprintf(stderr, "stormcity: %s\n", why.c_str());
                window->swap();
            }
        }
    }
    renderer.reset();
    return 0;
}

}  // namespace sc
