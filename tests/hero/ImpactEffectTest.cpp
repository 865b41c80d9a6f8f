// ImpactEffect: a projectile's trigger meeting a solid collider of a listed tag spawns the hit's
// template on that collider's surface, facing back the way the projectile came; headless, with
// physics, one 0.02 s step a frame.

#include "hero/ImpactEffect.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sc::Vec3;

// A 2 m wide, 4 m long box standing on the ground, its near face `z` metres ahead of the start.
std::string block(const std::string& name, const std::string& tag, float z, bool trigger = false) {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [0, 0, )" + std::to_string(z + 2) +
           R"(], "components": [{"type": "Rigidbody", "isKinematic": true},
               {"type": "BoxCollider", "center": [0, 0.7, 0], "size": [2, 1.4, 4], "isTrigger": )" +
           (trigger ? "true" : "false") + "}]}";
}

class Impacts : public ::testing::Test {
protected:
    // Fires the "Shot" template (its ImpactEffect given `impact`'s fields) along +Z at 20 m/s
    // through the objects of `scene`, for one second.
    void fire(const std::string& impact, const std::string& scene) {
        assets.prefab("Spark", R"({"name": "Spark", "tag": "Spark"})");
        assets.prefab("Shot", R"({"name": "Shot", "components": [
            {"type": "Rigidbody", "useGravity": false},
            {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
            {"type": "ImpactEffect", "effect": "Spark", )" + impact + R"(}],
            "children": [{"name": "Body"}]})");
        const int index = assets.scene("range", "[" + scene + "]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(game->world().loadSceneNow(index)) << game->world().failure().value_or("");
        game->frame(sc::Clock::kFixedStep);
        shot = game->world().instantiate(*game->assets().prefab(game->world(), "Shot"), {0, 0.7f, 0}, sc::Quat(1, 0, 0, 0));
        ASSERT_NE(shot, nullptr);
        shot->getComponent<sc::physics::Rigidbody>()->setVelocity({0, 0, 20});
        for (int i = 0; i < 50; ++i) game->frame(sc::Clock::kFixedStep);
    }
    std::vector<sc::GameObject*> sparks() { return game->world().findAllWithTag("Spark"); }
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    sc::GameObject* shot = nullptr;
};

TEST_F(Impacts, AHitShowsOnTheSurfaceFacingTheShooter) {
    fire(R"("tags": ["IaCar"], "once": true, "hideOnHit": ["Shot/Body"])", block("Car", "IaCar", 8));
    const auto shown = sparks();
    ASSERT_EQ(shown.size(), 1u);
    const Vec3 at = shown[0]->transform().position();
    EXPECT_NEAR(at.z, 8, 1e-3f) << "on the car's near face";
    EXPECT_NEAR(at.x, 0, 1e-3f);
    EXPECT_NEAR(at.y, 0.7f, 1e-3f);
    EXPECT_LT(shown[0]->transform().forward().z, -0.99f) << "facing back the way the shot came";
    EXPECT_FALSE(game->world().findPath("Shot/Body", true)->activeSelf()) << "the shot's body is hidden";
    EXPECT_GT(shot->transform().position().z, 15) << "and the shot itself flies on";
}

TEST_F(Impacts, OnlySolidCollidersOfTheListedTagsShowHits) {
    const struct {
        const char* what;
        std::string impact;
        std::string scene;
        size_t shown;
    } cases[] = {
        {"a tag not listed", R"("tags": ["IaCar"])", block("Wall", "Wall", 8), 0},
        {"a trigger volume", R"("tags": ["IaCar"])", block("Sight", "IaCar", 8, true), 0},
        {"no template", R"("effect": null, "tags": ["IaCar"])", block("Car", "IaCar", 8), 0},
        {"each of two", R"("tags": ["IaCar", "Untagged"])", block("Car", "IaCar", 4) + "," + block("Wall", "Untagged", 12), 2},
        {"the first only", R"("tags": ["IaCar"], "once": true)", block("Car", "IaCar", 4) + "," + block("Car2", "IaCar", 12), 1},
        {"one a second", R"("tags": ["IaCar"], "interval": 1)", block("Car", "IaCar", 4) + "," + block("Car2", "IaCar", 12), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fire(c.impact, c.scene);
        EXPECT_EQ(sparks().size(), c.shown);
    }
}

}  // namespace
