#pragma once
// A hero with weapons on a small stage, headless on the deterministic clock. The hero is built
// here from its components (not the game's hero template) so the tests see only the weapon
// wiring they set: the hand point, the in-hand "Hammer" and "M4", the two flashes and the spawn
// points, and three small templates: a thrown hammer without gravity (so it flies straight
// until recalled) and a bullet and a missile tagged for counting. The floor's top is at y = 0;
// the camera follows the hero with the orbit camera and looks along +Z over the empty city.

#include "hero/AimBehaviourBasic.h"
#include "hero/BasicBehaviour.h"
#include "hero/HammerScript.h"
#include "hero/HeroFixture.h"
#include "hero/Weapons.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"
#include "support/GameFixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace weapontest {

inline constexpr double kFrame = 1.0 / 60.0;  // seconds, one headless frame

inline std::string heroObject() {
    return R"({"name": "Hero", "tag": "Player", "layer": 2, "components": [
        {"type": "Animator", "controller": "Hero"},
        {"type": "Rigidbody", "mass": 80, "constraints": 112},
        {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "direction": 1, "center": [0, 0.9, 0]},
        {"type": "BasicBehaviour"},
        {"type": "MoveBehaviour"},
        {"type": "AimBehaviourBasic"},
        {"type": "Weapons", "AllWeapons": ["Hero/Hammer", "Hero/M4"], "SelectedWeapon": "Hammer",
         "Hammer": "TestHammer", "HammerTransformPosition": "Hero/Hand",
         "Bullet": "TestBullet", "MuzzleFlash": "Hero/M4/MuzzleFlash", "BulletSpawnPoint": "Hero/M4/Muzzle",
         "speed": 50, "BMissle": "TestMissile", "Missleflash": "Hero/MissileFlash",
         "MissleSpawnPoint": "Hero/Launcher"}
      ], "children": [
        {"name": "Hand", "position": [0.4, 1.0, 0.5]},
        {"name": "Hammer"},
        {"name": "M4", "children": [
          {"name": "Muzzle", "position": [0.3, 1.3, 0.8]},
          {"name": "MuzzleFlash", "active": false}]},
        {"name": "Launcher", "position": [-0.4, 1.6, 0.3]},
        {"name": "MissileFlash", "active": false}
      ]})";
}

inline std::string stageObjects() {
    return R"([
      {"name": "Floor", "position": [0, -0.5, 0], "scale": [200, 1, 200], "components": [{"type": "BoxCollider"}]},
      )" + heroObject() +
           R"(,
      )" + herotest::cameraAndControls() +
           R"(
    ])";
}

class WeaponsTest : public ::testing::Test {
protected:
    // Loads the stage as build index `index` (earlier indices are empty scenes): 2 is the
    // training scene, 3 the gameplay scene. A test may boot again for the next row of a table.
    void boot(int index = 3) {
        game.reset();
        assets = std::make_unique<sc::test::TempAssets>();
        sc::test::copyRealAssets(*assets, "anim/Hero.json");
        assets->prefab("TestHammer", R"({"name": "ThrownHammer", "components": [
            {"type": "HammerScript", "duration": 1},
            {"type": "Rigidbody", "useGravity": false},
            {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]})");
        assets->prefab("TestBullet", R"({"name": "Bullet", "tag": "TestBullet", "components": [
            {"type": "Rigidbody", "useGravity": false},
            {"type": "SphereCollider", "radius": 0.05, "isTrigger": true}]})");
        assets->prefab("TestMissile", R"({"name": "Missile", "tag": "TestMissile", "components": [
            {"type": "Rigidbody", "useGravity": false},
            {"type": "SphereCollider", "radius": 0.1, "isTrigger": true}]})");
        for (int i = 0; i < index; ++i) assets->scene("empty" + std::to_string(i), "[]");
        assets->scene("stage", stageObjects());

        game = std::make_unique<sc::Game>(sc::test::testOptions(assets->root()));
        ASSERT_TRUE(world().loadSceneNow(index)) << *world().failure();
        hero = world().findPath("Hero");
        ASSERT_NE(hero, nullptr);
        weapons = hero->getComponent<Weapons>();
        aiming = hero->getComponent<AimBehaviourBasic>();
        manager = hero->getComponent<BasicBehaviour>();
        anim = hero->getComponent<sc::anim::Animator>();
        body = hero->getComponent<sc::physics::Rigidbody>();
        camera = world().findPath("Camera")->getComponent<sc::render::Camera>();
        inHandHammer = world().findPath("Hero/Hammer", true);
        inHandRifle = world().findPath("Hero/M4", true);
        hand = &world().findPath("Hero/Hand")->transform();
        ASSERT_TRUE(weapons && aiming && manager && anim && body && camera && inHandHammer && inHandRifle);
        run(0.5);  // the hero has started and stands on the floor
    }
    void TearDown() override {
        game.reset();
        assets.reset();
    }

    sc::World& world() { return game->world(); }
    double now() const { return game->world().clock().time; }

    void frame(double dt = kFrame) { game->frame(dt); }
    void run(double seconds, double dt = kFrame) {
        const double end = world().clock().unscaledTime + seconds;
        while (world().clock().unscaledTime + 1e-9 < end) frame(dt);
    }
    // Frames until `done` holds, at most `limit` seconds; false when it never did.
    bool runUntil(const std::function<bool()>& done, double limit = 10) {
        const double end = world().clock().unscaledTime + limit;
        while (!done()) {
            if (world().clock().unscaledTime > end) return false;
            frame();
        }
        return true;
    }

    std::vector<HammerScript*> thrownHammers() const { return game->world().findObjectsOfType<HammerScript>(); }
    size_t bullets() const { return game->world().findAllWithTag("TestBullet").size(); }
    size_t missiles() const { return game->world().findAllWithTag("TestMissile").size(); }
    bool animBool(const char* name) const { return anim->getBool(name); }

    // Presses the rifle button as the scene wires it: the weapon's press, then the aim
    // behaviour's (with the rifle selected, aiming starts 0.05 s later).
    void holdRifle() {
        weapons->ShootPressDown();
        aiming->ShootDown();
    }
    // Throws the hammer and runs until the copy has left the hand.
    HammerScript* throwHammer() {
        weapons->HammerThrowandReturn();
        if (!runUntil([this] { return !thrownHammers().empty(); }, 2)) return nullptr;
        return thrownHammers().front();
    }
    bool runUntilCaught(double limit = 10) {
        return runUntil([this] { return weapons->IsHammerinHand; }, limit);
    }

    std::unique_ptr<sc::test::TempAssets> assets;
    std::unique_ptr<sc::Game> game;
    sc::GameObject* hero = nullptr;
    Weapons* weapons = nullptr;
    AimBehaviourBasic* aiming = nullptr;
    BasicBehaviour* manager = nullptr;
    sc::anim::Animator* anim = nullptr;
    sc::physics::Rigidbody* body = nullptr;
    sc::render::Camera* camera = nullptr;
    sc::GameObject* inHandHammer = nullptr;
    sc::GameObject* inHandRifle = nullptr;
    sc::Transform* hand = nullptr;
};

}  // namespace weapontest
