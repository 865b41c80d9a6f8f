// What shows the player where the powers go: the centre mark (a dot at rest, the crosshair while
// aiming) and the laser beam, turned to the point under the screen's centre and stopping there.

#include "hero/AimBehaviourBasic.h"
#include "support/GameFixture.h"

#include "platform/core/World.h"

#include <gtest/gtest.h>

namespace {

TEST(AimCrosshair, TheDotAtRestAndTheCrosshairWhileAiming) {
    sc::test::TempAssets assets;
    assets.scene("stage", R"([
      {"name": "Hero", "components": [{"type": "AimBehaviourBasic"}]},
      {"name": "Mark", "components": [{"type": "AimCrosshair", "resting": "Mark/Dot", "aiming": "Mark/Aiming"}],
       "children": [{"name": "Dot"}, {"name": "Aiming"}]}
    ])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    auto* aim = game.world().findObjectOfType<AimBehaviourBasic>();
    sc::GameObject& dot = *game.world().findPath("Mark/Dot");
    sc::GameObject& aiming = *game.world().findPath("Mark/Aiming");

    game.frame();
    EXPECT_TRUE(dot.activeSelf());
    EXPECT_FALSE(aiming.activeSelf()) << "the crosshair starts hidden, whatever the scene says";
    aim->aim = true;
    game.frame();
    EXPECT_FALSE(dot.activeSelf());
    EXPECT_TRUE(aiming.activeSelf());
    aim->aim = false;
    game.frame();
    EXPECT_TRUE(dot.activeSelf());
    EXPECT_FALSE(aiming.activeSelf());
}

TEST(BeamToAimPoint, TheBeamTurnsToTheViewCentreAndEndsOnTheWallOrAtItsLongest) {
    sc::test::TempAssets assets;
    // The camera looks along +z from the origin; the beam starts 2 m to its right.
    assets.scene("stage", R"([
      {"name": "Camera", "tag": "MainCamera", "position": [0, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Wall", "position": [0, 0, 20], "scale": [40, 40, 1], "components": [{"type": "BoxCollider"}]},
      {"name": "Laser", "position": [2, 0, 0], "components": [
        {"type": "BeamToAimPoint", "beam": "Laser/Beam", "maxLength": 60, "startOffset": 0.1}],
       "children": [{"name": "Beam", "rotation": [90, 0, 0], "scale": [0.1, 30, 0.1]}]}
    ])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    game.frame();
    game.frame();
    sc::Transform& laser = game.world().findPath("Laser")->transform();
    const sc::Transform& cylinder = game.world().findPath("Laser/Beam")->transform();
    // The wall's face is at z = 19.5: the beam points from (2, 0, 0) at (0, 0, 19.5).
    const sc::Vec3 towards = glm::normalize(sc::Vec3(0, 0, 19.5f) - laser.position());
    EXPECT_NEAR(glm::dot(laser.forward(), towards), 1.0f, 1e-4f);
    const float length = glm::length(sc::Vec3(-2, 0, 19.5f)) - 0.1f;
    EXPECT_NEAR(cylinder.localScale().y * 2, length, 1e-3f);
    EXPECT_NEAR(cylinder.localPosition().z, 0.1f + length / 2, 1e-3f);

    // With nothing under the view's centre the beam is as long as it gets.
    game.world().destroy(*game.world().findPath("Wall"), true);
    game.frame();
    game.frame();
    EXPECT_NEAR(cylinder.localScale().y * 2, 60.0f, 1e-3f);
}

}  // namespace
