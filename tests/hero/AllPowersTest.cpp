// The power controller and its buttons (the shared cooldown, the holds, the kick, the weapon
// change, the camera-relative turn) and the ranged powers (thrown bolt, sky strike, lightning
// wave, laser), on a small hero of their own, headless on the deterministic clock.

#include "hero/AllPowers.h"
#include "hero/Allbuttons.h"
#include "hero/BasicBehaviour.h"
#include "hero/SuperKick.h"
#include "hero/Weapons.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kStep = 0.01;  // s of game time per test frame

// The hero on layer 2 ("Ignore Raycast") so the aim ray passes him, his spawn points and effect
// objects as children; a main camera behind him at eye height looking along +Z (the camera's yaw
// is %YAW% degrees); two power buttons and a menu button; `%EXTRA%` adds objects (a wall to aim at).
const char* kStage = R"([
  {"name": "Floor", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]},
  {"name": "Hero", "layer": 2, "components": [
     {"type": "Animator", "controller": "Hero"},
     {"type": "Rigidbody", "mass": 80, "constraints": 112},
     {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "direction": 1, "center": [0, 0.9, 0]},
     {"type": "BasicBehaviour"},
     {"type": "AllPowers",
      "AllSuperPowers": ["Hero/ThrowGlowHolder", "Hero/SkyGlowHolder", "Hero/LaserBeam"],
      "LightningEmptyPrefab": "Bolt", "LightningSpawnposition": "Hero/LightningSpawn",
      "SkyLightningStrikePrefab": "Strike", "SkyLightningStrikePosition": "Hero/SkyStrikePoint",
      "ElectricInwards": "Hero/WaveInwards", "Electricoutwards": "Hero/WaveOutwards",
      "waveparticles": "Hero/WaveParticles"},
     {"type": "Weapons", "AllWeapons": ["Hero/Hammer", "Hero/M4"]}],
   "children": [
     {"name": "LightningSpawn", "position": [0.3, 1.5, 0.5]},
     {"name": "SkyStrikePoint", "position": [0, 0, 6], "rotation": [0, 30, 0]},
     {"name": "ThrowGlowHolder", "components": [
        {"type": "EffectTime", "StartTime": 0, "EndTime": 1, "LightingEffectPrefab": ["Hero/ThrowGlow"]}]},
     {"name": "ThrowGlow", "active": false},
     {"name": "SkyGlowHolder", "components": [
        {"type": "EffectTime", "StartTime": 0, "EndTime": 1, "LightingEffectPrefab": ["Hero/SkyGlow"]}]},
     {"name": "SkyGlow", "active": false},
     {"name": "LaserBeam", "active": false},
     {"name": "WaveInwards", "active": false},
     {"name": "WaveOutwards", "active": true},
     {"name": "WaveParticles", "active": false},
     {"name": "Leg", "components": [{"type": "SuperKick"}]},
     {"name": "Hammer"}, {"name": "M4"}]},
  {"name": "Camera", "tag": "MainCamera", "position": [0, 2, -5], "rotation": [0, %YAW%, 0],
   "components": [{"type": "Camera", "fieldOfView": 60}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
     {"name": "PowerA", "components": [{"type": "UiRect"}, {"type": "Button"},
        {"type": "Allbuttons", "usePower": true, "SelectYourPower": "Kick"}]},
     {"name": "PowerB", "components": [{"type": "UiRect"}, {"type": "Button"},
        {"type": "Allbuttons", "usePower": true, "SelectYourPower": "Kick"}]},
     {"name": "MenuButton", "components": [{"type": "UiRect"}, {"type": "Button"},
        {"type": "Allbuttons", "usePower": false}]}]}
  %EXTRA%
])";

// A wall across the view whose near face is at z = 29.8.
const char* kWall = R"(, {"name": "Wall", "position": [0, 2, 30], "scale": [40, 20, 0.4],
                          "components": [{"type": "BoxCollider"}]})";

std::string replaced(std::string s, const std::string& key, const std::string& value) {
    s.replace(s.find(key), key.size(), value);
    return s;
}

const char* kBools[] = {"Kick", "LightThrow", "SkyLight", "Wave"};

class PowersTest : public ::testing::Test {
protected:
    // Loads the stage as build index `index` (earlier indices are empty scenes; 2 is the training
    // scene, 3 the gameplay scene) and runs frame 0 at time 0.
    // A table test boots once per case: each boot starts from a fresh folder and game.
    void boot(int index = 3, float cameraYaw = 0, const char* extra = "") {
        game.reset();
        assets_ = std::make_unique<sc::test::TempAssets>();
        sc::test::TempAssets& assets = *assets_;
        sc::test::copyRealAssets(assets, "anim/Hero.json");
        assets.prefab("Bolt", R"({"name": "Bolt", "components": [{"type": "Rigidbody", "useGravity": false}]})");
        assets.prefab("Strike", R"({"name": "Strike"})");
        for (int i = 0; i < index; ++i) assets.scene("empty" + std::to_string(i), "[]");
        std::string stage = replaced(kStage, "%YAW%", std::to_string(cameraYaw));
        assets.scene("stage", replaced(stage, "%EXTRA%", extra));
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(world().loadSceneNow(index)) << world().failure().value_or("");
        game->frame(kStep);  // frame 0, time 0: every component has started
        hero = world().findPath("Hero");
        powers = hero->getComponent<AllPowers>();
        anim = hero->getComponent<sc::anim::Animator>();
        weapons = hero->getComponent<Weapons>();
        kick = world().findObjectOfType<SuperKick>();
        ASSERT_TRUE(powers && anim && weapons && kick);
    }

    sc::World& world() { return game->world(); }
    double now() const { return game->world().clock().time; }
    // Runs frames until the game time has reached `t` (seconds).
    void runUntil(double t) {
        while (now() + 1e-9 < t) game->frame(kStep);
    }
    sc::GameObject& object(const std::string& path) { return *world().findPath(path, true); }
    // Clicks a power button with `p` as its power.
    void press(Powers p, const std::string& button = "Canvas/PowerA") {
        sc::GameObject& b = object(button);
        b.getComponent<Allbuttons>()->SelectYourPower = p;
        ASSERT_TRUE(b.getComponent<sc::ui::Button>()->click());
    }
    // Live spawned copies of a template, by the template object's name.
    std::vector<sc::GameObject*> spawned(const std::string& name) {
        std::vector<sc::GameObject*> out;
        for (const auto& root : world().roots())
            if (root->name() == name && !root->destroyed()) out.push_back(root.get());
        return out;
    }
    sc::Vec3 velocityOf(sc::GameObject* bolt) { return bolt->getComponent<sc::physics::Rigidbody>()->velocity(); }
    // Whether a press now is accepted: a kick press (the kick's bool shows it) on button B.
    bool kickAccepted() {
        press(Powers::Kick, "Canvas/PowerB");
        return anim->getBool("Kick");
    }

    std::unique_ptr<sc::test::TempAssets> assets_;
    std::unique_ptr<sc::Game> game;
    sc::GameObject* hero = nullptr;
    AllPowers* powers = nullptr;
    sc::anim::Animator* anim = nullptr;
    Weapons* weapons = nullptr;
    SuperKick* kick = nullptr;
};

void expectNear(const sc::Vec3& a, const sc::Vec3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// ---- The shared cooldown ---------------------------------------------------------------------------

TEST_F(PowersTest, AnIgnoredPressClearsTheCooldownThreeSecondsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(boot());
    press(Powers::Kick);  // 0 s: accepted
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    EXPECT_TRUE(anim->getBool("Kick"));
    EXPECT_FLOAT_EQ(powers->cooldownRemaining(), 3.0f);

    runUntil(2.0);
    EXPECT_FALSE(anim->getBool("Kick"));
    press(Powers::Kick);  // 2 s: ignored, starts nothing
    EXPECT_FALSE(anim->getBool("Kick"));
    EXPECT_FALSE(kick->iskicking);
    EXPECT_NEAR(powers->cooldownRemaining(), 1.0f, 1e-4f);

    runUntil(2.99);
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    runUntil(3.0);
    EXPECT_EQ(powers->cooltime, 0) << "the accepting press's routine clears it";
    EXPECT_EQ(powers->cooldownRemaining(), 0.0f);

    runUntil(3.5);
    press(Powers::Kick);  // 3.5 s: accepted, but the ignored press's routine is due at 5 s
    EXPECT_TRUE(anim->getBool("Kick"));
    EXPECT_NEAR(powers->cooldownRemaining(), 1.5f, 1e-4f);
    runUntil(4.99);
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    runUntil(5.0);
    EXPECT_EQ(powers->cooltime, 0);
    EXPECT_NEAR(powers->cooldownRemaining(), 0.0f, 1e-6f);
    runUntil(5.1);
    EXPECT_TRUE(kickAccepted()) << "only 1.5 s of cooldown for the press at 3.5 s";
}

// What each power does on an accepted press: the animator bool it holds and for how long, and
// that every one of them, those that do nothing else included, blocks all powers for exactly 3 s.
struct PressCase {
    Powers power;
    const char* heldBool;  // null: no bool
    double hold;           // s the bool stays true
};

TEST_F(PowersTest, EveryPressHoldsItsBoolAndBlocksForThreeSeconds) {
    const PressCase cases[] = {
        {Powers::Kick, "Kick", 1.0},
        {Powers::ThrowLightning, "LightThrow", 2.0},
        {Powers::LightningFromSky, "SkyLight", 2.0},
        {Powers::LightningWave, "Wave", 2.0},
        {Powers::Shield, nullptr, 0},
        {Powers::LaserBeam, nullptr, 0},
        {Powers::EnterCar, nullptr, 0},
        {Powers::ExitCar, nullptr, 0},
        {static_cast<Powers>(42), nullptr, 0},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.power));
        ASSERT_NO_FATAL_FAILURE(boot());
        press(c.power);
        for (const char* name : kBools)
            EXPECT_EQ(anim->getBool(name), c.heldBool && std::string(name) == c.heldBool) << name;
        EXPECT_EQ(kick->iskicking, c.power == Powers::Kick);
        if (c.heldBool) {
            runUntil(c.hold - kStep);
            EXPECT_TRUE(anim->getBool(c.heldBool));
            runUntil(c.hold);
            EXPECT_FALSE(anim->getBool(c.heldBool));
            EXPECT_FALSE(kick->iskicking);
        } else {
            // Nothing but the cooldown: no bolt, strike, beam, wave or weapon change.
            runUntil(2.5);
            EXPECT_TRUE(spawned("Bolt").empty());
            EXPECT_TRUE(spawned("Strike").empty());
            EXPECT_FALSE(powers->laserOn());
            EXPECT_FALSE(object("Hero/WaveInwards").activeSelf());
            EXPECT_EQ(weapons->SelectedWeapon, Weapons::Weapon::Hammer);
        }
        runUntil(2.99);
        EXPECT_FALSE(kickAccepted()) << "still cooling down";
        runUntil(3.0);
        EXPECT_EQ(powers->cooltime, 0);
        runUntil(3.01);
        EXPECT_TRUE(kickAccepted());
    }
}

TEST_F(PowersTest, ChangeWeaponGoesThroughTheCooldown) {
    ASSERT_NO_FATAL_FAILURE(boot());
    press(Powers::ChangeWeapon);
    EXPECT_EQ(weapons->SelectedWeapon, Weapons::Weapon::M4);
    EXPECT_TRUE(object("Hero/M4").activeSelf());
    EXPECT_FALSE(object("Hero/Hammer").activeSelf());
    runUntil(2.9);
    press(Powers::ChangeWeapon);  // ignored
    EXPECT_EQ(weapons->SelectedWeapon, Weapons::Weapon::M4);
    runUntil(3.0);
    press(Powers::ChangeWeapon);
    EXPECT_EQ(weapons->SelectedWeapon, Weapons::Weapon::Hammer);
    EXPECT_TRUE(object("Hero/Hammer").activeSelf());
}

TEST_F(PowersTest, ADeactivatedButtonsRoutineLeavesTheCooldownToTheNextPress) {
    ASSERT_NO_FATAL_FAILURE(boot());
    press(Powers::Kick, "Canvas/PowerA");  // accepted
    runUntil(1.0);
    object("Canvas/PowerA").setActive(false);
    runUntil(4.0);
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown) << "the stopped routine never clears it";
    EXPECT_FLOAT_EQ(powers->cooldownRemaining(), AllPowers::kCooldown);
    EXPECT_FALSE(kickAccepted());  // 4 s, on button B: ignored, clears at 7 s
    EXPECT_NEAR(powers->cooldownRemaining(), 3.0f, 1e-4f);
    runUntil(6.99);
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    runUntil(7.0);
    EXPECT_EQ(powers->cooltime, 0);
    runUntil(7.01);
    EXPECT_TRUE(kickAccepted());
}

TEST_F(PowersTest, MenuButtonsNeverTouchTheCooldown) {
    ASSERT_NO_FATAL_FAILURE(boot());
    auto clickMenu = [&] { ASSERT_TRUE(object("Canvas/MenuButton").getComponent<sc::ui::Button>()->click()); };
    clickMenu();
    EXPECT_EQ(powers->cooltime, 0);
    press(Powers::Shield);
    runUntil(1.0);
    clickMenu();
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    EXPECT_NEAR(powers->cooldownRemaining(), 2.0f, 1e-4f);
    runUntil(3.0);
    EXPECT_EQ(powers->cooltime, 0);
    runUntil(4.5);
    EXPECT_EQ(powers->cooltime, 0) << "no menu click left a routine behind";
}

TEST(PowerButton, WithoutAPowerControllerWarns) {
    sc::test::TempAssets assets;
    const int index = assets.scene("buttons", R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Kick", "components": [{"type": "UiRect"}, {"type": "Button"},
           {"type": "Allbuttons", "usePower": true, "SelectYourPower": "Kick"}]}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(index));
    game.frame();
    EXPECT_TRUE(game.world().findPath("Canvas/Kick")->getComponent<sc::ui::Button>()->click());
    const auto logs = sc::test::logTexts(*game.memoryTrace());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "power button Canvas/Kick: no power controller in this scene"),
              logs.end());
}

// ---- The thrown lightning's turn and the controller's set-up ---------------------------------------

struct TurnCase {
    int scene;
    bool turns;
};

TEST_F(PowersTest, ThrownLightningTurnsTheHeroExceptInTraining) {
    for (const TurnCase c : {TurnCase{3, true}, TurnCase{2, false}}) {
        SCOPED_TRACE(c.scene);
        ASSERT_NO_FATAL_FAILURE(boot(c.scene, 90));  // the camera looks along +X; the hero faces +Z
        auto* manager = hero->getComponent<BasicBehaviour>();
        press(Powers::ThrowLightning);
        if (c.turns) expectNear(manager->GetLastDirection(), {1, 0, 0});
        else expectNear(manager->GetLastDirection(), {0, 0, 0});
        runUntil(0.2);
        const float heading = hero->transform().eulerAngles().y;
        if (c.turns) {
            EXPECT_GT(heading, 1.0f);
            EXPECT_LT(heading, 90.0f);
        } else {
            EXPECT_NEAR(std::fmod(heading + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
        }
    }
}

TEST_F(PowersTest, ThrowAndSkyStartTheirEffectHolders) {
    ASSERT_NO_FATAL_FAILURE(boot());
    press(Powers::ThrowLightning);
    runUntil(0.05);
    EXPECT_TRUE(object("Hero/ThrowGlow").activeSelf());
    EXPECT_FALSE(object("Hero/SkyGlow").activeSelf());
    runUntil(3.0);
    press(Powers::LightningFromSky);
    runUntil(3.05);
    EXPECT_TRUE(object("Hero/SkyGlow").activeSelf());
}

TEST_F(PowersTest, AwakeLogsTheDataFolderAndTheCarSwitchTakesTheBodyOutOfPhysics) {
    ASSERT_NO_FATAL_FAILURE(boot());
    const auto logs = sc::test::logTexts(*game->memoryTrace());
    // The test game keeps its stores in memory: there is no folder to name.
    EXPECT_NE(std::find(logs.begin(), logs.end(), "persistent data: kept in memory"), logs.end());

    auto* capsule = hero->getComponent<sc::physics::CapsuleCollider>();
    auto* body = hero->getComponent<sc::physics::Rigidbody>();
    powers->OffPlayerwhenEnterCar(false);
    EXPECT_FALSE(capsule->enabled());
    EXPECT_TRUE(body->isKinematic);
    powers->OffPlayerwhenEnterCar(true);
    EXPECT_TRUE(capsule->enabled());
    EXPECT_FALSE(body->isKinematic);
}

// ---- Ranged powers ---------------------------------------------------------------------------------

struct AimCase {
    const char* extra;
    sc::Vec3 target;  // where the bolt is sent
};

TEST_F(PowersTest, ThrownBoltFliesAtTheAimedPointOneSecondAfterThePress) {
    const AimCase cases[] = {
        {"", {0, 2, 995}},       // the empty sky: 1000 units along the view ray from the camera
        {kWall, {0, 2, 29.8f}},  // the first hit
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.extra);
        ASSERT_NO_FATAL_FAILURE(boot(3, 0, c.extra));
        press(Powers::ThrowLightning);
        runUntil(0.99);
        EXPECT_TRUE(spawned("Bolt").empty());
        runUntil(1.0);
        const auto bolts = spawned("Bolt");
        ASSERT_EQ(bolts.size(), 1u);
        const sc::Transform& spawn = object("Hero/LightningSpawn").transform();
        expectNear(bolts[0]->transform().position(), spawn.position());
        const sc::Vec3 v = velocityOf(bolts[0]);
        EXPECT_NEAR(glm::length(v), AllPowers::kBoltSpeed, 1e-2f);
        expectNear(glm::normalize(v), glm::normalize(c.target - spawn.position()), 1e-4f);
    }
}

TEST_F(PowersTest, AHeroWhoMovesDuringTheDelayStillHitsTheAimedPoint) {
    ASSERT_NO_FATAL_FAILURE(boot(3, 0, kWall));
    press(Powers::ThrowLightning);  // aimed at (0, 2, 29.8) now
    runUntil(0.5);
    // The hero runs off to the side and his camera goes with him: aimed now, the bolt would go
    // to (6, 2, 29.8).
    hero->getComponent<sc::physics::Rigidbody>()->setPosition({6, 0, 4});
    hero->transform().setPosition({6, 0, 4});
    object("Camera").transform().setPosition({6, 2, -1});
    runUntil(1.0);
    const auto bolts = spawned("Bolt");
    ASSERT_EQ(bolts.size(), 1u);
    const sc::Vec3 from = bolts[0]->transform().position();
    EXPECT_GT(from.x, 5.0f) << "launched from where the spawn point is at the launch";
    // Flown along its velocity to the wall's plane, it arrives at the aimed point.
    const sc::Vec3 v = velocityOf(bolts[0]);
    const sc::Vec3 arrival = from + v * ((29.8f - from.z) / v.z);
    expectNear(arrival, {0, 2, 29.8f}, 1e-3f);
}

struct StrikeCase {
    Powers power;
    double delay;  // s from the press to the strike
    float cameraYaw;
};

TEST_F(PowersTest, StrikesLandAtTheStrikePointWhereverTheCameraLooks) {
    const StrikeCase cases[] = {
        {Powers::LightningFromSky, 0.1, 0},
        {Powers::LightningFromSky, 0.1, 135},
        {Powers::LightningWave, 1.2, 0},
        {Powers::LightningWave, 1.2, -60},
    };
    for (const StrikeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.power) << " yaw " << c.cameraYaw);
        ASSERT_NO_FATAL_FAILURE(boot(3, c.cameraYaw));
        press(c.power);
        runUntil(c.delay - kStep);
        EXPECT_TRUE(spawned("Strike").empty());
        runUntil(c.delay);
        const auto strikes = spawned("Strike");
        ASSERT_EQ(strikes.size(), 1u);
        const sc::Transform& point = object("Hero/SkyStrikePoint").transform();
        expectNear(strikes[0]->transform().position(), point.position());
        EXPECT_NEAR(std::abs(glm::dot(strikes[0]->transform().rotation(), point.rotation())), 1.0f, 1e-4f);
    }
}

TEST_F(PowersTest, TheWaveRunsItsVisualsOnItsTimeline) {
    ASSERT_NO_FATAL_FAILURE(boot());
    auto shown = [&](const char* path) { return object(std::string("Hero/") + path).activeSelf(); };
    press(Powers::LightningWave);
    EXPECT_TRUE(shown("WaveInwards"));
    EXPECT_FALSE(shown("WaveOutwards"));
    runUntil(1.69);
    EXPECT_EQ(spawned("Strike").size(), 1u);
    EXPECT_FALSE(shown("WaveOutwards"));
    runUntil(1.7);
    EXPECT_TRUE(shown("WaveOutwards"));
    runUntil(2.0);
    EXPECT_FALSE(anim->getBool("Wave"));
    runUntil(2.19);
    EXPECT_TRUE(shown("WaveInwards"));
    EXPECT_FALSE(shown("WaveParticles"));
    runUntil(2.2);
    EXPECT_FALSE(shown("WaveInwards"));
    EXPECT_TRUE(shown("WaveParticles"));
    EXPECT_TRUE(shown("WaveOutwards")) << "nothing ends the release visual";
    runUntil(5.0);
    EXPECT_TRUE(shown("WaveParticles"));
}

struct LaserCase {
    double hold;   // s between LaserON and LaserOff
    size_t bolts;  // fired meanwhile
};

TEST_F(PowersTest, TheLaserFiresTenBoltsASecondWhileHeld) {
    const LaserCase cases[] = {{0.05, 0}, {0.35, 3}, {1.05, 10}};
    for (const LaserCase& c : cases) {
        SCOPED_TRACE(c.hold);
        ASSERT_NO_FATAL_FAILURE(boot(3, 0, kWall));
        powers->LaserON();
        EXPECT_TRUE(object("Hero/LaserBeam").activeSelf());
        EXPECT_TRUE(powers->laserOn());
        EXPECT_EQ(powers->cooltime, 0) << "the laser has no cooldown";
        runUntil(c.hold);
        powers->LaserOff();
        EXPECT_FALSE(object("Hero/LaserBeam").activeSelf());
        EXPECT_FALSE(powers->laserOn());
        runUntil(c.hold + 1.0);
        const auto bolts = spawned("Bolt");
        EXPECT_EQ(bolts.size(), c.bolts) << "a bolt still waiting is not fired";
        const sc::Vec3 from = object("Hero/LightningSpawn").transform().position();
        for (sc::GameObject* bolt : bolts)
            expectNear(glm::normalize(velocityOf(bolt)), glm::normalize(sc::Vec3(0, 2, 29.8f) - from), 1e-4f);
    }
}

TEST_F(PowersTest, OnlyOneLaserLoopRunsAndItRestartsAfterLaserOff) {
    ASSERT_NO_FATAL_FAILURE(boot());
    powers->LaserON();
    runUntil(0.05);
    powers->LaserON();  // while running: only the beam
    std::string error;
    ASSERT_TRUE(game->registry().callOperation(*powers, "ShootLaser", {}, &error)) << error;
    runUntil(0.35);
    EXPECT_EQ(spawned("Bolt").size(), 3u) << "one loop, not three";
    powers->LaserOff();
    runUntil(0.5);
    EXPECT_EQ(spawned("Bolt").size(), 3u);
    powers->LaserON();  // 0.5 s: from the aiming step again, so bolts at 0.6 and 0.7
    runUntil(0.75);
    powers->LaserOff();
    runUntil(1.5);
    EXPECT_EQ(spawned("Bolt").size(), 5u);
}

TEST_F(PowersTest, ThePressRoutineIsCallableByName) {
    ASSERT_NO_FATAL_FAILURE(boot());
    std::string error;
    ASSERT_TRUE(game->registry().callOperation(*powers, "Power", sc::Value(std::string("LightningFromSky")), &error))
        << error;
    EXPECT_TRUE(anim->getBool("SkyLight"));
    EXPECT_EQ(powers->cooltime, AllPowers::kCoolingDown);
    runUntil(3.0);
    EXPECT_EQ(powers->cooltime, 0);
}

}  // namespace
