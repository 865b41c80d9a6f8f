// Scene loads and template spawns of the game's own assets: the gameplay scene built from its
// file (cold: a fresh asset library that reads and checks every template; warm: templates
// already read), and one LightningBolt copy, built detached and thrown away.
//
//   build/stormcity_bench --benchmark_filter=Load

#include "app/Game.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kGameplayScene = 3;

std::unique_ptr<sc::Game> quietGame() {
    sc::GameOptions o;
    o.assetsDir = sc::defaultAssetsDir();
    o.echoLog = false;
    return std::make_unique<sc::Game>(o);
}

// A fresh game each time, so every template is read and checked again.
void LoadGameplayCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = quietGame();
        state.ResumeTiming();
        if (!game->world().loadSceneNow(kGameplayScene)) state.SkipWithError("the gameplay scene did not load");
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadGameplayCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same scene again in the same game: templates are cached.
void LoadGameplayWarm(benchmark::State& state) {
    auto game = quietGame();
    game->world().loadSceneNow(kGameplayScene);
    for (auto _ : state)
        if (!game->world().loadSceneNow(kGameplayScene)) state.SkipWithError("the gameplay scene did not load");
}
BENCHMARK(LoadGameplayWarm)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a thrown bolt costs to build, without its lifecycle calls.
void SpawnLightningBolt(benchmark::State& state) {
    auto game = quietGame();
    const sc::PrefabRef bolt = game->assets().prefab(game->world(), "LightningBolt");
    for (auto _ : state) {
        std::unique_ptr<sc::GameObject> copy = bolt->build(game->world());
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(SpawnLightningBolt)->Unit(benchmark::kMicrosecond);

// The same, put into the scene (Awake, OnEnable) and destroyed again.
void InstantiateLightningBolt(benchmark::State& state) {
    auto game = quietGame();
    sc::World& world = game->world();
    const sc::PrefabRef bolt = game->assets().prefab(world, "LightningBolt");
    world.step(1.0 / 60.0);
    for (auto _ : state) {
        sc::GameObject* copy = world.instantiate(*bolt, {0, 1, 0}, sc::Quat(1, 0, 0, 0));
        world.destroy(*copy, true);
    }
}
BENCHMARK(InstantiateLightningBolt)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Reading the largest template file (the city, about 1 MB) into a JSON document: the part of
// a cold gameplay load that no prepared form removes.
void ReadCityTemplateFile(benchmark::State& state) {
    const auto file = sc::defaultAssetsDir() / "prefabs" / "City.json";
    for (auto _ : state) benchmark::DoNotOptimize(sc::readJsonFile(file));
}
BENCHMARK(ReadCityTemplateFile)->Unit(benchmark::kMillisecond);

// Reading the city template and building its original tree, what its first use costs.
void LoadCityTemplate(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = quietGame();
        state.ResumeTiming();
        benchmark::DoNotOptimize(game->assets().prefab(game->world(), "City"));
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadCityTemplate)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
