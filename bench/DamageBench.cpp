// The cost of one physics step with the hero's damage dealers in flight: 500 lightning bolts
// (LightningStrike on a trigger sphere of 1.2 m radius, a rigid body without gravity, 100 m/s)
// crossing a 200 m × 100 m street block of 100 gangsters (tag "Enemy", EnemyAI, kinematic body,
// 0.35 m capsule) and 100 parked vehicles (tag "IaCar", Traffic_Car, kinematic body, car-sized
// box). A bolt that leaves the block is put back at its far side, so every step has the same
// crowd. The step includes the trigger callbacks, i.e. LightningStrike's health subtractions;
// the targets' own per-frame polls are not run (a dead target stays in place).
//
//   build/stormcity_bench --benchmark_filter=Damage

#include "app/Game.h"
#include "city/EnemyAI.h"
#include "city/Traffic_Car.h"
#include "hero/LightningStrike.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace physics = sc::physics;

constexpr int kEnemies = 100;
constexpr int kVehicles = 100;
constexpr int kDealers = 500;
constexpr float kStep = float(sc::Clock::kFixedStep);
constexpr float kBoltSpeed = 100.0f;  // m/s
constexpr int kBoltDamage = 15;
// The block: x in [-100, 100], z in [0, 100]; bolts fly along +z from z = -10 to 110.
constexpr float kStartZ = -10.0f, kEndZ = 110.0f;

struct Street {
    std::unique_ptr<sc::Game> game;
    std::vector<EnemyAI*> enemies;
    std::vector<Traffic_Car*> vehicles;
    std::vector<physics::Rigidbody*> bolts;
};

std::unique_ptr<Street> makeStreet() {
    auto street = std::make_unique<Street>();
    sc::GameOptions options;
    options.assetsDir = sc::defaultAssetsDir();
    options.headless = true;
    options.echoLog = false;
    street->game = std::make_unique<sc::Game>(options);
    sc::World& world = street->game->world();
    street->game->frame();

    // A 20 × 10 grid of 10 m cells, gangsters and vehicles in alternate cells.
    for (int i = 0; i < kEnemies + kVehicles; ++i) {
        const sc::Vec3 at{float(i % 20) * 10.0f - 95.0f, 0, float(i / 20) * 10.0f + 5.0f};
        const bool enemy = i % 2 == 0;
        sc::GameObject& o = world.createObject((enemy ? "Enemy" : "Vehicle") + std::to_string(i));
        o.transform().setPosition(at);
        o.setTag(enemy ? "Enemy" : "IaCar");
        physics::Rigidbody& body = o.addComponent<physics::Rigidbody>();
        body.setKinematic(true);
        body.setUseGravity(false);
        if (enemy) {
            street->enemies.push_back(&o.addComponent<EnemyAI>());
            auto& capsule = o.addComponent<physics::CapsuleCollider>();
            capsule.setRadius(0.35f);
            capsule.setHeight(1.8f);
            capsule.setCenter({0, 0.9f, 0});
        } else {
            street->vehicles.push_back(&o.addComponent<Traffic_Car>());
            body.setMass(1200);
            auto& box = o.addComponent<physics::BoxCollider>();
            box.setSize({1.9f, 1.4f, 4.2f});
            box.setCenter({0, 0.8f, 0});
        }
    }

    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(-100, 100), y(0.3f, 1.5f), z(kStartZ, kEndZ);
    for (int i = 0; i < kDealers; ++i) {
        sc::GameObject& o = world.createObject("Bolt" + std::to_string(i));
        o.setLayer(physics::Layers::IgnoreRaycast);
        o.transform().setPosition({x(random), y(random), z(random)});
        physics::Rigidbody& body = o.addComponent<physics::Rigidbody>();
        body.setMass(0.2f);
        body.setUseGravity(false);
        auto& sphere = o.addComponent<physics::SphereCollider>();
        sphere.setTrigger(true);
        sphere.setRadius(1.2f);
        auto& dealer = o.addComponent<LightningStrike>();
        dealer.isPower = true;
        dealer.Damagetoobj = kBoltDamage;
        body.setVelocity({0, 0, kBoltSpeed});
        street->bolts.push_back(&body);
    }
    // One step so that every body is in the simulation and the first contacts are behind us.
    street->game->physics().step(kStep);
    return street;
}

// Hit points taken from all targets so far, in bolt hits.
double hits(const Street& s) {
    long taken = 0;
    for (const EnemyAI* e : s.enemies) taken += 30 - e->EnemyHealth;
    for (const Traffic_Car* v : s.vehicles) taken += 50 - v->Carhealth;
    return double(taken) / kBoltDamage;
}

void BM_DamageDealersStep(benchmark::State& state) {
    std::unique_ptr<Street> street = makeStreet();
    physics::PhysicsWorld& world = street->game->physics();
    const double before = hits(*street);
    int64_t steps = 0;
    for (auto _ : state) {
        // The bolts that have left the block go back to its far side (a teleport, as a new spawn).
        for (physics::Rigidbody* bolt : street->bolts) {
            const sc::Vec3 p = bolt->position();
            if (p.z > kEndZ) bolt->setPosition({p.x, p.y, p.z - (kEndZ - kStartZ)});
        }
        world.step(kStep);
        ++steps;
    }
    state.counters["bodies"] = double(world.bodyCount());
    state.counters["colliders"] = double(world.colliderCount());
    state.counters["hits/step"] = steps ? (hits(*street) - before) / double(steps) : 0.0;
}
BENCHMARK(BM_DamageDealersStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
