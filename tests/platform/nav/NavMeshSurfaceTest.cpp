// A NavMeshSurface in a scene file: which colliders become the mesh, the cache file in the
// scenes folder, and the mesh going away with its scene.

#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/NavTestLevel.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec3;
using sc::nav::kAllAreas;
using sc::nav::NavMeshPath;
using namespace sc::test::nav;

// The floor is a 20 × 20 m box scaled by 2 (40 × 40 m, top at −14.5); a wall splits it as in the
// test level. A crate with a rigid body, a trigger volume and a wall on an excluded layer lie
// across open floor: none of them may count.
constexpr const char* kScene = R"([
  {"name": "Ground", "position": [0, -15, 0], "scale": [2, 1, 2],
   "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Wall", "position": [0, -12.5, 4],
   "components": [{"type": "BoxCollider", "size": [2, 4, 32]}]},
  {"name": "Crate", "position": [-10, -13, -10],
   "components": [{"type": "BoxCollider", "size": [3, 3, 3]}, {"type": "Rigidbody"}]},
  {"name": "Zone", "position": [10, -13, -10],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [6, 3, 6]}]},
  {"name": "Glass", "layer": 8, "position": [10, -12.5, 10],
   "components": [{"type": "BoxCollider", "size": [2, 4, 10]}]},
  {"name": "Navigation",
   "components": [{"type": "NavMeshSurface", "cacheFile": "test.navmesh", "layerMask": -257,
                   "settings": {"tileSize": 24}}]}
])";

class NavSurface : public ::testing::Test {
protected:
    void SetUp() override {
        assets.scene("level", kScene);
        assets.scene("empty", "[]");
        boot();
    }
    // A new run over the same assets and cache folder.
    void boot() {
        game.reset();
        sc::GameOptions options = sc::test::testOptions(assets.root());
        options.cacheDir = cacheDir();
        game = std::make_unique<sc::Game>(options);
    }
    std::filesystem::path cacheDir() const { return assets.root() / "user-cache" / "stormcity"; }
    bool straight(const Vec3& from, const Vec3& to) {
        NavMeshPath path;
        return game->navigation().calculatePath(from, to, kAllAreas, path) && path.corners.size() == 2;
    }
    std::vector<std::string> navLines() {
        std::vector<std::string> out;
        for (const std::string& line : sc::test::logTexts(*game->memoryTrace()))
            if (line.find("Navigation mesh") != std::string::npos) out.push_back(line);
        return out;
    }
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
};

TEST_F(NavSurface, StaticSolidCollidersOnItsLayersBecomeTheMesh) {
    ASSERT_TRUE(game->world().loadSceneNow(0));
    ASSERT_TRUE(game->navigation().hasMesh());
    NavMeshPath path;
    ASSERT_TRUE(game->navigation().calculatePath({-10, kStreet, 10}, {10, kStreet, 10}, kAllAreas, path));
    EXPECT_GE(path.corners.size(), 4u) << "round the wall";
    EXPECT_NEAR(path.corners.front().y, kStreet, 0.15f) << "the scaled floor's top";
    EXPECT_TRUE(straight({-15, kStreet, -10}, {-5, kStreet, -10})) << "the crate moves: not ground";
    EXPECT_TRUE(straight({5, kStreet, -10}, {15, kStreet, -10})) << "a trigger is no wall";
    EXPECT_TRUE(straight({5, kStreet, 10}, {15, kStreet, 10})) << "layer 8 is not in the mask";
    const auto lines = navLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("built from 24 triangles"), std::string::npos) << lines[0];  // the floor and the wall
}

TEST_F(NavSurface, ReloadUsesTheCacheAndTheMeshLeavesWithItsScene) {
    ASSERT_TRUE(game->world().loadSceneNow(0));
    EXPECT_FALSE(game->navigation().loadedFromCache());
    EXPECT_TRUE(std::filesystem::exists(cacheDir() / "test.navmesh")) << "the user's cache folder is made";
    EXPECT_FALSE(std::filesystem::exists(assets.root() / "scenes" / "test.navmesh")) << "the assets stay read-only";

    // Restart: the same scene again, served from the file.
    game->world().loadScene(0);
    game->frame();
    ASSERT_TRUE(game->navigation().hasMesh());
    EXPECT_TRUE(game->navigation().loadedFromCache());
    EXPECT_NE(navLines().back().find("loaded from"), std::string::npos) << navLines().back();

    game->world().loadScene(1);
    game->frame();
    EXPECT_FALSE(game->navigation().hasMesh()) << "no stale city under the menu";
}

TEST_F(NavSurface, ACacheShippedWithTheScenesIsReadFirstAndNothingIsWritten) {
    ASSERT_TRUE(game->world().loadSceneNow(0));
    std::filesystem::rename(cacheDir() / "test.navmesh", assets.root() / "scenes" / "test.navmesh");
    boot();
    ASSERT_TRUE(game->world().loadSceneNow(0));
    EXPECT_TRUE(game->navigation().loadedFromCache());
    EXPECT_NE(navLines().back().find((assets.root() / "scenes" / "test.navmesh").string()), std::string::npos)
        << navLines().back();
    EXPECT_FALSE(std::filesystem::exists(cacheDir() / "test.navmesh"));
}

TEST_F(NavSurface, TurnedAndMirroredBoxesFaceOutwards) {
    // Upside down, turned and mirrored on x: every face must still look away from the box, or its
    // top would not be ground and its underside would.
    ASSERT_TRUE(game->world().loadSceneNow(1));
    sc::GameObject& o = game->world().createObject("Slab");
    o.transform().setPosition({3, -1, 2});
    o.transform().setLocalEulerAngles({180, 30, 0});
    o.transform().setLocalScale({-1, 1, 1});
    o.addComponent<sc::physics::BoxCollider>().size = {10, 1, 10};
    auto& surface = game->world().createObject("Navigation").addComponent<sc::nav::NavMeshSurface>();
    const sc::nav::NavInput in = surface.gatherGeometry();
    ASSERT_EQ(in.triangles.size(), 36u);
    auto at = [&](int i) {
        const float* v = &in.vertices[size_t(i) * 3];
        return Vec3(v[0], v[1], v[2]);
    };
    int upward = 0;
    for (size_t t = 0; t < in.triangles.size(); t += 3) {
        const Vec3 a = at(in.triangles[t]), b = at(in.triangles[t + 1]), c = at(in.triangles[t + 2]);
        const Vec3 n = glm::cross(b - a, c - a);  // Recast's front
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - Vec3(3, -1, 2)), 0) << "triangle " << t / 3;
        upward += n.y > 0.5f * glm::length(n);
    }
    EXPECT_EQ(upward, 2) << "one top";
    surface.BuildNavMesh();
    const auto top = game->navigation().samplePosition({3, -0.4f, 2}, 0.5f);
    ASSERT_TRUE(top.has_value());
    EXPECT_NEAR(top->y, -0.5f, 0.15f);
}

}  // namespace
