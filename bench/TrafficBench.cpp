// What driving costs per frame: 10,000 traffic agents on long routes (100 loops of 400 waypoints,
// 100 agents on each), one frame of 1/60 s at a time, beside a plain loop that does the same
// arithmetic on arrays (distance to the next waypoint, the turn towards it, the speed update and
// the move) for as many vehicles. Both drive for as long as the benchmark runs, so they stay on
// their routes and pass waypoints as they go.
//
//   build/stormcity_bench --benchmark_filter=Traffic

#include "app/Game.h"
#include "city/TrafficAgent.h"
#include "city/TrafficWayPoint.h"
#include "platform/core/Math.h"
#include "platform/core/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRoutes = 100;
constexpr int kNodes = 400;  // waypoints a route
constexpr int kAgentsPerRoute = 100;
constexpr float kRadius = 1000.0f;   // m: each route is a circle, 15.7 m between waypoints
constexpr float kDt = 1.0f / 60.0f;  // s

sc::Vec3 nodePosition(int route, int node) {
    const float a = 2.0f * float(M_PI) * float(node) / float(kNodes);
    return {kRadius * std::sin(a), float(route) * 3.0f, kRadius * std::cos(a)};
}

struct AgentCity {
    std::unique_ptr<sc::Game> game;
    size_t agents = 0;

    AgentCity() {
        sc::GameOptions options;
        options.assetsDir = sc::defaultAssetsDir();
        options.echoLog = false;
        game = std::make_unique<sc::Game>(options);
        sc::World& world = game->world();
        for (int r = 0; r < kRoutes; ++r) {
            std::vector<TrafficWayPoint*> nodes;
            for (int n = 0; n < kNodes; ++n) {
                sc::GameObject& o = world.createObject("W");
                o.transform().setPosition(nodePosition(r, n));
                nodes.push_back(&o.addComponent<TrafficWayPoint>());
            }
            for (int n = 0; n < kNodes; ++n) nodes[n]->nextWayPoint = nodes[(n + 1) % kNodes];
            for (int a = 0; a < kAgentsPerRoute; ++a) {
                const int at = a * (kNodes / kAgentsPerRoute);
                sc::GameObject& o = world.createObject("Car");
                o.transform().setPosition(nodePosition(r, at));
                o.transform().setRotation(sc::math::lookRotation(nodePosition(r, at + 1) - nodePosition(r, at)));
                auto& agent = o.addComponent<TrafficAgent>();
                agent.baseSpeed = agent.speed = 8.0f + 0.01f * float(a);
                agent.lastWayPoint = nodes[at];
                agent.nextWayPoint = nodes[(at + 1) % kNodes];
                ++agents;
            }
        }
        game->frame(kDt);
    }
};

void BM_TrafficAgents(benchmark::State& state) {
    static AgentCity city;
    for (auto _ : state) city.game->frame(kDt);
    state.counters["agents"] = double(city.agents);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(city.agents));
}
BENCHMARK(BM_TrafficAgents)->Unit(benchmark::kMicrosecond);

// The same driving on arrays: for each vehicle its pose, speed and the index of the node it
// drives to; the nodes of all routes in one array.
struct PlainTraffic {
    std::vector<sc::Vec3> nodes;
    std::vector<int> next, route;
    std::vector<sc::Vec3> position;
    std::vector<sc::Quat> rotation;
    std::vector<float> speed, base, waitBuffer;

    PlainTraffic() {
        for (int r = 0; r < kRoutes; ++r)
            for (int n = 0; n < kNodes; ++n) nodes.push_back(nodePosition(r, n));
        for (int r = 0; r < kRoutes; ++r)
            for (int a = 0; a < kAgentsPerRoute; ++a) {
                const int at = a * (kNodes / kAgentsPerRoute);
                route.push_back(r);
                next.push_back((at + 1) % kNodes);
                position.push_back(nodePosition(r, at));
                rotation.push_back(sc::math::lookRotation(nodePosition(r, at + 1) - nodePosition(r, at)));
                base.push_back(8.0f + 0.01f * float(a));
                speed.push_back(base.back());
                waitBuffer.push_back(0);
            }
    }

    void step(float dt) {
        for (size_t i = 0; i < position.size(); ++i) {
            const int offset = route[i] * kNodes;
            sc::Vec3 target = nodes[offset + next[i]];
            if (glm::distance(position[i], target) < 0.7f) {
                next[i] = (next[i] + 1) % kNodes;
                target = nodes[offset + next[i]];
            }
            const sc::Vec3 to = target - position[i];
            sc::Quat look = sc::math::lookRotation(to, sc::math::kUp);
            if (glm::dot(rotation[i], look) < 0) look = -look;
            const float t = std::clamp(dt * std::max(2.0f * speed[i], 2.0f), 0.0f, 1.0f);
            rotation[i] = glm::normalize(rotation[i] * (1 - t) + look * t);
            speed[i] += (base[i] - speed[i]) * 0.5f;
            if (speed[i] < 0) {
                waitBuffer[i] += dt;
                speed[i] = 0;
            }
            if (waitBuffer[i] > 0) speed[i] = 0;
            waitBuffer[i] = std::clamp(waitBuffer[i] - dt, 0.0f, 5.0f);
            const sc::Vec3 forward = rotation[i] * sc::math::kForward;
            speed[i] *= glm::dot(glm::normalize(to), forward);
            position[i] += forward * speed[i] * dt;
        }
    }
};

void BM_TrafficPlainArrays(benchmark::State& state) {
    static PlainTraffic traffic;
    for (auto _ : state) {
        traffic.step(kDt);
        benchmark::ClobberMemory();
    }
    state.counters["agents"] = double(traffic.position.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(traffic.position.size()));
}
BENCHMARK(BM_TrafficPlainArrays)->Unit(benchmark::kMicrosecond);

// A frame of an empty world: what every frame costs before any component runs.
void BM_TrafficEmptyFrame(benchmark::State& state) {
    sc::GameOptions options;
    options.assetsDir = sc::defaultAssetsDir();
    options.echoLog = false;
    sc::Game game(options);
    game.frame(kDt);
    for (auto _ : state) game.frame(kDt);
}
BENCHMARK(BM_TrafficEmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
