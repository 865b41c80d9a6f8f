// What shows the player where the powers go: the centre mark (a dot at rest, the crosshair while
// aiming) and the laser beam, turned to the point under the screen's centre and stopping there.

#include "hero/AimBehaviourBasic.h"
#include "platform/render/Components.h"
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

TEST(BeamToAimPoint, TheBeamRunsToTheViewCentreEndsOnTheWallOrAtItsLongestAndFlickers) {
    sc::test::TempAssets assets;
    // The camera looks along +z from the origin; the beam starts 2 m to its right.
    assets.scene("stage", R"([
      {"name": "Camera", "tag": "MainCamera", "position": [0, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Wall", "position": [0, 0, 20], "scale": [40, 40, 1], "components": [{"type": "BoxCollider"}]},
      {"name": "Laser", "position": [2, 0, 0], "components": [
        {"type": "BeamToAimPoint", "beams": ["Laser/Glow", "Laser/Core"], "hitGlow": "Laser/Hit",
         "maxLength": 60, "startOffset": 0.1, "flicker": 0.5}],
       "children": [{"name": "Glow", "components": [{"type": "LineRenderer", "width": 0.4}]},
                    {"name": "Core", "components": [{"type": "LineRenderer", "width": 0.1}]},
                    {"name": "Hit", "active": false}]}
    ])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    game.frame();
    game.frame();
    sc::Transform& laser = game.world().findPath("Laser")->transform();
    auto line = [&](const char* path) { return game.world().findPath(path)->getComponent<sc::render::LineRenderer>(); };
    // The wall's face is at z = 19.5: the beam points from (2, 0, 0) at (0, 0, 19.5).
    const sc::Vec3 face(0, 0, 19.5f);
    const sc::Vec3 towards = glm::normalize(face - laser.position());
    EXPECT_NEAR(glm::dot(laser.forward(), towards), 1.0f, 1e-4f);
    for (const char* path : {"Laser/Glow", "Laser/Core"}) {
        ASSERT_EQ(line(path)->positions.size(), 2u) << path;
        EXPECT_LT(glm::distance(line(path)->positions[0], laser.position() + towards * 0.1f), 1e-4f) << path;
        EXPECT_LT(glm::distance(line(path)->positions[1], face), 1e-3f) << path;
    }
    sc::GameObject& hit = *game.world().findPath("Laser/Hit", true);
    EXPECT_TRUE(hit.activeSelf()) << "the beam burns the wall";
    EXPECT_LT(glm::distance(hit.transform().position(), face), 1e-3f);

    // The strips flicker between half and all of their widths, each its own way.
    bool glowChanged = false, differ = false;
    float lastGlow = line("Laser/Glow")->width;
    for (int i = 0; i < 30; ++i) {
        game.frame();
        const float glow = line("Laser/Glow")->width, core = line("Laser/Core")->width;
        EXPECT_GE(glow, 0.2f - 1e-6f);
        EXPECT_LE(glow, 0.4f);
        EXPECT_GE(core, 0.05f - 1e-6f);
        EXPECT_LE(core, 0.1f);
        glowChanged |= glow != lastGlow;
        differ |= std::abs(glow / 0.4f - core / 0.1f) > 0.05f;
        lastGlow = glow;
    }
    EXPECT_TRUE(glowChanged);
    EXPECT_TRUE(differ);

    // With nothing under the view's centre the beam is as long as it gets and burns nothing.
    game.world().destroy(*game.world().findPath("Wall"), true);
    game.frame();
    game.frame();
    const auto& points = line("Laser/Core")->positions;
    EXPECT_NEAR(glm::distance(points[0], points[1]), 60.0f, 1e-3f);
    EXPECT_FALSE(hit.activeSelf());
}

}  // namespace
