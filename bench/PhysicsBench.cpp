// The cost of one physics step with 300 dynamic bodies (boxes and spheres) among the city's static
// colliders: half of them have come to rest, the other half are dropped again one per step, so
// most of those are falling at any time. The city is the gameplay City prefab when the assets
// have it (its navigation surface left out: building that is not physics), else a grid of 300
// static boxes of building size on a ground slab; the label says which. A second benchmark
// times the sphere cast the hero's ground test makes every step.
//
//   build/stormcity_bench --benchmark_filter=Physics

#include "app/Game.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace physics = sc::physics;

constexpr int kBodies = 300;
constexpr int kGridBuildings = 300;
constexpr float kStep = float(sc::Clock::kFixedStep);

struct CityScene {
    std::unique_ptr<sc::Game> game;
    std::string label;
    sc::Vec3 low{0}, high{0};  // the box bodies are dropped over (metres)
    std::vector<physics::Rigidbody*> bodies;
    size_t nextDrop = 0;
    std::mt19937 random{7};

    sc::Vec3 dropPoint() {
        std::uniform_real_distribution<float> x(low.x, high.x), z(low.z, high.z), y(high.y + 5, high.y + 25);
        return {x(random), y(random), z(random)};
    }
};

std::unique_ptr<sc::Game> makeGame() {
    sc::GameOptions options;
    options.assetsDir = sc::defaultAssetsDir();
    options.headless = true;
    options.echoLog = false;
    return std::make_unique<sc::Game>(options);
}

// The City prefab at the origin; false when the assets have none.
bool loadCity(CityScene& scene) {
    sc::Game& game = *scene.game;
    if (!std::filesystem::exists(game.assets().root() / "prefabs" / "City.json")) return false;
    sc::PrefabRef prefab = game.assets().prefab(game.world(), "City");
    std::unique_ptr<sc::GameObject> city = prefab->build(game.world());
    if (sc::Transform* navigation = city->transform().find("Navigation")) navigation->gameObject().setActive(false);
    game.world().adopt(std::move(city));
    return true;
}

void buildGrid(sc::Game& game) {
    sc::World& world = game.world();
    sc::GameObject& ground = world.createObject("Ground");
    ground.transform().setPosition({0, -0.5f, 0});
    ground.addComponent<physics::BoxCollider>().setSize({1000, 1, 1000});
    for (int i = 0; i < kGridBuildings; ++i) {
        sc::GameObject& b = world.createObject("Building" + std::to_string(i));
        const float x = float(i % 20) * 40 - 380, z = float(i / 20) * 40 - 280;
        b.transform().setPosition({x, 15, z});
        b.addComponent<physics::BoxCollider>().setSize({20, 30, 20});
    }
}

std::unique_ptr<CityScene> makeScene() {
    auto scene = std::make_unique<CityScene>();
    scene->game = makeGame();
    sc::Game& game = *scene->game;
    game.frame();
    const bool city = loadCity(*scene);
    if (!city) buildGrid(game);

    // Drop over the static colliders' area (the wide ground slabs aside), from above the highest.
    scene->low = sc::Vec3(std::numeric_limits<float>::max());
    scene->high = sc::Vec3(std::numeric_limits<float>::lowest());
    int statics = 0;
    for (physics::Collider* c : game.world().findObjectsOfType<physics::Collider>()) {
        ++statics;
        const physics::Bounds b = c->bounds();
        if (b.extents.x > 150 || b.extents.z > 150) continue;
        scene->low = glm::min(scene->low, b.min());
        scene->high = glm::max(scene->high, b.max());
    }
    scene->label = city ? "City prefab, " + std::to_string(statics) + " static colliders"
                        : "no City prefab: grid of " + std::to_string(kGridBuildings) + " static boxes";

    for (int i = 0; i < kBodies; ++i) {
        sc::GameObject& o = game.world().createObject("Body" + std::to_string(i));
        o.transform().setPosition(scene->dropPoint());
        physics::Rigidbody& rb = o.addComponent<physics::Rigidbody>();
        if (i % 2 == 0) o.addComponent<physics::BoxCollider>();
        else o.addComponent<physics::SphereCollider>();
        scene->bodies.push_back(&rb);
    }
    // Let everything land once: the first half stays where it comes to rest.
    for (int i = 0; i < 300; ++i) game.physics().step(kStep);
    return scene;
}

void BM_PhysicsStepCity(benchmark::State& state) {
    std::unique_ptr<CityScene> scene = makeScene();
    physics::PhysicsWorld& world = scene->game->physics();
    for (auto _ : state) {
        // One of the falling half goes back up each step.
        physics::Rigidbody& rb = *scene->bodies[kBodies / 2 + scene->nextDrop];
        scene->nextDrop = (scene->nextDrop + 1) % (kBodies / 2);
        rb.setPosition(scene->dropPoint());
        rb.setVelocity({0, 0, 0});
        world.step(kStep);
    }
    int sleeping = 0;
    for (physics::Rigidbody* rb : scene->bodies) sleeping += rb->isSleeping() ? 1 : 0;
    state.SetLabel(scene->label);
    state.counters["bodies"] = double(world.bodyCount());
    state.counters["colliders"] = double(world.colliderCount());
    state.counters["sleeping"] = double(sleeping);
}
BENCHMARK(BM_PhysicsStepCity)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The hero's ground test: a 0.5-m sphere cast 0.7 m down, somewhere over the city.
void BM_PhysicsGroundSphereCast(benchmark::State& state) {
    std::unique_ptr<CityScene> scene = makeScene();
    physics::PhysicsWorld& world = scene->game->physics();
    std::vector<sc::Vec3> origins;
    for (int i = 0; i < 1024; ++i) {
        sc::Vec3 p = scene->dropPoint();
        physics::RaycastHit hit;
        if (world.raycast(p, {0, -1, 0}, hit)) p.y = hit.point.y + 1.0f;  // standing on whatever is below
        origins.push_back(p);
    }
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        physics::RaycastHit hit;
        hits += world.sphereCast(origins[i++ % origins.size()], 0.5f, {0, -1, 0}, hit, 0.7f) ? 1 : 0;
    }
    state.SetLabel(scene->label);
    state.counters["hit share"] = double(hits) / double(std::max<size_t>(1, i));
}
BENCHMARK(BM_PhysicsGroundSphereCast)->Unit(benchmark::kMicrosecond);

}  // namespace
