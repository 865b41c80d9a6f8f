// The navigation mesh of a generated grid city shaped like the game's (about 470 × 470 m, streets
// at y = −14.5, raised sidewalks, some 300 towers, boundary walls): building it, loading it from
// the cache file, and one path across the city through Navigation::calculatePath beside a bare
// Detour findNearestPoly + findPath + findStraightPath on the same points (what the route line's
// per-frame query costs over Detour itself).
//
//   build-release/stormcity_bench --benchmark_filter=Nav

#include "platform/core/Log.h"
#include "platform/nav/Navigation.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kStreetY = -14.5f;
constexpr int kBlocks = 6;        // per side
constexpr float kBlock = 56.0f;   // metres, sidewalk included
constexpr float kStreet = 14.0f;  // metres between kerbs
constexpr float kPitch = kBlock + kStreet;
constexpr float kKerb = 0.15f;                                               // metres: sidewalks stand this far over the street
constexpr float kHalf = (kBlocks / 2.0f) * kPitch + kStreet / 2.0f + 20.0f;  // inner face of the walls

// Outward-wound box (tops are ground).
void box(sc::nav::NavInput& in, float x0, float y0, float z0, float x1, float y1, float z1) {
    const int base = int(in.vertices.size() / 3);
    for (int i = 0; i < 8; ++i) {
        in.vertices.push_back((i & 1) ? x1 : x0);
        in.vertices.push_back((i & 2) ? y1 : y0);
        in.vertices.push_back((i & 4) ? z1 : z0);
    }
    static constexpr int kTris[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
    for (const auto& t : kTris)
        for (int k : t) in.triangles.push_back(base + k);
}

sc::nav::NavInput gridCity() {
    sc::nav::NavInput in;
    box(in, -kHalf - 5, kStreetY - 0.6f, -kHalf - 5, kHalf + 5, kStreetY, kHalf + 5);  // ground and streets
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    const float first = -(kBlocks / 2.0f) * kPitch + kStreet / 2.0f;
    for (int bx = 0; bx < kBlocks; ++bx)
        for (int bz = 0; bz < kBlocks; ++bz) {
            const float x0 = first + float(bx) * kPitch, z0 = first + float(bz) * kPitch;
            box(in, x0, kStreetY, z0, x0 + kBlock, kStreetY + kKerb, z0 + kBlock);  // sidewalk slab
            // Eight towers per block on a 4 × 2 plot grid, 4 m in from the kerb.
            for (int i = 0; i < 8; ++i) {
                const float px = x0 + 4 + float(i % 4) * 12.0f, pz = z0 + 4 + float(i / 4) * 24.0f;
                const float h = 8 + 72 * next();
                box(in, px, kStreetY + kKerb, pz, px + 10, kStreetY + kKerb + h, pz + 20);
            }
        }
    const float wallTop = 300;
    box(in, -kHalf - 2, kStreetY, -kHalf - 2, kHalf + 2, wallTop, -kHalf);
    box(in, -kHalf - 2, kStreetY, kHalf, kHalf + 2, wallTop, kHalf + 2);
    box(in, -kHalf - 2, kStreetY, -kHalf, -kHalf, wallTop, kHalf);
    box(in, kHalf, kStreetY, -kHalf, kHalf + 2, wallTop, kHalf);
    return in;
}

// The game's settings (those of the city's NavMeshSurface).
sc::nav::NavBuildSettings citySettings() { return {}; }

// Opposite corners of the ring road: the longest route the route line draws.
const sc::Vec3 kFrom(-(kBlocks / 2.0f) * kPitch, kStreetY, -(kBlocks / 2.0f) * kPitch);
const sc::Vec3 kTo((kBlocks / 2.0f) * kPitch, kStreetY, (kBlocks / 2.0f) * kPitch - 3.0f);

void NavBuildGridCity(benchmark::State& state) {
    const sc::nav::NavInput city = gridCity();
    sc::Log log(nullptr, false);
    int tiles = 0;
    for (auto _ : state) {
        sc::nav::Navigation nav(log, "");
        std::string error;
        if (!nav.build(city, citySettings(), "", &error)) state.SkipWithError(error.c_str());
        tiles = nav.tileCount();
    }
    state.counters["triangles"] = double(city.triangles.size() / 3);
    state.counters["tiles"] = tiles;
}
BENCHMARK(NavBuildGridCity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void NavLoadGridCityFromCache(benchmark::State& state) {
    const sc::nav::NavInput city = gridCity();
    sc::Log log(nullptr, false);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("stormcity-navbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    {
        sc::nav::Navigation warm(log, dir);
        if (!warm.build(city, citySettings(), "city.navmesh", &error)) state.SkipWithError(error.c_str());
    }
    for (auto _ : state) {
        sc::nav::Navigation nav(log, dir);
        nav.build(city, citySettings(), "city.navmesh", &error);
        if (!nav.loadedFromCache()) state.SkipWithError("the cache file was not used");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(NavLoadGridCityFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// A built city mesh for the query benchmarks.
std::unique_ptr<sc::nav::Navigation> cityMesh(sc::Log& log, benchmark::State& state) {
    auto nav = std::make_unique<sc::nav::Navigation>(log, "");
    std::string error;
    if (!nav->build(gridCity(), citySettings(), "", &error)) state.SkipWithError(error.c_str());
    return nav;
}

void NavCalculatePathAcrossCity(benchmark::State& state) {
    sc::Log log(nullptr, false);
    const auto city = cityMesh(log, state);
    const sc::nav::Navigation& nav = *city;
    size_t corners = 0;
    for (auto _ : state) {
        sc::nav::NavMeshPath path;  // a new path each time, as the route line does
        if (!nav.calculatePath(kFrom, {kTo.x, -14.5f, kTo.z}, sc::nav::kAllAreas, path))
            state.SkipWithError("no path across the city");
        corners = path.corners.size();
        benchmark::DoNotOptimize(path.corners.data());
    }
    state.counters["corners"] = double(corners);
}
BENCHMARK(NavCalculatePathAcrossCity)->Unit(benchmark::kMicrosecond);

void NavBareDetourPathAcrossCity(benchmark::State& state) {
    sc::Log log(nullptr, false);
    const auto city = cityMesh(log, state);
    const dtNavMesh* mesh = city->detourMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(mesh, 16384);
    dtQueryFilter filter;
    const float extents[3] = {2, 4, 2};
    const float from[3] = {kFrom.x, kFrom.y, kFrom.z}, to[3] = {kTo.x, -14.5f, kTo.z};
    std::vector<dtPolyRef> polys(4096);
    std::vector<float> straight(4098 * 3);
    int corners = 0;
    for (auto _ : state) {
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        query->findNearestPoly(from, extents, &filter, &startRef, start);
        query->findNearestPoly(to, extents, &filter, &endRef, end);
        int count = 0;
        query->findPath(startRef, endRef, start, end, &filter, polys.data(), &count, int(polys.size()));
        query->findStraightPath(start, end, polys.data(), count, straight.data(), nullptr, nullptr, &corners,
                                count + 2);
        benchmark::DoNotOptimize(straight.data());
    }
    if (corners == 0) state.SkipWithError("no path across the city");
    state.counters["corners"] = corners;
    dtFreeNavMeshQuery(query);
}
BENCHMARK(NavBareDetourPathAcrossCity)->Unit(benchmark::kMicrosecond);

}  // namespace
