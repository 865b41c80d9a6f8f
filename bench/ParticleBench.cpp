// What the particle effects cost: a vehicle's Blast (the game's own template: fire, smoke,
// debris, sparks, a ground ring, glowing spheres) going off again and again, beside the same
// world without it, in the same run.
//
//   build/stormcity_bench --benchmark_filter=Particle                 (headless: the game's frame)
//   xvfb-run -a -s "-screen 0 1280x720x24" build/stormcity_bench --benchmark_filter=ParticleDraw
//
// ParticleFrame*: one 1/60 s frame of a headless world (the emitters' bookkeeping, the blast's
// lifecycle). ParticleDraw*: one drawn 960 x 540 frame of a street-sized ground and a camera 14 m
// away, read back so that the GPU's work is counted. A new blast every 2.5 s of game time (its
// life), so each frame has one in some stage of its life.

#include "app/Game.h"
#include "platform/render/Components.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kBlastEvery = 150;  // frames: 2.5 s

std::unique_ptr<sc::Game> quietGame() {
    sc::GameOptions o;
    o.assetsDir = sc::defaultAssetsDir();
    o.echoLog = false;
    o.headless = true;
    return std::make_unique<sc::Game>(o);
}

// A ground, a light and a camera looking at the origin from 14 m.
void buildStage(sc::World& world) {
    sc::GameObject& ground = world.createObject("Ground");
    ground.transform().setLocalScale({40, 0.1f, 40});
    ground.addComponent<sc::render::MeshFilter>().mesh = sc::render::Mesh::builtIn("Box");
    ground.addComponent<sc::render::MeshRenderer>().color = {0.35f, 0.35f, 0.37f, 1};
    world.createObject("Sun").transform().setEulerAngles({50, -30, 0});
    world.findPath("Sun")->addComponent<sc::render::Light>();
    sc::GameObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.addComponent<sc::render::Camera>();
    cam.transform().setPosition({0, 4, -14});
    cam.transform().lookAt({0, 2, 0});
}

// One frame; every kBlastEvery frames (from the first) a new blast at the origin when `blasts`.
void frame(sc::Game& game, const sc::PrefabRef& blast, int64_t& n, bool blasts) {
    if (blasts && n % kBlastEvery == 0) game.world().instantiate(*blast, {0, 0, 0}, sc::Quat(1, 0, 0, 0));
    ++n;
    game.world().step(kFrame);
}

void particleFrame(benchmark::State& state, bool blasts) {
    auto game = quietGame();
    buildStage(game->world());
    const sc::PrefabRef blast = game->assets().prefab(game->world(), "Blast");
    int64_t n = 0;
    for (int i = 0; i < 20; ++i) frame(*game, blast, n, blasts);
    // What is alive a third of a second into the first blast, to show the frames are not empty.
    int alive = 0;
    for (const auto* ps : game->world().findObjectsOfType<sc::render::ParticleSystem>()) alive += ps->aliveCount();
    state.counters["particlesAt0.33s"] = alive;
    for (auto _ : state) frame(*game, blast, n, blasts);
}
void ParticleFrameBlast(benchmark::State& state) { particleFrame(state, true); }
void ParticleFrameEmpty(benchmark::State& state) { particleFrame(state, false); }
BENCHMARK(ParticleFrameEmpty)->Unit(benchmark::kMicrosecond)->Iterations(1500);
BENCHMARK(ParticleFrameBlast)->Unit(benchmark::kMicrosecond)->Iterations(1500);

void particleDraw(benchmark::State& state, bool blasts) {
    sc::WindowOptions options;
    options.width = 960;
    options.height = 540;
    options.hidden = true;
    options.vsync = false;
    std::string error;
    auto window = sc::Window::open(options, &error);
    if (!window) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    auto renderer = sc::render::Renderer::create(*window, &error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    {
        auto game = quietGame();
        buildStage(game->world());
        const sc::PrefabRef blast = game->assets().prefab(game->world(), "Blast");
        int64_t n = 0;
        int w = 0, h = 0;
        double particles = 0, calls = 0;
        for (int i = 0; i < 10; ++i) frame(*game, blast, n, blasts);
        for (auto _ : state) {
            frame(*game, blast, n, blasts);
            renderer->render(game->world());
            benchmark::DoNotOptimize(window->readPixels(w, h).data());
            particles += renderer->stats().particles;
            calls += renderer->stats().drawCalls;
        }
        state.counters["particles"] = particles / double(state.iterations());
        state.counters["drawCalls"] = calls / double(state.iterations());
    }
    renderer.reset();
}
void ParticleDrawBlast(benchmark::State& state) { particleDraw(state, true); }
void ParticleDrawEmpty(benchmark::State& state) { particleDraw(state, false); }
BENCHMARK(ParticleDrawEmpty)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();
BENCHMARK(ParticleDrawBlast)->Unit(benchmark::kMillisecond)->Iterations(300)->UseRealTime();

}  // namespace
