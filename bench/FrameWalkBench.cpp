// What the runtime itself costs per frame in the gameplay city (about 14,000 components): a
// frame at a time scale of 0 (no physics step) is the hook walks, the components' own Update and
// LateUpdate and the UI's pointer pass; beside it, the same frame of an empty world in the same
// run. And a search by type across the city, beside a direct getComponent on the object; and the
// hero's look for a vehicle within reach, asked every frame for the ENTER CAR button.
//
//   build/stormcity_bench --benchmark_filter=FrameWalk

#include "app/Game.h"
#include "hero/VehicleDriver.h"
#include "hero/Weapons.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/ui/UiInput.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct City {
    std::unique_ptr<sc::Game> game;
    std::unique_ptr<sc::ui::UiInput> ui;

    explicit City(bool load) {
        sc::GameOptions options;
        options.assetsDir = sc::defaultAssetsDir();
        options.echoLog = false;
        game = std::make_unique<sc::Game>(options);
        ui = std::make_unique<sc::ui::UiInput>(game->world());
        game->world().addHook(sc::FramePhase::Input, [this] { ui->update(); });
        if (load) game->world().loadSceneNow(3);
        game->frame();
    }
};

City& city() {
    static City c(true);
    return c;
}

City& empty() {
    static City c(false);
    return c;
}

// A frame at a time scale of 0: no physics step and no game time, so what remains is the walk
// over the hooks (Update, LateUpdate), the pointer pass and the end of the frame.
void frames(benchmark::State& state, City& c) {
    sc::World& world = c.game->world();
    const double scale = world.timeScale();
    world.setTimeScale(0);
    for (auto _ : state) {
        c.game->input().newFrame();
        c.game->frame();
    }
    world.setTimeScale(scale);
    state.counters["components"] = double(world.allComponents().size());
    state.counters["update_list"] = double(world.hookListSizes().update);
}

void BM_FrameWalkCity(benchmark::State& state) { frames(state, city()); }
BENCHMARK(BM_FrameWalkCity);

void BM_FrameWalkEmptyWorld(benchmark::State& state) { frames(state, empty()); }
BENCHMARK(BM_FrameWalkEmptyWorld);

void BM_FrameWalkFindWeaponsInCity(benchmark::State& state) {
    sc::World& world = city().game->world();
    if (!world.findObjectOfType<Weapons>()) {
        state.SkipWithError("no Weapons in the gameplay scene");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(world.findObjectOfType<Weapons>());
}
BENCHMARK(BM_FrameWalkFindWeaponsInCity);

void BM_FrameWalkGetWeaponsOnItsObject(benchmark::State& state) {
    Weapons* weapons = city().game->world().findObjectOfType<Weapons>();
    if (!weapons) {
        state.SkipWithError("no Weapons in the gameplay scene");
        return;
    }
    sc::GameObject& object = weapons->gameObject();
    for (auto _ : state) benchmark::DoNotOptimize(object.getComponent<Weapons>());
}
BENCHMARK(BM_FrameWalkGetWeaponsOnItsObject);

// Where he stands at the start (no vehicle in reach) and beside a parked one.
void vehicleInReach(benchmark::State& state, bool besideOne) {
    sc::World& world = city().game->world();
    auto* driver = world.findObjectOfType<VehicleDriver>();
    if (!driver) {
        state.SkipWithError("no VehicleDriver in the gameplay scene");
        return;
    }
    sc::Transform& hero = driver->transform();
    const sc::Vec3 start = hero.position();
    if (besideOne) {
        sc::GameObject* parked = world.findPath("City/ParkedVehicles/Car00");
        if (!parked) {
            state.SkipWithError("no parked car City/ParkedVehicles/Car00");
            return;
        }
        hero.setPosition(parked->transform().position() + parked->transform().right() * 2.0f);
    }
    for (auto _ : state) benchmark::DoNotOptimize(driver->vehicleInReach());
    state.counters["found"] = driver->vehicleInReach() ? 1 : 0;
    hero.setPosition(start);
}

void BM_FrameWalkVehicleInReachInCity(benchmark::State& state) { vehicleInReach(state, false); }
BENCHMARK(BM_FrameWalkVehicleInReachInCity);

void BM_FrameWalkVehicleInReachBesideACar(benchmark::State& state) { vehicleInReach(state, true); }
BENCHMARK(BM_FrameWalkVehicleInReachBesideACar);

}  // namespace
