// Agents in the whole game (headless): walking to a destination, speed 0, teleports, agents that
// wait for a mesh, and worlds without navigation.

#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavTestLevel.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using sc::Vec3;
using sc::nav::NavMeshAgent;
using namespace sc::test::nav;

// One frame at 60 frames a second. runUntil adds it up as game time, so a limit of 40 seconds is
// about 2400 frames.
constexpr double kDt = 1.0 / 60.0;

// Each test gets its own game on an empty scene, without a mesh. A test calls buildLevel if it
// wants one, spawns agents, runs a frame so that they settle in, and then gives destinations.
class NavAgents : public ::testing::Test {
protected:
    void SetUp() override {
        assets.scene("empty", "[]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        ASSERT_TRUE(game->world().loadSceneNow(0));
    }
    // Can be called again to put a new mesh under agents already walking. A failed assertion in
    // here leaves only this helper, not the calling test.
    void buildLevel() {
        std::string error;
        ASSERT_TRUE(game->navigation().build(testLevel(), testSettings(), "", &error)) << error;
    }
    NavMeshAgent& spawn(const Vec3& at, const std::string& name = "Agent") {
        sc::GameObject& o = game->world().createObject(name);
        // Placed before the component is added, so the agent finds its object already where the
        // test wants it.
        o.transform().setPosition(at);
        return o.addComponent<NavMeshAgent>();
    }
    // Near `b`: within 5 cm across, and within the mesh's half-cell of height.
    ::testing::AssertionResult near(const Vec3& a, const Vec3& b, float across = 0.05f) {
        // Height is judged apart from the ground distance, so the mesh's coarse height does not
        // use up the tight limit: a point 0.04 m to the side and 0.1 m too high passes, though it
        // is 0.108 m away in space.
        const float flat = glm::distance(sc::Vec2(a.x, a.z), sc::Vec2(b.x, b.z));
        if (flat <= across && std::abs(a.y - b.y) <= 0.15f) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not near (" << b.x
                                             << ", " << b.y << ", " << b.z << ")";
    }

    // Frames until `done` holds (true) or `seconds` of game time pass (false).
    bool runUntil(double seconds, const std::function<bool()>& done) {
        // The frame runs before the check, so a condition that already holds still costs one
        // frame.
        for (double t = 0; t < seconds; t += kDt) {
            game->frame(kDt);
            if (done()) return true;
        }
        return false;
    }

    // Declared before the game and so destroyed after it: the game is gone before its assets are.
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
};

// The wall fills z −12 to 20 between start and target, so the straight 20 m are closed and the
// agent has to go round the end at z = −12.
TEST_F(NavAgents, WalksRoundTheWallUntilRemainingDistanceIsZero) {
    buildLevel();
    NavMeshAgent& agent = spawn({-10, kStreet, 10});
    game->frame(kDt);
    ASSERT_TRUE(agent.isOnNavMesh());
    const Vec3 target(10, kStreet, 10);
    ASSERT_TRUE(agent.setDestination(target));
    // Known in the same frame: the whole way round the wall's end.
    EXPECT_TRUE(agent.hasPath());
    const float first = agent.remainingDistance();
    // Each leg to the wall's end is 10 m across and 22 m along, about 24.2 m, so the limit is
    // about 47.3 m. A path through the wall would be only 20 m.
    EXPECT_GT(first, 2 * std::hypot(10.0f, 22.0f) - 1.0f);
    EXPECT_NEAR(first, pathLength(agent.path().corners), 1e-3f);

    float last = first, fastest = 0;
    bool facedItsWay = false;
    const bool arrived = runUntil(40, [&] {
        const float d = agent.remainingDistance();
        // 5 cm of slack lets the distance rise a little between frames; a detour or a new plan the
        // long way would show.
        EXPECT_LE(d, last + 0.05f) << "the distance left only shrinks";
        last = d;
        const Vec3 v = agent.velocity();
        fastest = std::max(fastest, glm::length(v));
        // The speed is tested first because normalizing a zero velocity gives NaN. A dot product
        // above 0.95 means the object faces within about 18° of its motion.
        if (glm::length(v) > 1.0f && glm::dot(agent.transform().forward(), glm::normalize(v)) > 0.95f)
            facedItsWay = true;
        return d == 0.0f;
    });
    ASSERT_TRUE(arrived) << "still " << agent.remainingDistance() << " m to go";
    EXPECT_TRUE(near(agent.transform().position(), target));
    EXPECT_GT(fastest, 0.15f);
    EXPECT_LE(fastest, agent.speed + 0.01f);
    EXPECT_TRUE(facedItsWay) << "updateRotation turns the object towards where it goes";
    EXPECT_EQ(glm::length(agent.velocity()), 0.0f);
    // Arriving does not drop the path, unlike warp, so hasPath cannot be used to tell whether an
    // agent is still on its way.
    EXPECT_TRUE(agent.hasPath());
    game->runFor(1);
    EXPECT_EQ(agent.remainingDistance(), 0.0f) << "it stays arrived";
}

TEST_F(NavAgents, StoppingDistanceAndBaseOffset) {
    buildLevel();
    NavMeshAgent& agent = spawn({-10, kStreet, -16});
    agent.baseOffset = 1.0f;
    agent.setStoppingDistance(2.0f);
    game->frame(kDt);
    ASSERT_TRUE(agent.setDestination({-10, kStreet, 8}));
    // This also ends if the agent has not started by the first frame, but then about 24 m would be
    // left and the next check would fail. A proper stop is near z = 6, 2 m short of z = 8.
    ASSERT_TRUE(runUntil(20, [&] { return glm::length(agent.velocity()) == 0.0f; }));
    EXPECT_NEAR(agent.remainingDistance(), 2.0f, 0.05f);
    EXPECT_NEAR(agent.transform().position().y, kStreet + 1.0f, 0.15f) << "mesh height plus baseOffset";
}

TEST_F(NavAgents, SpeedZeroHoldsStillUntilSpeedComesBack) {
    // The looping car: speed 0, a destination, a wait, then speed 1.
    buildLevel();
    NavMeshAgent& agent = spawn({-10, kStreet, -16});
    game->frame(kDt);
    agent.setSpeed(0);
    ASSERT_TRUE(agent.setDestination({10, kStreet, -16}));
    // Taken after the destination is set, so the exact comparison below allows no drift at all
    // while the speed is 0.
    const Vec3 start = agent.transform().position();
    const float remaining = agent.remainingDistance();
    game->runFor(2);
    EXPECT_EQ(agent.transform().position(), start);
    EXPECT_EQ(glm::length(agent.velocity()), 0.0f);
    EXPECT_FLOAT_EQ(agent.remainingDistance(), remaining);

    agent.setSpeed(1);
    game->runFor(2);
    EXPECT_NEAR(glm::length(agent.velocity()), 1.0f, 0.02f) << "up to its new top speed";
    // Two seconds at 1 m/s are at most 2 m; asking for more than 1 m leaves time to speed up.
    EXPECT_LT(agent.remainingDistance(), remaining - 1.0f);

    // Slowing to 0 while moving stops it at once.
    agent.setSpeed(0);
    // No frame has run since setSpeed(0), so the call itself must clear the velocity, not the next
    // step.
    EXPECT_EQ(glm::length(agent.velocity()), 0.0f);
    const Vec3 stoppedAt = agent.transform().position();
    game->runFor(1);
    EXPECT_EQ(agent.transform().position(), stoppedAt);

    // isStopped holds it the same way and keeps the path.
    agent.setSpeed(3);
    // Set before any frame runs at speed 3, so the agent must not have left stoppedAt when it is
    // compared.
    agent.setIsStopped(true);
    game->runFor(1);
    EXPECT_EQ(agent.transform().position(), stoppedAt);
    EXPECT_TRUE(agent.hasPath());
    agent.setIsStopped(false);
    game->runFor(1);
    EXPECT_GT(glm::distance(agent.transform().position(), stoppedAt), 1.0f);
}

TEST_F(NavAgents, TeleportedAgentGoesOnFromWhereItWasPut) {
    buildLevel();
    NavMeshAgent& agent = spawn({-10, kStreet, 10});
    game->frame(kDt);
    const Vec3 target(10, kStreet, 10);
    ASSERT_TRUE(agent.setDestination(target));
    game->runFor(1);
    const float before = agent.remainingDistance();

    // Game code puts the object on the other side of the wall (as the looping car is put on its
    // start marker): the agent takes it up from there, with the same destination.
    const Vec3 putAt(6, kStreet, 4);
    agent.transform().setPosition(putAt);
    game->frame(kDt);
    EXPECT_TRUE(near(agent.transform().position(), putAt, 0.2f)) << "not pulled back";
    // From (6, 4) to (10, 10) is about 7.2 m. The old path from the far side of the wall would
    // still be tens of metres long.
    EXPECT_LT(agent.remainingDistance(), 8.0f);
    EXPECT_LT(agent.remainingDistance(), before);
    ASSERT_TRUE(runUntil(10, [&] { return agent.remainingDistance() == 0.0f; }));
    EXPECT_TRUE(near(agent.transform().position(), target));

    // The car's own order: a destination, then the object set on its marker in the same frame.
    ASSERT_TRUE(agent.setDestination({-10, kStreet, -16}));
    // The destination above was planned from (10, 10), at least 35 m round the wall. From here the
    // way to z = −16 is a straight 30 m, so the distance shows which start was used.
    agent.transform().setPosition({-10, kStreet, 14});
    game->frame(kDt);
    EXPECT_TRUE(near(agent.transform().position(), Vec3(-10, kStreet, 14), 0.2f));
    EXPECT_NEAR(agent.remainingDistance(), 30.0f, 0.5f) << "planned again from the marker";

    // warp places it and drops the path.
    EXPECT_TRUE(agent.warp({-15, kStreet, 0}));
    // Checked without a frame in between: warp takes effect within the call.
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_TRUE(near(agent.transform().position(), Vec3(-15, kStreet, 0)));
    EXPECT_FALSE(agent.warp({200, kStreet, 0})) << "nowhere near the mesh";
}

TEST_F(NavAgents, NoPathLeavesTheAgentStanding) {
    buildLevel();
    NavMeshAgent& agent = spawn({-10, kStreet, 10});
    game->frame(kDt);
    ASSERT_TRUE(agent.setDestination({10, kStreet, 10}));
    // Lets the agent get going first, so that there is a path and a velocity for the failed calls
    // to take away.
    game->runFor(0.5);
    const Vec3 at = agent.transform().position();
    // The island across the 10 m gap, a point beyond the level, and a point 40 m up. After the
    // first failure the old path must be gone, not followed further.
    for (const Vec3& nowhere : {Vec3(35, kStreet, 0), Vec3(100, kStreet, 100), Vec3(0, kStreet + 40, 0)}) {
        EXPECT_FALSE(agent.setDestination(nowhere));
        EXPECT_FALSE(agent.hasPath());
        EXPECT_EQ(agent.remainingDistance(), 0.0f);
    }
    game->runFor(1);
    EXPECT_LT(glm::distance(agent.transform().position(), at), 0.05f);
}

TEST_F(NavAgents, AgentEnabledBeforeTheMeshJoinsIt) {
    // Spawned 0.3 m above the floor, more than the 0.15 m allowed later, so the height check
    // passes only if joining the mesh moved the object down.
    NavMeshAgent& agent = spawn({-10, kStreet + 0.3f, 10});
    game->frame(kDt);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.setDestination({10, kStreet, 10}));
    EXPECT_EQ(agent.remainingDistance(), 0.0f);

    buildLevel();
    game->frame(kDt);
    ASSERT_TRUE(agent.isOnNavMesh());
    EXPECT_NEAR(agent.transform().position().y, kStreet, 0.15f) << "set down on the mesh";
    ASSERT_TRUE(agent.setDestination({10, kStreet, 10}));
    game->runFor(1);
    EXPECT_GT(glm::length(agent.velocity()), 0.15f);

    // A new mesh: the agent stays on its way.
    buildLevel();
    // No new setDestination here: the agent has to carry its destination over to the new mesh by
    // itself.
    game->frame(kDt);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_GT(agent.remainingDistance(), 1.0f);
    game->navigation().clear();
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.hasPath());
    // A frame with an agent whose mesh has been taken away must still run through.
    game->frame(kDt);
}

TEST_F(NavAgents, DisabledAndDestroyedAgentsLeave) {
    buildLevel();
    NavMeshAgent& a = spawn({-10, kStreet, 10}, "A");
    NavMeshAgent& b = spawn({-12, kStreet, 10}, "B");
    game->frame(kDt);
    ASSERT_TRUE(a.setDestination({10, kStreet, 10}));
    a.gameObject().setActive(false);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.hasPath());
    const Vec3 heldAt = a.transform().position();
    game->runFor(1);
    EXPECT_EQ(a.transform().position(), heldAt);
    a.gameObject().setActive(true);
    // Enabling joins the mesh at once, without a frame. The path is not expected back, so a
    // destination is given again below.
    EXPECT_TRUE(a.isOnNavMesh());

    // Taking one agent out must not disturb the other, which is sent off again and has to move.
    game->world().destroy(b.gameObject());
    game->frame(kDt);
    ASSERT_TRUE(a.setDestination({10, kStreet, 10}));
    game->runFor(1);
    EXPECT_GT(glm::length(a.velocity()), 0.15f);
}

TEST_F(NavAgents, ManyAgentsGrowTheCrowd) {
    buildLevel();
    std::vector<NavMeshAgent*> agents;
    // A grid of ten by ten, 1.5 m apart, all west of the wall: agent 37 has column 7 and row 3 and
    // stands at x = −7.5, z = −13.5.
    for (int i = 0; i < 100; ++i)
        agents.push_back(&spawn({-18.0f + float(i % 10) * 1.5f, kStreet, -18.0f + float(i / 10) * 1.5f}));
    game->frame(kDt);
    for (NavMeshAgent* a : agents) {
        ASSERT_TRUE(a->isOnNavMesh());
        EXPECT_TRUE(a->setDestination({10, kStreet, 10}));
    }
    game->runFor(1);
    int moving = 0;
    for (NavMeshAgent* a : agents) moving += glm::length(a->velocity()) > 0.15f;
    // Only more than half need to move, as agents crowding towards one target can hold each other
    // up.
    EXPECT_GT(moving, 50);
}

TEST_F(NavAgents, AgentWiderThanTheNavigationTakesMovesAsTheWidestAndIsNamedOnce) {
    buildLevel();
    // The second radius is 2^31, one more than a 32-bit int can hold, so it also tries the
    // conversion of sizes to whole numbers.
    for (const float radius : {1e4f, 2147483648.0f}) {
        NavMeshAgent& wide = spawn({-10, kStreet, 10}, "Wide");
        wide.radius = radius;
        game->frame(kDt);
        ASSERT_TRUE(wide.setDestination({10, kStreet, 10}));
        game->runFor(1);  // a game second that once took most of a minute, and never ended at 2^31 m
        EXPECT_GT(glm::length(wide.velocity()), 0.15f) << "it still walks";
        game->world().destroy(wide.gameObject(), true);
    }
    std::vector<std::string> warnings;
    for (const std::string& line : sc::test::logTexts(*game->memoryTrace()))
        if (line.find("'Wide'") != std::string::npos) warnings.push_back(line);
    // Each agent lives through 60 frames or more, so a warning repeated per frame would give far
    // more than two lines.
    ASSERT_EQ(warnings.size(), 2u) << "once for each agent";
    EXPECT_NE(warnings[0].find("radius 10000 m"), std::string::npos) << warnings[0];
}

TEST(NavAgentsWithoutNavigation, NothingHappensAndNothingBreaks) {
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    sc::Services services = game.world().services();
    // `services` is a copy, so only the bare world goes without navigation and the game's own
    // world keeps it.
    services.navigation = nullptr;
    sc::World bare(services);
    sc::GameObject& o = bare.createObject("Agent");
    NavMeshAgent& agent = o.addComponent<NavMeshAgent>();
    bare.step(kDt);
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.setDestination({1, 0, 1}));
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_EQ(agent.velocity(), Vec3(0, 0, 0));
    EXPECT_FALSE(agent.warp({0, 0, 0}));
    // Leaving is tried too: disabling and destroying must also cope with having no navigation to
    // leave.
    o.setActive(false);
    bare.destroy(o, true);
}

}  // namespace
