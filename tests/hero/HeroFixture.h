#pragma once
// The real hero template on a small stage, headless on the deterministic clock: a floor whose top
// is at y = 0, a wall (parked out of the way until a test moves it), the hero at the origin facing
// +Z, the gameplay camera with its orbit component, and a canvas with the movement joystick and
// the camera touch pad. The joystick and pad are driven through Input's device layer, as keys,
// gamepads and scenarios drive them.

#include "hero/AimBehaviourBasic.h"
#include "hero/BasicBehaviour.h"
#include "hero/FlyBehaviour.h"
#include "hero/MoveBehaviour.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "platform/anim/Animator.h"
#include "platform/data/SceneFiles.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Components.h"
#include "platform/ui/UiInput.h"
#include "support/GameFixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace herotest {

inline constexpr double kFrame = 1.0 / 60.0;  // seconds, one headless frame
inline constexpr float kFixedStep = 0.02f;    // seconds, one physics step

// The orbit camera following the object "Hero", with the joystick and camera pad it reads.
inline std::string cameraAndControls() {
    return R"(
      {"name": "Camera", "tag": "MainCamera", "position": [0, 1.7, -3], "components": [
        {"type": "Camera", "fieldOfView": 60},
        {"type": "ThirdPersonOrbitCamBasic", "player": "Hero", "joystick": "Controls/Joystick",
         "TouchPad": "Controls/CameraPad"}]},
      {"name": "Controls", "components": [{"type": "Canvas"},
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}], "children": [
        {"name": "CameraPad", "components": [
          {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [1, 1], "size": [0, 0]}, {"type": "TouchPad"}]},
        {"name": "Joystick", "components": [
          {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0.5, 1], "size": [0, 0]}, {"type": "FloatingJoystick"}]}
      ]})";
}

// The stage's objects, with the hero from the real assets.
inline std::string stageObjects() {
    return R"([
      {"name": "Floor", "position": [0, -0.5, 0], "scale": [200, 1, 200],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Wall", "position": [60, 2, 0], "scale": [8, 4, 0.4],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Hero", "prefab": "Hero", "position": [0, 0, 0]},
      )" + cameraAndControls() +
           R"(
    ])";
}

class HeroTest : public ::testing::Test {
protected:
    // Loads the stage as build index `index` (earlier indices are empty scenes): the training
    // scene is index 2, the gameplay scene 3.
    void boot(int index = 0) {
        // The hero template and what it holds: the powers' visuals and templates, their sounds.
        sc::test::copyRealAssets(assets, "prefabs");
        sc::test::copyRealAssets(assets, "audio");
        sc::test::copyEffectAssets(assets);
        sc::test::copyRealAssets(assets, "anim/Hero.json");
        // His skinned model and the aura's noise.
        sc::test::copyRealAssets(assets, "models/hero_caped.glb");
        sc::test::copyRealAssets(assets, "textures/aura_noise.png");
        for (int i = 0; i < index; ++i) assets.scene("empty" + std::to_string(i), "[]");
        assets.scene("stage", stageObjects());
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(world().loadSceneNow(index)) << *world().failure();
        uiInput = std::make_unique<sc::ui::UiInput>(world());
        world().addHook(sc::FramePhase::Input, [this] { uiInput->update(); });

        sc::GameObject* h = world().findPath("Hero");
        ASSERT_NE(h, nullptr);
        hero = h;
        manager = h->getComponent<BasicBehaviour>();
        move = h->getComponent<MoveBehaviour>();
        flight = h->getComponent<FlyBehaviour>();
        aiming = h->getComponent<AimBehaviourBasic>();
        body = h->getComponent<sc::physics::Rigidbody>();
        capsule = h->getComponent<sc::physics::CapsuleCollider>();
        anim = h->getComponent<sc::anim::Animator>();
        cam = world().findPath("Camera")->getComponent<ThirdPersonOrbitCamBasic>();
        camera = world().findPath("Camera")->getComponent<sc::render::Camera>();
        ASSERT_TRUE(manager && move && flight && aiming && body && capsule && anim && cam && camera);
        settle();
    }
    void TearDown() override {
        uiInput.reset();
        game.reset();
    }

    sc::World& world() { return game->world(); }
    sc::Input& input() { return game->input(); }

    // Frames until the hero has started and stands still on the floor.
    void settle() { run(0.5); }
    void frame() {
        game->frame(frameStep);
        input().newFrame();
    }
    void run(double seconds) {
        const double end = world().clock().unscaledTime + seconds;
        while (world().clock().unscaledTime + 1e-9 < end) frame();
    }
    // Frames until the next physics step has run.
    void physicsStep() {
        const double last = world().clock().fixedTime;
        while (world().clock().fixedTime == last) frame();
    }

    void joystick(float h, float v) { input().setJoystick({h, v}); }
    void touchpad(float x, float y) { input().setTouchpad({x, y}); }

    bool animBool(const char* name) const { return anim->getBool(name); }
    // The hero's heading, degrees in [0, 360).
    float heading() const { return hero->transform().eulerAngles().y; }
    sc::Vec3 position() const { return hero->transform().position(); }
    sc::GameObject& wall() { return *world().findPath("Wall"); }

    double frameStep = kFrame;  // seconds of each frame()
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    std::unique_ptr<sc::ui::UiInput> uiInput;
    sc::GameObject* hero = nullptr;
    BasicBehaviour* manager = nullptr;
    MoveBehaviour* move = nullptr;
    FlyBehaviour* flight = nullptr;
    AimBehaviourBasic* aiming = nullptr;
    sc::physics::Rigidbody* body = nullptr;
    sc::physics::CapsuleCollider* capsule = nullptr;
    sc::anim::Animator* anim = nullptr;
    ThirdPersonOrbitCamBasic* cam = nullptr;
    sc::render::Camera* camera = nullptr;
};

// Smallest difference between two headings, degrees in [0, 180].
inline float angleBetween(float a, float b) {
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

}  // namespace herotest
