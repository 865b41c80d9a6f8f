// Physics from scene files and through the scenario runner: the registered fields, the probe's
// velocity and a teleport that moves the body too.

#include "app/Scenario.h"
#include "platform/physics/PhysicsTestContext.h"

namespace {

namespace C = sc::physics;

// Loads a three-object scene from JSON, checks the fields that landed on its components, then lets
// a scenario probe and move the falling hero. Expected values come straight from the JSON, so the
// two must be changed together.
TEST(PhysicsScenes, SceneFieldsProbeAndTeleport) {
    sc::test::TempAssets assets;
    assets.scene("s", R"([
      {"name": "Street", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40],
         "material": {"dynamicFriction": 0.2, "staticFriction": 0.3, "bounciness": 0.1}}]},
      {"name": "Hero", "tag": "Player", "position": [0, 5, 0], "components": [
         {"type": "Rigidbody", "mass": 70, "drag": 0.5, "constraints": 112},
         {"type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.4, "height": 1.8, "direction": 1}]},
      {"name": "Zone", "tag": "MissionReachLocation", "layer": 2, "position": [10, 0, 0],
       "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 2}]}
    ])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::GameObject& hero = *game.world().findWithTag("Player");
    const C::Rigidbody& rb = *hero.getComponent<C::Rigidbody>();
    EXPECT_EQ(rb.mass, 70);
    EXPECT_EQ(rb.constraints, C::FreezeRotation);
    EXPECT_FLOAT_EQ(game.world().findPath("Street")->getComponent<C::BoxCollider>()->material.staticFriction, 0.3f);
    // Triggers count too: the street's box, the hero's capsule and the zone's sphere.
    EXPECT_EQ(game.physics().colliderCount(), 3);
    // The ray ends at y = 1. The zone's sphere reaches up to y = 2, so only its layer keeps it
    // from being hit; the street's top at y = 0 is out of reach anyway.
    EXPECT_FALSE(game.physics().raycast({10, 5, 0}, {0, -1, 0}, 4.0f)) << "the zone is on Ignore Raycast";

    sc::Scenario s = sc::Scenario::parse(sc::Json::parse(R"([
      {"at": 0.5, "do": "probe", "tag": "Player"},
      {"at": 0.6, "do": "teleport", "tag": "Player", "to": [20, 3, 0]},
      {"at": 0.6, "do": "probe", "tag": "Player"}
    ])"),
                                         "test");
    for (int frame = 0; frame < 40; ++frame) {
        game.input().newFrame();
        // Due actions run before the frame that follows them. The two at 0.6 run in list order, so
        // the second probe sees the hero at exactly (20, 3, 0), before it falls on.
        s.apply(game);
        game.frame();
    }
    std::vector<sc::Json> probes;
    for (const sc::Json& r : game.memoryTrace()->records())
        if (r["kind"] == "probe") probes.push_back(r);
    ASSERT_EQ(probes.size(), 2u);
    const float falling = probes[0]["velocity"][1].get<float>();
    EXPECT_LT(falling, -3.0f);
    EXPECT_EQ(probes[1]["position"], sc::Json::array({20, 3, 0}));
    EXPECT_LT(probes[1]["velocity"][1].get<float>(), falling) << "the teleport keeps the fall";
    // Only x is compared, as y goes on changing while the hero falls. A body left behind would
    // pull x back to 0.
    EXPECT_NEAR(game.world().findPath("Hero")->transform().position().x, 20, 1e-4) << "the body moved along";
    EXPECT_FALSE(game.world().findPath("Street")->getComponent<C::BoxCollider>()->attachedRigidbody());
}

}  // namespace
