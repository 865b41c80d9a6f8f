// The centre mark follows the hero's aiming flag: a dot at rest, the crosshair while aiming.

#include "hero/AimBehaviourBasic.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

// Sets the hero's aim flag by hand, without any input, and gives the scene one frame after each
// change to switch the two marks.
TEST(AimCrosshair, TheDotAtRestAndTheCrosshairWhileAiming) {
    sc::test::TempAssets assets;
    // Neither child is marked inactive, so both marks load visible and the first frame has to hide
    // the crosshair.
    assets.scene("stage", R"([
      {"name": "Hero", "components": [{"type": "AimBehaviourBasic"}]},
      {"name": "Mark", "components": [{"type": "AimCrosshair", "resting": "Mark/Dot", "aiming": "Mark/Aiming"}],
       "children": [{"name": "Dot"}, {"name": "Aiming"}]}
    ])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    auto* aim = game.world().findObjectOfType<AimBehaviourBasic>();
    // Both marks are looked up once, before the first frame hides either, and the references serve
    // for all the checks.
    sc::GameObject& dot = *game.world().findPath("Mark/Dot");
    sc::GameObject& aiming = *game.world().findPath("Mark/Aiming");

    game.frame();
    EXPECT_TRUE(dot.activeSelf());
    EXPECT_FALSE(aiming.activeSelf()) << "the crosshair starts hidden, whatever the scene says";
    aim->aim = true;
    game.frame();
    EXPECT_FALSE(dot.activeSelf());
    EXPECT_TRUE(aiming.activeSelf());
    // Releasing the aim must undo both switches, so the pair is checked again and not just the
    // dot.
    aim->aim = false;
    game.frame();
    EXPECT_TRUE(dot.activeSelf());
    EXPECT_FALSE(aiming.activeSelf());
}

}  // namespace
