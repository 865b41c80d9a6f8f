// The hero's root motion taken from his model's clips: with a ClipPose beside his animator the
// clip's travel, not the "Speed" stand-in, sets his body's ground velocity.

#include "support/GameFixture.h"

#include "platform/anim/Animator.h"
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(HeroClipMotion, TheClipsTravelMovesTheBodyAndIdleStandsStill) {
    sc::test::TempAssets assets;
    fs::create_directories(assets.root() / "models");
    fs::copy_file(fs::path(STORMCITY_SOURCE_ASSETS).parent_path() / "tests/fixtures/models/skinned.gltf",
                  assets.root() / "models" / "skinned.gltf");
    // "Speed" high in both states: the stand-in would run him at 4 m/s; Walk's clip goes 1 m/s.
    assets.rawFile("anim/Column.json", R"({
        "parameters": [{"name": "Walk", "type": "bool"}, {"name": "Speed", "type": "float", "default": 1}],
        "states": [{"name": "Idle"}, {"name": "Walk"}],
        "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.1, "conditions": [{"parameter": "Walk", "mode": "If"}]}]})");
    assets.scene("s", R"([{"name": "Hero", "rotation": [0, 90, 0], "components": [
        {"type": "Rigidbody", "useGravity": false},
        {"type": "Animator", "controller": "Column"}, {"type": "ClipPose"}, {"type": "HeroRootMotion"}],
        "children": [{"name": "Model", "components": [{"type": "ModelInstance", "model": "skinned"}]}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    auto* anim = game.world().findObjectOfType<sc::anim::Animator>();
    auto* body = game.world().findObjectOfType<sc::physics::Rigidbody>();
    for (int i = 0; i < 10; ++i) game.frame();
    EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 1e-3f) << "Idle's clip has no travel";
    anim->setBool("Walk", true);
    for (int i = 0; i < 30; ++i) game.frame();
    EXPECT_NEAR(body->velocity().x, 1.0f, 0.05f) << "Walk's 1 m/s, along his forward (+X)";
    EXPECT_NEAR(body->velocity().z, 0.0f, 0.05f);
}

}  // namespace
