// Damage on contact and the kick: LightningStrike's subtraction and death-effect flag, its expiry,
// the game's projectile and strike templates really flying through targets with physics, and
// SuperKick pushing the first vehicle it touches while armed. Headless, on the deterministic
// clock: one physics step (0.02 s) per frame.

#include "city/EnemyAI.h"
#include "city/Traffic_Car.h"
#include "hero/LightningStrike.h"
#include "hero/SuperKick.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using sc::Vec3;

constexpr double kStep = sc::Clock::kFixedStep;  // s: one frame = one physics step here

// The templates of the hero's powers and weapons (tools/make_effect_prefabs.py).
const std::vector<std::string> kSpawned = {"LightningBolt", "SkyLightningStrike", "ThrownHammer", "RifleBullet",
                                           "Missile"};
const std::vector<std::string> kHeld = {"ThrowLightningGlow", "SkyLightningGlow", "LaserBeam", "WaveInwards",
                                        "WaveOutwards", "WaveParticles", "ShieldBubble", "HammerInHand",
                                        "RifleInHand", "MuzzleFlash", "MissileFlash"};

// A gangster's body as the Gangster template has it (tag, kinematic body, 0.35 m capsule) and a
// parked car as the vehicle templates have it, without their models and agents.
std::string enemyObject(const std::string& name, Vec3 p) {
    return R"({"name": ")" + name + R"(", "tag": "Enemy", "position": [)" + std::to_string(p.x) + "," +
           std::to_string(p.y) + "," + std::to_string(p.z) + R"(], "components": [
        {"type": "EnemyAI"},
        {"type": "Rigidbody", "mass": 70, "useGravity": false, "isKinematic": true},
        {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "direction": 1, "center": [0, 0.9, 0]}]})";
}
std::string vehicleObject(const std::string& name, Vec3 p) {
    return R"({"name": ")" + name + R"(", "tag": "IaCar", "position": [)" + std::to_string(p.x) + "," +
           std::to_string(p.y) + "," + std::to_string(p.z) + R"(], "components": [
        {"type": "Traffic_Car"},
        {"type": "Rigidbody", "mass": 1200, "isKinematic": true},
        {"type": "BoxCollider", "center": [0, 0.8, 0], "size": [1.9, 1.4, 4.2]}]})";
}

class Damage : public ::testing::Test {
protected:
    // Loads a scene of `objects` (a JSON list) with the real effect templates and their sound.
    void load(const std::string& objects) {
        for (const auto* list : {&kSpawned, &kHeld})
            for (const std::string& name : *list) sc::test::copyRealAssets(assets_, "prefabs/" + name + ".json");
        sc::test::copyRealAssets(assets_, "audio/sfx_hammer_return.wav");
        // What the templates show at their hits, and draw and play with.
        for (const char* name : {"BulletHit", "LightningHit", "MissileBlast"})
            sc::test::copyRealAssets(assets_, std::string("prefabs/") + name + ".json");
        sc::test::copyEffectAssets(assets_);
        const int index = assets_.scene("street", objects);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(world().loadSceneNow(index)) << world().failure().value_or("");
        frame();  // frame 0: everything has started
    }

    sc::World& world() { return game_->world(); }
    void frame() { game_->frame(kStep); }
    void run(double seconds) {
        const double end = world().clock().unscaledTime + seconds;
        while (world().clock().unscaledTime + 1e-9 < end) frame();
    }
    double now() const { return game_->world().clock().time; }
    template <class T>
    T& on(const char* path) {
        sc::GameObject* o = world().findPath(path, true);
        EXPECT_NE(o, nullptr) << path;
        T* c = o ? o->getComponent<T>() : nullptr;
        if (!c) throw std::runtime_error(std::string("no component on ") + path);
        return *c;
    }
    sc::GameObject& spawn(const std::string& name, Vec3 at, Vec3 velocity = {0, 0, 0}) {
        sc::GameObject* copy = world().instantiate(*game_->assets().prefab(world(), name), at, sc::Quat(1, 0, 0, 0));
        if (!copy) throw std::runtime_error("could not spawn " + name);
        if (auto* body = copy->getComponent<sc::physics::Rigidbody>(); body && !body->isKinematic)
            body->setVelocity(velocity);
        return *copy;
    }
    // A dealer made in code, for the contact rule on its own (no physics: the hook is called).
    LightningStrike& dealer(int damage, bool isPower, bool isBullet, bool isAxe) {
        auto& d = world().createObject("Dealer").addComponent<LightningStrike>();
        d.Damagetoobj = damage;
        d.isPower = isPower;
        d.isBullet = isBullet;
        d.isAxe = isAxe;
        return d;
    }
    std::vector<std::string> logs(const char* level) {
        std::vector<std::string> out;
        for (const sc::Json& r : game_->memoryTrace()->records())
            if (r["kind"] == "log" && r["level"] == level) out.push_back(r["text"]);
        return out;
    }

    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
};

// ---- The contact rule --------------------------------------------------------------------------

TEST_F(Damage, ThirtyHealthDiesOnTheThirdHitOfTenAndAFourthOnlyLowersItFurther) {
    ASSERT_NO_FATAL_FAILURE(load("[" + enemyObject("Enemy", {0, 0, 0}) + "]"));
    EnemyAI& enemy = on<EnemyAI>("Enemy");
    auto& body = on<sc::physics::CapsuleCollider>("Enemy");
    LightningStrike& bullet = dealer(10, false, true, false);
    ASSERT_EQ(enemy.EnemyHealth, 30);

    const int expected[] = {20, 10, 0};
    for (int h : expected) {
        bullet.OnTriggerEnter(body);
        EXPECT_EQ(enemy.EnemyHealth, h);
        frame();
    }
    const double died = now();  // the enemy's first dead frame was the last one
    sc::Ref<sc::GameObject> alive = &enemy.gameObject();
    run(1.0);
    // The fourth hit: health −10 and the flag (set back by a power hit first); nothing else moves.
    enemy.UseDeathEffect = false;
    LightningStrike& bolt = dealer(10, true, false, false);
    bolt.OnTriggerEnter(body);
    EXPECT_EQ(enemy.EnemyHealth, -10);
    EXPECT_TRUE(enemy.UseDeathEffect);
    // The removal stays timed from the death, not from the last hit.
    while (now() < died + EnemyAI::REMOVAL_DELAY - 0.05) frame();
    EXPECT_TRUE(alive) << "removed early";
    run(0.1);
    EXPECT_FALSE(alive) << "removed 4.1 s after the death, whatever hit it later";
}

TEST_F(Damage, DeathEffectFlagFollowsTheAxeOverTheBulletOverThePower) {
    ASSERT_NO_FATAL_FAILURE(load("[" + enemyObject("Enemy", {0, 0, 0}) + "]"));
    EnemyAI& enemy = on<EnemyAI>("Enemy");
    auto& body = on<sc::physics::CapsuleCollider>("Enemy");
    struct Case {
        int damage;
        bool power, bullet, axe;
        bool before, after;
    };
    const Case cases[] = {
        {15, true, false, false, false, true},  // a power's bolt asks for the electric death
        {10, false, true, false, true, false},  // a bullet asks for none
        {30, false, false, true, false, true},  // the hammer asks for it
        {10, true, true, false, false, false},  // bullet over power
        {10, false, true, true, false, true},   // axe over bullet
        {10, true, true, true, false, true},    // axe over both
        {10, false, false, false, true, true},  // no flag leaves it as it was
        {10, false, false, false, false, false},
        {0, true, false, false, false, true},  // no damage still sets the flag
        {0, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "damage " << c.damage << " power " << c.power << " bullet " << c.bullet
                                        << " axe " << c.axe << " flag before " << c.before);
        enemy.EnemyHealth = 100;
        enemy.UseDeathEffect = c.before;
        dealer(c.damage, c.power, c.bullet, c.axe).OnTriggerEnter(body);
        EXPECT_EQ(enemy.EnemyHealth, 100 - c.damage);
        EXPECT_EQ(enemy.UseDeathEffect, c.after);
    }
    // The flag is what the latest hit left: a bolt, then a bullet.
    enemy.UseDeathEffect = false;
    dealer(15, true, false, false).OnTriggerEnter(body);
    dealer(10, false, true, false).OnTriggerEnter(body);
    EXPECT_FALSE(enemy.UseDeathEffect);
}

TEST_F(Damage, OnlyTheTagDecidesAndAMistaggedTargetIsReportedNotCrashed) {
    ASSERT_NO_FATAL_FAILURE(load("[" + enemyObject("Enemy", {0, 0, 0}) + "," + vehicleObject("Car", {10, 0, 0}) + R"(,
        {"name": "Untagged", "position": [20, 0, 0], "components": [{"type": "EnemyAI"}, {"type": "Traffic_Car"},
                                                                     {"type": "SphereCollider"}]},
        {"name": "FakeEnemy", "tag": "Enemy", "position": [30, 0, 0], "components": [{"type": "SphereCollider"}]},
        {"name": "FakeCar", "tag": "IaCar", "position": [40, 0, 0], "components": [{"type": "SphereCollider"}]}])"));
    LightningStrike& bolt = dealer(15, true, false, false);
    bolt.OnTriggerEnter(on<sc::physics::BoxCollider>("Car"));
    EXPECT_EQ(on<Traffic_Car>("Car").Carhealth, 35);
    EXPECT_FALSE(on<EnemyAI>("Enemy").UseDeathEffect) << "a vehicle hit touches no enemy";

    bolt.OnTriggerEnter(on<sc::physics::SphereCollider>("Untagged"));
    EXPECT_EQ(on<EnemyAI>("Untagged").EnemyHealth, 30);
    EXPECT_EQ(on<Traffic_Car>("Untagged").Carhealth, 50);
    EXPECT_FALSE(on<EnemyAI>("Untagged").UseDeathEffect);

    bolt.OnTriggerEnter(on<sc::physics::SphereCollider>("FakeEnemy"));
    bolt.OnTriggerEnter(on<sc::physics::SphereCollider>("FakeCar"));
    const auto warnings = logs("warning");
    auto mentions = [&](const char* what) {
        for (const std::string& w : warnings)
            if (w.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("FakeEnemy is tagged Enemy but has no EnemyAI"));
    EXPECT_TRUE(mentions("FakeCar is tagged IaCar but has no Traffic_Car"));
}

// ---- Expiry --------------------------------------------------------------------------------------

TEST_F(Damage, EveryDealerButTheHammerGoesFourSecondsAfterSpawningNotWhilePaused) {
    ASSERT_NO_FATAL_FAILURE(load("[]"));
    std::vector<sc::Ref<sc::GameObject>> copies;
    for (size_t i = 0; i < kSpawned.size(); ++i) copies.emplace_back(&spawn(kSpawned[i], {float(i) * 20, 50, 0}));
    const double spawned = now();
    run(1.0);
    world().setTimeScale(0);  // the pause holds the countdown
    run(10.0);
    for (auto& c : copies) EXPECT_TRUE(c);
    world().setTimeScale(1);
    while (now() < spawned + LightningStrike::kLifetime - 0.05) frame();
    for (auto& c : copies) EXPECT_TRUE(c) << "gone before 4 s of game time";
    run(0.1);
    for (size_t i = 0; i < kSpawned.size(); ++i)
        EXPECT_EQ(bool(copies[i]), kSpawned[i] == "ThrownHammer") << kSpawned[i];
    run(20.0);
    EXPECT_TRUE(copies[2]) << "the thrown hammer never expires";
}

TEST_F(Damage, EachEnablingStartsAFreshCountdownAndADeactivationStopsIt) {
    ASSERT_NO_FATAL_FAILURE(load("[]"));
    sc::Ref<sc::GameObject> bolt = &dealer(15, true, false, false).gameObject();
    run(3.0);
    bolt->setActive(false);
    run(5.0);
    ASSERT_TRUE(bolt) << "an inactive dealer does not expire";
    bolt->setActive(true);
    run(3.9);
    EXPECT_TRUE(bolt);
    run(0.2);
    EXPECT_FALSE(bolt);
}

// ---- Projectiles really flying through targets ---------------------------------------------------

// Each template at the speed it is fired with, through a gangster 20 m ahead and a car 40 m
// ahead, started at five phases of the 0.02 s step so no alignment lets a trigger step over the
// thin capsule. Each target is hit once per pass, and the dealer flies on.
TEST_F(Damage, ProjectilesPassThroughAnEnemyAndThenAVehicleDamagingBoth) {
    struct Case {
        std::string name;
        float speed;  // m/s
        int damage;
        bool electric;
    };
    const Case cases[] = {{"LightningBolt", 100, 15, true},
                          {"ThrownHammer", 200, 30, true},
                          {"RifleBullet", 90, 10, false},
                          {"Missile", 90, 30, false}};
    const float phases[] = {0.0f, 0.21f, 0.43f, 0.67f, 0.89f};  // share of one step's travel
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string objects = "[";
        for (int lane = 0; lane < 5; ++lane) {
            const float x = lane * 15.0f;
            objects += (lane ? "," : "") + enemyObject("Enemy" + std::to_string(lane), {x, 0, 20}) + "," +
                       vehicleObject("Car" + std::to_string(lane), {x, 0, 40});
        }
        game_.reset();
        ASSERT_NO_FATAL_FAILURE(load(objects + "]"));
        std::vector<sc::Ref<sc::GameObject>> shots;
        const float perStep = c.speed * float(kStep);
        for (int lane = 0; lane < 5; ++lane)
            shots.emplace_back(&spawn(c.name, {lane * 15.0f, 0.9f, -phases[lane] * perStep}, {0, 0, c.speed}));
        run(0.8);  // well past the cars
        for (int lane = 0; lane < 5; ++lane) {
            SCOPED_TRACE("lane " + std::to_string(lane));
            const std::string e = "Enemy" + std::to_string(lane), v = "Car" + std::to_string(lane);
            EXPECT_EQ(on<EnemyAI>(e.c_str()).EnemyHealth, 30 - c.damage);
            EXPECT_EQ(on<EnemyAI>(e.c_str()).UseDeathEffect, c.electric);
            EXPECT_EQ(on<Traffic_Car>(v.c_str()).Carhealth, 50 - c.damage);
            ASSERT_TRUE(shots[lane]);
            EXPECT_GT(shots[lane]->transform().position().z, 60.0f) << "the dealer flies on after its hits";
        }
    }
}

TEST_F(Damage, TheSkyStrikeHitsWhatStandsWithinFourMetresOfWhereItLands) {
    ASSERT_NO_FATAL_FAILURE(load("[" + enemyObject("Near", {3, 0, 0}) + "," + enemyObject("Far", {0, 0, 6}) + "," +
                                 vehicleObject("Car", {-2, 0, 2}) + "]"));
    spawn("SkyLightningStrike", {0, 0, 0});
    run(0.5);
    EXPECT_EQ(on<EnemyAI>("Near").EnemyHealth, 0);
    EXPECT_TRUE(on<EnemyAI>("Near").UseDeathEffect);
    EXPECT_EQ(on<EnemyAI>("Far").EnemyHealth, 30);
    EXPECT_EQ(on<Traffic_Car>("Car").Carhealth, 20);
}

// ---- The templates ---------------------------------------------------------------------------------

TEST_F(Damage, EveryEffectTemplateLoadsAndTheAimRayPassesThroughTheSpawnedOnes) {
    ASSERT_NO_FATAL_FAILURE(load("[]"));
    float x = 0;
    std::vector<sc::Ref<sc::GameObject>> spawned;
    for (const auto* list : {&kSpawned, &kHeld})
        for (const std::string& name : *list) {
            SCOPED_TRACE(name);
            sc::GameObject* copy = nullptr;
            EXPECT_NO_THROW(copy = &spawn(name, {x, 100, 0}));
            if (list == &kSpawned) spawned.emplace_back(copy);
            x += 40;
        }
    run(0.5);
    EXPECT_FALSE(world().failure().has_value()) << world().failure().value_or("");
    EXPECT_TRUE(logs("error").empty()) << logs("error").front();
    EXPECT_TRUE(logs("warning").empty()) << logs("warning").front();
    // A ray from the side through the middle of each spawned copy's trigger does not stop on it.
    for (size_t i = 0; i < spawned.size(); ++i) {
        SCOPED_TRACE(kSpawned[i]);
        ASSERT_TRUE(spawned[i]);
        auto* trigger = spawned[i]->getComponent<sc::physics::Collider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger);
        const Vec3 from = trigger->bounds().center - Vec3(0, 0, 20);
        EXPECT_FALSE(world().physics()->raycast(from, {0, 0, 1}, 40));
        EXPECT_TRUE(world().physics()->raycast(from, {0, 0, 1}, 40, sc::physics::Layers::AllLayers))
            << "the trigger is there, on the ignored layer";
    }
}

// What flies leaves its trail along its flight, as long as the trail's time at the template's
// speed: the bolt's glow, the hammer's streak, the tracers, the missile's flame and smoke.
TEST_F(Damage, SpawnedProjectilesDrawTheirTrailsAlongTheirFlight) {
    sc::test::copyRealAssets(assets_, "prefabs/EnemyBullet.json");
    ASSERT_NO_FATAL_FAILURE(load("[]"));
    struct Case {
        const char* name;
        float speed;  // m/s
        int trails;
    };
    const Case cases[] = {{"LightningBolt", 100, 1}, {"ThrownHammer", 200, 1}, {"RifleBullet", 90, 1},
                          {"EnemyBullet", 30, 1}, {"Missile", 90, 2}};
    std::vector<sc::GameObject*> copies;
    float x = 0;
    for (const Case& c : cases) copies.push_back(&spawn(c.name, {x += 40, 100, 0}, {0, 0, c.speed}));
    run(0.3);
    for (size_t i = 0; i < copies.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<sc::render::TrailRenderer*> trails;
        for (auto* t : world().findObjectsOfType<sc::render::TrailRenderer>())
            if (&t->transform().root() == &copies[i]->transform()) trails.push_back(t);
        ASSERT_EQ(int(trails.size()), c.trails);
        for (const sc::render::TrailRenderer* t : trails) {
            const auto points = t->points();
            ASSERT_GE(points.size(), 2u) << t->gameObject().path();
            const float reach = points.front().position.z - points.back().position.z;
            EXPECT_NEAR(reach, c.speed * std::min(t->time, 0.3f), c.speed * 0.021f) << t->gameObject().path();
            EXPECT_NEAR(points.front().position.z, copies[i]->transform().position().z, 1.0f) << "it starts at the projectile";
        }
    }
}

// The flashes and the wave's ends switch themselves off after each activation; the others stay
// as the game leaves them.
TEST_F(Damage, FlashesAndTheWaveEndSwitchThemselvesOffAfterEachActivation) {
    ASSERT_NO_FATAL_FAILURE(load("[]"));
    struct Case {
        std::string name;
        double seconds;  // shown at least this long...
        double within;   // ...and off by this time
    };
    const Case cases[] = {{"MuzzleFlash", 0.04, 0.12}, {"MissileFlash", 0.06, 0.16}, {"WaveOutwards", 0.9, 1.1}, {"WaveParticles", 0.9, 1.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sc::GameObject& o = spawn(c.name, {0, 100, 0});
        for (int activation = 0; activation < 2; ++activation) {
            run(c.seconds);
            EXPECT_TRUE(o.activeSelf()) << "activation " << activation;
            run(c.within - c.seconds);
            EXPECT_FALSE(o.activeSelf()) << "activation " << activation;
            run(0.5);
            o.setActive(true);  // as the weapon or the wave shows it again
        }
        world().destroy(o);
    }
    sc::GameObject& beam = spawn("LaserBeam", {0, 100, 0});
    run(3.0);
    EXPECT_TRUE(beam.activeSelf()) << "the laser beam stays on until LaserOff";
    EXPECT_TRUE(logs("error").empty()) << logs("error").front();
}

// ---- The kick ------------------------------------------------------------------------------------

// The hero's root carries the weapon controller; its leg (1 m to the right, 0.5 m up) carries
// the kick's trigger, a kinematic body and the kick's sound. The hero is moved by its transform,
// so the leg touches what it is put into at the next physics step.
constexpr float kForce = 30000;  // N per metre between hero and vehicle
std::string kickScene() {
    return std::string(R"([
      {"name": "Hero", "position": [0, 0, -50], "components": [{"type": "Weapons"}],
       "children": [{"name": "Leg", "position": [1, 0.5, 0], "components": [
         {"type": "SuperKick", "ForceMultiplier": )") +
           std::to_string(kForce) + R"(},
         {"type": "Rigidbody", "mass": 10, "isKinematic": true, "useGravity": false},
         {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
         {"type": "AudioSource", "clip": "sfx_hammer_return", "playOnAwake": false}]}]},
      {"name": "Wall", "position": [20, 1, 0], "scale": [1, 2, 6], "components": [{"type": "BoxCollider"}]},)" +
           vehicleObject("CarA", {0, 0, 0}) + "," + vehicleObject("CarB", {0, 0, 20}) + "]";
}

class Kick : public Damage {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(load(kickScene()));
        kick = &on<SuperKick>("Hero/Leg");
        hero = world().findPath("Hero");
    }
    // Puts the leg at `leg` (world position) and lets two physics steps report the contact.
    void legTo(Vec3 leg) {
        hero->transform().setPosition(leg - Vec3(1, 0.5f, 0));
        frame();
        frame();
    }
    sc::physics::Rigidbody& body(const char* car) { return on<sc::physics::Rigidbody>(car); }

    SuperKick* kick = nullptr;
    sc::GameObject* hero = nullptr;
};

TEST_F(Kick, AWallLeavesTheKickArmedAndTheFirstVehicleTouchedIsPushedFromTheHeroRoot) {
    kick->iskicking = true;
    legTo({19.4f, 1.0f, 0});  // into the wall's side
    EXPECT_TRUE(kick->iskicking) << "a wall neither uses up nor ends the kick";

    // The leg touches the car's side with the hero's root 1.9 m from the car's centre: pushed
    // from the root that is (1.9, −0.3, 0) × the multiplier; from the leg it would be half as hard.
    const Vec3 carAt = world().findPath("CarA")->transform().position();
    legTo(carAt + Vec3(-0.9f, 0.8f, 0));
    EXPECT_FALSE(kick->iskicking);
    EXPECT_FALSE(body("CarA").isKinematic) << "the parked car becomes a free body";
    EXPECT_TRUE(on<sc::AudioSource>("Hero/Leg").isPlaying());
    const Vec3 root = hero->transform().position();
    const Vec3 push = (carAt - root) * kForce;            // N over one step
    const Vec3 expected = push / 1200.0f * float(kStep);  // m/s after it
    const Vec3 v = body("CarA").velocity();
    EXPECT_NEAR(v.x, expected.x, 0.05f);
    EXPECT_NEAR(v.z, expected.z, 0.05f);
    EXPECT_EQ(on<Traffic_Car>("CarA").Carhealth, 50) << "the kick does no damage";

    // Once used, the next vehicle is left alone; and the first stays free.
    legTo(world().findPath("CarB")->transform().position() + Vec3(-0.9f, 0.8f, 0));
    EXPECT_TRUE(body("CarB").isKinematic);
    EXPECT_EQ(body("CarB").velocity(), Vec3(0, 0, 0));
    run(1.0);
    EXPECT_FALSE(body("CarA").isKinematic);
    EXPECT_LT(world().findPath("CarA")->transform().position().y, -1.0f) << "falls as a free body";
}

TEST_F(Kick, PushGrowsWithTheDistanceFromTheHeroNotNormalised) {
    // Two equal cars touched at their near side, the hero's root 2 m and then 4 m from the car.
    kick->iskicking = true;
    const Vec3 a = world().findPath("CarA")->transform().position();
    hero->transform().setPosition(a - Vec3(2, 0, 0));  // the leg, 1 m right of the root, in the car's side
    frame();
    frame();
    const float near = body("CarA").velocity().x;
    kick->iskicking = true;
    const Vec3 b = world().findPath("CarB")->transform().position();
    kick->transform().setLocalPosition({3, 0.5f, 0});  // a longer reach: the root 4 m away

    hero->transform().setPosition(b - Vec3(4, 0, 0));
    frame();
    frame();
    const float far = body("CarB").velocity().x;
    ASSERT_GT(near, 0.0f);
    EXPECT_NEAR(far / near, 2.0f, 0.02f);
}

TEST_F(Kick, AVehicleTouchedWhileNotArmedIsLeftParked) {
    ASSERT_FALSE(kick->iskicking);
    legTo(world().findPath("CarA")->transform().position() + Vec3(-0.9f, 0.8f, 0));
    EXPECT_TRUE(body("CarA").isKinematic);
    EXPECT_EQ(body("CarA").velocity(), Vec3(0, 0, 0));
    EXPECT_FALSE(on<sc::AudioSource>("Hero/Leg").isPlaying());
    EXPECT_FALSE(kick->iskicking);
}

}  // namespace
