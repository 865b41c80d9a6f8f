// The cost of trails in a busy fight: 200 tracers (90 m/s, 0.04 s long, a point each 0.2 m) and
// 20 missile smoke trails (1.5 s long, a point each 0.5 m), each frame at 1/60 s kept up to date
// and turned into camera-facing strips as the renderer does (CPU only, no GL), beside the same
// frame of the same objects moving without trails.
//
//   build/stormcity_bench --benchmark_filter=Trail

#include "app/Game.h"
#include "platform/core/World.h"
#include "platform/render/Ribbon.h"
#include "platform/render/TrailRenderer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Flies its object along a straight line through the origin, round and round a 200 m stretch.
class Flyer : public sc::Component {
public:
    sc::Vec3 start{0}, velocity{0};
    void Update() override {
        const float t = std::fmod(time(), 200.0f / glm::length(velocity));
        transform().setPosition(start + velocity * t);
    }
};

struct Fight {
    std::unique_ptr<sc::Game> game;
    std::vector<const sc::render::TrailRenderer*> trails;
    std::filesystem::path assets;

    explicit Fight(bool withTrails) {
        assets = std::filesystem::temp_directory_path() / ("stormcity-trail-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(assets / "scenes");
        std::ofstream(assets / "scenes" / "scenes.json") << R"({"scenes": ["empty"]})";
        std::ofstream(assets / "scenes" / "empty.json") << R"({"objects": []})";
        sc::GameOptions o;
        o.assetsDir = assets;
        o.headless = true;
        o.echoLog = false;
        game = std::make_unique<sc::Game>(o);
        game->world().loadSceneNow(0);
        for (int i = 0; i < 220; ++i) {
            const bool tracer = i < 200;
            sc::GameObject& obj = game->world().createObject(tracer ? "Tracer" : "Missile");
            Flyer& f = obj.addComponent<Flyer>();
            f.start = {float(i % 20) * 3.0f - 30.0f, 1.0f + float(i / 20), -100.0f};
            f.velocity = {0.0f, 0.0f, 90.0f};
            if (!withTrails) continue;
            auto& t = obj.addComponent<sc::render::TrailRenderer>();
            t.time = tracer ? 0.04f : 1.5f;
            t.minVertexDistance = tracer ? 0.2f : 0.5f;
            trails.push_back(&t);
        }
        for (int i = 0; i < 120; ++i) game->frame();  // the trails grown to their length
    }
    ~Fight() {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(assets, ec);
    }
};

void frameWith(benchmark::State& state, bool withTrails) {
    Fight fight(withTrails);
    std::vector<sc::render::RibbonPoint> points;
    std::vector<sc::render::RibbonVertex> vertices;
    const sc::Vec3 camera{0, 5, -120};
    for (auto _ : state) {
        fight.game->frame();
        vertices.clear();
        for (const sc::render::TrailRenderer* t : fight.trails) {
            points.clear();
            t->appendRibbonPoints(points);
            sc::render::appendRibbon(points, camera, vertices);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = double(vertices.size());
}

void BM_TrailFrame(benchmark::State& state) { frameWith(state, true); }
void BM_TrailFrameBareMovers(benchmark::State& state) { frameWith(state, false); }

}  // namespace

BENCHMARK(BM_TrailFrame);
BENCHMARK(BM_TrailFrameBareMovers);
