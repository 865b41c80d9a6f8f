// The missions' squads in the game's own templates (assets/prefabs/Missions.json over the city of
// assets/prefabs/City.json): each mission's AllEnemies holds real gangsters, more in later
// missions, standing on open, walkable ground round the mission's location and facing the street
// the hero comes from.

#include "city/EnemyAI.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using sc::Vec3;

// Builds the city and the missions from the real prefabs once, in a temporary asset folder, and
// lets both tests inspect that one world. The first test checks the make-up of the squads: their
// number, names, tags and place. The second checks each gangster's post against the navigation
// mesh, the city's solid boxes and the direction of the street. The world is static and shared, so
// a test added here should only read it, or it will change what the others see.
class MissionSquads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folders are copied because the test writes a scene of its own, which must not land
        // among the real assets. The copying has to be finished before the game is created on this
        // root.
        assets_ = new sc::test::TempAssets;
        for (const char* folder : {"prefabs", "anim", "audio", "models", "materials", "textures"})
            std::filesystem::copy(sc::test::realAssets() / folder, assets_->root() / folder,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        sc::test::copyEffectAssets(*assets_);
        // The gameplay scene's navigation cache fits this city: copying it saves the mesh build.
        std::filesystem::copy_file(sc::test::realAssets() / "scenes" / "gameplay.navmesh",
                                   assets_->root() / "scenes" / "gameplay.navmesh");
        assets_->scene("squads", R"([{"name": "City", "prefab": "City"}, {"name": "Missions", "prefab": "Missions"}])");
        game_ = new sc::Game(sc::test::testOptions(assets_->root()));
        // The result is kept and not asserted here; SetUp asserts it, so each test fails with the
        // world's own message when the scene did not load.
        loaded_ = game_->world().loadSceneNow(0);
        if (loaded_) game_->frame();
    }
    static void TearDownTestSuite() {
        // The game was started on the asset folder, so it goes first.
        delete game_;
        delete assets_;
    }
    void SetUp() override { ASSERT_TRUE(loaded_) << game_->world().failure().value_or("the scene did not load"); }

    static sc::World& world() { return game_->world(); }
    // Squads are inactive until the hero arrives, so the lookup includes inactive objects. A wrong
    // path throws with its name, which GoogleTest reports as a failure of the running test.
    static sc::GameObject& object(const std::string& path) {
        sc::GameObject* o = world().findPath(path, true);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }

    // GoogleTest makes a new fixture object for each test, so what the suite shares has to be
    // static.
    static inline sc::test::TempAssets* assets_ = nullptr;
    static inline sc::Game* game_ = nullptr;
    static inline bool loaded_ = false;
};

TEST_F(MissionSquads, EachMissionHasMoreGangstersThanTheOneBefore) {
    // Indexed by mission: Mission0 has three gangsters and Mission3 has six. A change to a squad
    // in the prefab has to be matched here.
    const size_t expected[] = {3, 4, 5, 6};
    for (int m = 0; m < 4; ++m) {
        const std::string mission = "Missions/Mission" + std::to_string(m);
        sc::Transform& squad = object(mission + "/AllEnemies").transform();
        EXPECT_FALSE(squad.gameObject().activeSelf()) << mission << ": out only when the hero arrives";
        // The squad's own origin is exactly the location, while the gangsters stand at a distance
        // round it.
        EXPECT_EQ(squad.position(), object(mission + "/Location").transform().position()) << mission;
        ASSERT_EQ(squad.childCount(), expected[m]) << mission;
        EXPECT_TRUE(squad.gameObject().components().empty()) << mission << ": nothing on the squad but its gangsters";
        for (size_t k = 0; k < squad.childCount(); ++k) {
            sc::GameObject& g = squad.child(k).gameObject();
            // The names must follow the order of the children, counted from 0 without gaps.
            EXPECT_EQ(g.name(), "Gangster" + std::to_string(k));
            EXPECT_EQ(g.tag(), "Enemy") << g.path();
            EXPECT_NE(g.getComponent<EnemyAI>(), nullptr) << g.path() << " is not a gangster";
        }
    }
}

TEST_F(MissionSquads, GangstersStandOnOpenWalkableGroundRoundTheLocationFacingTheStreet) {
    const sc::nav::Navigation* nav = world().navigation();
    ASSERT_TRUE(nav && nav->hasMesh());
    // Every solid box of the city, the parked vehicles' bodies with them.
    std::vector<sc::physics::BoxCollider*> solids;
    for (auto* c : world().findObjectsOfType<sc::physics::BoxCollider>())
        if (!c->isTrigger && c->enabled()) solids.push_back(c);
    // Guards the test for free room below: with few or no boxes collected, that loop would pass
    // without having checked anything.
    ASSERT_GT(solids.size(), 500u);
    const Vec3 spawn = object("City/PlayerSpawn").transform().position();

    for (int m = 0; m < 4; ++m) {
        const std::string mission = "Missions/Mission" + std::to_string(m);
        const Vec3 location = object(mission + "/Location").transform().position();
        // Every square opens towards the middle of the map, onto the street the hero arrives by.
        const Vec3 towardsStreet(location.x < 0 ? 1.0f : -1.0f, 0, 0);
        sc::Transform& squad = object(mission + "/AllEnemies").transform();
        for (size_t k = 0; k < squad.childCount(); ++k) {
            sc::Transform& g = squad.child(k);
            const std::string name = g.gameObject().path();
            const Vec3 post = g.position();
            // Together with the next check this keeps a post in a ring between 2 and 15 m from the
            // location.
            EXPECT_LT(glm::distance(post, location), 15.0f) << name << " is far from the fight";
            EXPECT_GT(glm::distance(post, location), 2.0f) << name << " stands on the marker";

            // The search reaches 1 m so that a near miss is still found and measured; the post
            // itself must lie within 0.3 m of the mesh.
            const std::optional<Vec3> onMesh = nav->samplePosition(post, 1.0f);
            ASSERT_TRUE(onMesh) << name << " is off the navigation mesh";
            EXPECT_LT(glm::distance(*onMesh, post), 0.3f) << name << " is off the navigation mesh";
            sc::nav::NavMeshPath path;
            EXPECT_TRUE(nav->calculatePath(spawn, post, sc::nav::kAllAreas, path)) << name;
            // The status is checked besides the return value because a path may also be partial,
            // ending short of the post.
            EXPECT_EQ(path.status, sc::nav::NavMeshPathStatus::PathComplete) << name << " cannot be walked to";

            // A person's room: nothing solid within half a metre, up to 1.8 m over the ground.
            const Vec3 lo = post + Vec3(-0.5f, 0.1f, -0.5f), hi = post + Vec3(0.5f, 1.8f, 0.5f);
            for (auto* c : solids) {
                const sc::physics::Bounds b = c->bounds();
                // Two boxes overlap when they do so on all three axes. The comparisons are strict,
                // so a wall that just touches the room does not count, and the room starts 0.1 m
                // above the post so that the ground underfoot does not either.
                const bool inside = glm::all(glm::lessThan(b.min(), hi)) && glm::all(glm::greaterThan(b.max(), lo));
                EXPECT_FALSE(inside) << name << " stands inside " << c->gameObject().path();
            }
            // Both are directions of length 1, so the product is the cosine of the angle between
            // them: above 0.9 means turned less than about 26 degrees from the street.
            EXPECT_GT(glm::dot(g.forward(), towardsStreet), 0.9f) << name << " does not face the street";
        }
    }
}

}  // namespace
