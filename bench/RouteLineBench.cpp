// The route line's refresh across the gameplay city (a fresh path each frame, laid into the
// line) beside a bare Detour query on the same two points: nearest polygons, findPath and
// findStraightPath into preallocated buffers. The aim is to stay within 1.2× of the bare query.
//
//   build/stormcity_bench --benchmark_filter=RouteLine

#include "app/Game.h"
#include "missions/pathFinder.h"
#include "platform/core/World.h"
#include "platform/nav/Navigation.h"
#include "platform/render/Components.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Across most of the city: from the north-west quarter to the hero in the south-east.
const sc::Vec3 kStart{-150, -14.5f, 150};
const sc::Vec3 kHero{140, 30, -130};  // flying: the route ends under it at street height

struct CityRoute {
    std::unique_ptr<sc::Game> game;
    pathFinder* finder = nullptr;
    sc::render::LineRenderer* line = nullptr;

    CityRoute() {
        sc::GameOptions options;
        options.assetsDir = sc::defaultAssetsDir();
        options.echoLog = false;
        game = std::make_unique<sc::Game>(options);
        sc::World& world = game->world();
        world.loadSceneNow(3);
        game->frame();
        sc::GameObject& start = world.createObject("BenchStart");
        start.transform().setPosition(kStart);
        sc::GameObject& hero = world.createObject("BenchHero");
        hero.transform().setPosition(kHero);
        sc::GameObject& route = world.createObject("BenchRoute");
        line = &route.addComponent<sc::render::LineRenderer>();
        finder = &route.addComponent<pathFinder>();
        finder->Startpoint = &start.transform();
        finder->EndPoint = &hero.transform();
        finder->line = line;
        game->frame();
    }
};

CityRoute& city() {
    static CityRoute route;  // the city loads once for both benchmarks
    return route;
}

void BM_RouteLineRefresh(benchmark::State& state) {
    CityRoute& c = city();
    for (auto _ : state) {
        c.finder->LateUpdate();
        benchmark::DoNotOptimize(c.line->positions.data());
    }
    state.counters["corners"] = double(c.line->positionCount());
    if (c.line->positionCount() < 2) state.SkipWithError("no route across the city");
}
BENCHMARK(BM_RouteLineRefresh);

void BM_RouteLineBareDetour(benchmark::State& state) {
    CityRoute& c = city();
    const dtNavMesh* mesh = c.game->world().navigation()->detourMesh();
    if (!mesh) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    dtNavMeshQuery query;
    query.init(mesh, 2048);
    dtQueryFilter filter;
    const float extents[3] = {2, 4, 2};
    const float start[3] = {kStart.x, kStart.y, kStart.z};
    const float end[3] = {kHero.x, pathFinder::kStreetHeight, kHero.z};
    dtPolyRef polys[256];
    float corners[256 * 3];
    int cornerCount = 0;
    for (auto _ : state) {
        dtPolyRef startRef = 0, endRef = 0;
        float startPt[3], endPt[3];
        query.findNearestPoly(start, extents, &filter, &startRef, startPt);
        query.findNearestPoly(end, extents, &filter, &endRef, endPt);
        int polyCount = 0;
        query.findPath(startRef, endRef, startPt, endPt, &filter, polys, &polyCount, 256);
        query.findStraightPath(startPt, endPt, polys, polyCount, corners, nullptr, nullptr, &cornerCount, 256);
        benchmark::DoNotOptimize(corners);
    }
    state.counters["corners"] = double(cornerCount);
}
BENCHMARK(BM_RouteLineBareDetour);

}  // namespace
