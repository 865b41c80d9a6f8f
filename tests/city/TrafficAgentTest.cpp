// Traffic agents on small routes: reaching waypoints, the end of a route, teleports, obstacles
// ahead (and not), braking to a stop, right of way between two that face each other, obstacles
// that vanish, and leaving the route for good (a kick, a hit, a driver). Headless, on the
// deterministic clock.

#include "app/TrafficCheck.h"
#include "city/TrafficAgent.h"
#include "hero/SuperKick.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

using sc::Vec3;

std::string vec(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

// A route of waypoints "<name>/W0".. along the given points, turned by `yaws` (degrees); the last
// has no successor unless `closed`. `teleport` marks one node (or -1); `junctions` gives the
// junction object of the stop lines and of the nodes inside junctions.
std::string route(const std::vector<Vec3>& points, int teleport = -1, const std::vector<float>& yaws = {},
                  const std::string& name = "Route", const std::map<size_t, std::string>& junctions = {},
                  bool closed = false) {
    std::string out = R"({"name": ")" + name + R"(", "children": [)";
    for (size_t i = 0; i < points.size(); ++i) {
        const float yaw = i < yaws.size() ? yaws[i] : 0.0f;
        const size_t next = closed ? (i + 1) % points.size() : i + 1;
        out += std::string(i ? "," : "") + R"({"name": "W)" + std::to_string(i) + R"(", "position": )" + vec(points[i]) +
               R"(, "rotation": [0, )" + std::to_string(yaw) + R"(, 0], "components": [{"type": "TrafficWayPoint", "isTeleport": )" +
               (int(i) == teleport ? "true" : "false") +
               (junctions.count(i) ? R"(, "junction": ")" + junctions.at(i) + "\"" : "") +
               (next < points.size() ? R"(, "nextWayPoint": ")" + name + "/W" + std::to_string(next) + "\"" : "") + "}]}";
    }
    return out + "]}";
}

// A driving vehicle: kinematic body, its box, and a trigger volume on a child. `sensor` is the
// volume's size and centre (a big one round the vehicle shows obstacles on every side).
std::string agentVehicle(const std::string& name, Vec3 at, float yaw, const std::string& agentFields,
                         Vec3 sensorSize = {2.2f, 1.5f, 6}, Vec3 sensorCentre = {0, 0.75f, 5}) {
    return R"({"name": ")" + name + R"(", "tag": "IaCar", "position": )" + vec(at) + R"(, "rotation": [0, )" +
           std::to_string(yaw) + R"(, 0], "components": [
        {"type": "TrafficAgent")" +
           (agentFields.find("obstacleTags") == std::string::npos ? R"(, "obstacleTags": ["IaCar", "Player"])" : "") +
           (agentFields.empty() ? "" : ", " + agentFields) + R"(},
        {"type": "Rigidbody", "mass": 1000, "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "center": [0, 0.75, 0], "size": [2, 1.5, 4]}],
      "children": [{"name": "Sensor", "layer": 2, "components": [{"type": "TrafficSensor"},
        {"type": "BoxCollider", "isTrigger": true, "center": )" +
           vec(sensorCentre) + R"(, "size": )" + vec(sensorSize) + "}]}]}";
}

// Something in the way: a box with a kinematic body, tagged `tag`.
std::string obstacle(const std::string& name, Vec3 at, const std::string& tag = "IaCar", bool active = true) {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "position": )" + vec(at) + R"(, "components": [
        {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
        {"type": "BoxCollider", "center": [0, 0.75, 0], "size": [1, 1.5, 1]}]})";
}

class Traffic : public ::testing::Test {
protected:
    void load(const std::string& objects) {
        game_.reset();
        assets_ = std::make_unique<sc::test::TempAssets>();
        const int index = assets_->scene("street", "[" + objects + "]");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_->root()));
        ASSERT_TRUE(game_->world().loadSceneNow(index)) << game_->world().failure().value_or("");
        game_->frame();  // frame 0: time 0, no physics step yet
    }
    sc::World& world() { return game_->world(); }
    sc::GameObject& object(const std::string& path) {
        sc::GameObject* o = world().findPath(path, true);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    TrafficAgent& agent(const std::string& path = "Car") { return *object(path).getComponent<TrafficAgent>(); }
    TrafficWayPoint* wayPoint(int i) { return object("Route/W" + std::to_string(i)).getComponent<TrafficWayPoint>(); }
    Vec3 position(const std::string& path = "Car") { return object(path).transform().position(); }
    // Frames of one physics step each, unless said otherwise.
    void frame(double dt = sc::Clock::kFixedStep) { game_->frame(dt); }
    void run(double seconds, double dt = sc::Clock::kFixedStep) { game_->runFor(seconds, dt); }

    std::unique_ptr<sc::test::TempAssets> assets_;
    std::unique_ptr<sc::Game> game_;
};

// ---- Waypoints -----------------------------------------------------------------------------------

TEST_F(Traffic, AWaypointWithinToleranceIsReachedAndOneAtToleranceIsNot) {
    // The agent looks at its waypoints once when it is made: 0.69 short of W1 it already drives
    // to W2; 0.7 short it still drives to W1.
    for (const auto& [gap, reached] : {std::pair{0.69f, true}, std::pair{0.7f, false}}) {
        SCOPED_TRACE(gap);
        ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, -10}, {0, 0, 0}, {0, 0, 10}}) + "," +
                                     agentVehicle("Car", {0, 0, -gap}, 0,
                                                  R"("lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")")));
        EXPECT_EQ(agent().nextWayPoint.get(), wayPoint(reached ? 2 : 1));
        EXPECT_EQ(agent().lastWayPoint.get(), wayPoint(reached ? 1 : 0));
        EXPECT_FLOAT_EQ(agent().speed, agent().baseSpeed) << "speed set to the base speed when made";
    }
}

TEST_F(Traffic, CruisesAtBaseSpeedAndStaysAtTheEndOfItsRoute) {
    ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}) + "," +
                                 agentVehicle("Car", {0, 0, 0}, 0,
                                              R"("baseSpeed": 4, "lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")")));
    run(1.0);
    EXPECT_NEAR(agent().speed, 4.0f, 1e-3f) << "already at its base speed: no pull";
    EXPECT_NEAR(position().z, 4.0f, 0.1f);
    run(10.0);
    const Vec3 end = position();
    EXPECT_LT(glm::distance(end, Vec3(10, 0, 10)), 0.7f) << "within tolerance of the last node";
    EXPECT_EQ(agent().nextWayPoint.get(), wayPoint(2)) << "the last node stays the one driven to";
    run(5.0);
    EXPECT_EQ(position(), end) << "and it never moves again";
}

TEST_F(Traffic, PassingATeleportWaypointPutsTheVehicleOnItsSuccessorWithItsRotation) {
    // W1 jumps to W2, 100 m off and turned to face +X, where the route goes on to W3.
    ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 5}, {100, 0, 0}, {140, 0, 0}}, 1, {0, 0, 90, 90}) + "," +
                                 agentVehicle("Car", {0, 0, 0}, 0,
                                              R"("baseSpeed": 5, "lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")")));
    float farthestBefore = 0;
    while (agent().lastWayPoint.get() != wayPoint(1)) {
        frame();
        farthestBefore = std::max(farthestBefore, position().x);
        ASSERT_LT(world().clock().time, 3.0);
    }
    EXPECT_LT(farthestBefore, 1.0f);
    frame();  // the frame after passing it: at W2, and on along W2 → W3
    EXPECT_EQ(agent().lastWayPoint.get(), wayPoint(2));
    EXPECT_EQ(agent().nextWayPoint.get(), wayPoint(3));
    EXPECT_NEAR(position().x, 100.0f, 5.0f / 60.0f + 1e-3f);
    EXPECT_NEAR(position().z, 0.0f, 1e-3f);
    EXPECT_NEAR(object("Car").transform().eulerAngles().y, 90.0f, 1e-2f) << "the successor's rotation";
}

// ---- Obstacles -------------------------------------------------------------------------------------

TEST_F(Traffic, OnlyObstaclesOfItsTagsStrictlyAheadAreTracked) {
    // A standing agent with a volume all round it; one object appears in it each time.
    struct Case {
        const char* what;
        Vec3 at;
        const char* tag;
        bool tracked;
    };
    const Case cases[] = {
        {"ahead", {0, 0, 4}, "IaCar", true},
        {"the hero ahead", {1, 0, 4}, "Player", true},
        {"behind", {0, 0, -4}, "IaCar", false},
        {"exactly beside", {4, 0, 0}, "IaCar", false},
        {"ahead but of another tag", {0, 0, 4}, "Untagged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 50}}) + "," +
                                     agentVehicle("Car", {0, 0, 0}, 0,
                                                  R"("baseSpeed": 0, "lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")",
                                                  {20, 4, 20}, {0, 0, 0}) +
                                     "," + obstacle("Thing", c.at, c.tag)));
        frame();
        EXPECT_EQ(agent().isDetectingObstacleAhead, c.tracked);
        EXPECT_EQ(agent().obstacleAhead.get(), c.tracked ? &object("Thing").transform() : nullptr);
        if (c.tracked) {
            EXPECT_NEAR(agent().distanceToObstacleAhead, glm::length(c.at), 1e-4f);
        }
    }
}

TEST_F(Traffic, TheTagListIsTakenOnceAndANearerObstacleReplacesAFartherOne) {
    ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 50}}) + "," +
                                 agentVehicle("Car", {0, 0, 0}, 0,
                                              R"("baseSpeed": 0, "lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")",
                                              {20, 4, 30}, {0, 0, 0}) +
                                 "," + obstacle("Mid", {0, 0, 6}) + "," + obstacle("Near", {0, 0, 3}, "IaCar", false) +
                                 "," + obstacle("Far", {0, 0, 9}, "IaCar", false) + "," +
                                 obstacle("Late", {0, 0, 2}, "Late", false)));
    frame();
    ASSERT_EQ(agent().obstacleAhead.get(), &object("Mid").transform());
    object("Far").setActive(true);
    frame();
    EXPECT_EQ(agent().obstacleAhead.get(), &object("Mid").transform()) << "a farther one does not replace it";
    object("Near").setActive(true);
    frame();
    EXPECT_EQ(agent().obstacleAhead.get(), &object("Near").transform()) << "a nearer one does";
    EXPECT_FLOAT_EQ(agent().distanceToObstacleAhead, 3.0f);
    agent().obstacleTags.push_back("Late");
    object("Late").setActive(true);
    frame();
    EXPECT_EQ(agent().obstacleAhead.get(), &object("Near").transform()) << "tags added later are not seen";
    // Leaving the volume releases it.
    object("Near").transform().setPosition({0, 0, 40});
    frame();
    EXPECT_FALSE(agent().isDetectingObstacleAhead);
    EXPECT_EQ(agent().distanceToObstacleAhead, TrafficAgent::kInf);
}

TEST_F(Traffic, BrakesOnTheWayToAStopAtTheStoppingDistanceAndNeverBacks) {
    for (double dt : {1 / 60.0, 1 / 30.0}) {
        SCOPED_TRACE(dt);
        ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 100}}) + "," +
                                     agentVehicle("Car", {0, 0, 0}, 0,
                                                  R"("baseSpeed": 6, "distanceAtStop": 5, "lastWayPoint": "Route/W0",
                                                     "nextWayPoint": "Route/W1")",
                                                  {2.2f, 1.5f, 8}, {0, 0.75f, 6}) +
                                     "," + obstacle("Parked", {0, 0, 20})));
        float lastZ = 0, lastSpeed = 6;
        bool braked = false;
        for (int i = 0; i < int(8 / dt); ++i) {
            frame(dt);
            const float z = position().z;
            ASSERT_GE(z, lastZ) << "never backwards";
            if (agent().isDetectingObstacleAhead) {
                EXPECT_LE(agent().speed, lastSpeed + 1e-4f) << "no speeding up towards it";
                braked = braked || agent().speed < 6;
            }
            lastZ = z;
            lastSpeed = agent().speed;
        }
        EXPECT_TRUE(braked);
        EXPECT_TRUE(agent().isStopped);
        EXPECT_EQ(agent().speed, 0.0f);
        // The curve may bring it to rest a little short of the stopping distance, where it waits;
        // it never drives more than one frame's way past it.
        const float gap = 20 - position().z;
        EXPECT_LT(gap, 5.5f);
        EXPECT_GT(gap, 5.0f - 6 * float(dt));
        EXPECT_EQ(agent().isStoppedAtObstacle, gap <= 5.0f);
    }
}

TEST_F(Traffic, AnObstacleWithinTheStoppingDistanceStopsItDeadAtOnce) {
    ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 100}}) + "," +
                                 agentVehicle("Car", {0, 0, 0}, 0,
                                              R"("baseSpeed": 8, "distanceAtStop": 3, "lastWayPoint": "Route/W0",
                                                 "nextWayPoint": "Route/W1")",
                                              {2.2f, 1.5f, 8}, {0, 0.75f, 4}) +
                                 "," + obstacle("Person", {0, 0, 2.5f}, "Player", false)));
    run(0.5);
    const float z = position().z;
    object("Person").transform().setPosition({0, 0, z + 2.5f});
    object("Person").setActive(true);
    frame();  // seen in the physics step, stopped in the same frame's drive
    EXPECT_EQ(agent().acceleration, -TrafficAgent::kInf);
    EXPECT_EQ(agent().speed, 0.0f);
    EXPECT_TRUE(agent().isStopped);
    EXPECT_TRUE(agent().isStoppedAtObstacle);
    EXPECT_NEAR(position().z, z, 1e-5f);
    // The person walks off to the side: out of the volume, the vehicle drives on.
    object("Person").transform().setPosition({10, 0, z + 2.5f});
    run(0.5);
    EXPECT_FALSE(agent().isStopped);
    EXPECT_FALSE(agent().isStoppedAtObstacle);
    EXPECT_GT(position().z, z + 1);
}

TEST_F(Traffic, AnObstacleThatGoesAwayIsReleasedAtOnce) {
    // Destroyed (the hero blew it up), put away, or its collider switched off: no exit event.
    enum How { Destroyed,
               Deactivated,
               ColliderOff };
    for (How how : {Destroyed, Deactivated, ColliderOff}) {
        SCOPED_TRACE(int(how));
        ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, 0}, {0, 0, 100}}) + "," +
                                     agentVehicle("Car", {0, 0, 0}, 0,
                                                  R"("baseSpeed": 6, "distanceAtStop": 4, "lastWayPoint": "Route/W0",
                                                     "nextWayPoint": "Route/W1")",
                                                  {2.2f, 1.5f, 8}, {0, 0.75f, 6}) +
                                     "," + obstacle("Ahead", {0, 0, 9})));
        run(3.0);
        ASSERT_TRUE(agent().isStopped && agent().isDetectingObstacleAhead);
        sc::GameObject& ahead = object("Ahead");
        if (how == Destroyed) world().destroy(ahead);
        else if (how == Deactivated) ahead.setActive(false);
        else ahead.getComponent<sc::physics::Collider>()->setEnabled(false);
        frame();
        frame();
        EXPECT_FALSE(agent().isDetectingObstacleAhead);
        EXPECT_GT(agent().speed, 0.0f) << "pulling away in the frame after";
        run(1.0);
        EXPECT_GT(agent().speed, 5.0f);
    }
}

TEST_F(Traffic, OfTwoFacingEachOtherExactlyOneGivesWay) {
    // Left drives +Z, Right drives −Z towards it; their volumes reach each other at once. Right is
    // made second, so it has the larger instance identifier.
    struct Case {
        float left, right;  // base speeds
        int leftPriority, rightPriority;
        bool leftKeepsWay;
    };
    const Case cases[] = {
        {2.6f, 2.0f, 0, 0, true},  // 0.6 faster keeps its way
        {2.0f, 2.6f, 0, 0, false},
        {2.5f, 2.0f, 0, 0, false},  // 0.5 apart: the larger identifier keeps its way
        {2.0f, 2.5f, 0, 0, false},
        {2.0f, 9.0f, 0, 1, true},  // the lower priority number first, whatever the speeds
        {9.0f, 2.0f, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " vs " + std::to_string(c.right) + ", priorities " +
                     std::to_string(c.leftPriority) + " vs " + std::to_string(c.rightPriority));
        const auto fields = [](float speed, int priority, const char* routeName) {
            return R"("baseSpeed": )" + std::to_string(speed) + R"(, "rightOfWayPriority": )" + std::to_string(priority) +
                   R"(, "lastWayPoint": ")" + routeName + R"(/W0", "nextWayPoint": ")" + routeName + "/W1\"";
        };
        ASSERT_NO_FATAL_FAILURE(load(route({{0, 0, -40}, {0, 0, 40}}) + "," + route({{0, 0, 40}, {0, 0, -40}}, -1, {}, "Back") +
                                     "," + agentVehicle("Left", {0, 0, -4}, 0, fields(c.left, c.leftPriority, "Route")) +
                                     "," + agentVehicle("Right", {0, 0, 4}, 180, fields(c.right, c.rightPriority, "Back"))));
        ASSERT_GT(object("Right").instanceId(), object("Left").instanceId());
        frame();
        EXPECT_EQ(agent("Left").isDetectingObstacleAhead, !c.leftKeepsWay);
        EXPECT_EQ(agent("Right").isDetectingObstacleAhead, c.leftKeepsWay);
    }
}

// ---- Junctions ------------------------------------------------------------------------------------

std::string junctionObject(const std::string& name) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "TrafficJunction"}]})";
}

// Two lanes crossing at the origin: Route northwards along x = 0, Cross eastwards along z = 0, each
// with its stop line (W1) 8 m before the crossing and out of the junction 8 m after it (W2).
std::string crossing(bool junction) {
    const std::map<size_t, std::string> marks =
        junction ? std::map<size_t, std::string>{{1, "Junction"}} : std::map<size_t, std::string>{};
    return junctionObject("Junction") + "," +
           route({{0, 0, -60}, {0, 0, -8}, {0, 0, 8}, {0, 0, 60}}, -1, {}, "Route", marks) + "," +
           route({{-60, 0, 0}, {-8, 0, 0}, {8, 0, 0}, {60, 0, 0}}, -1, {90, 90, 90, 90}, "Cross", marks);
}

// A car as the city has them: it stops 8.5 m from what it brakes for, its volume reaches 6 m past
// the bonnet.
std::string car(const std::string& name, Vec3 at, float yaw, float speed, int priority, const std::string& route,
                size_t from, size_t to) {
    return agentVehicle(name, at, yaw,
                        R"("baseSpeed": )" + std::to_string(speed) + R"(, "distanceAtStop": 8.5, "rightOfWayPriority": )" +
                            std::to_string(priority) + R"(, "lastWayPoint": ")" + route + "/W" + std::to_string(from) +
                            R"(", "nextWayPoint": ")" + route + "/W" + std::to_string(to) + "\"",
                        {2.3f, 1.25f, 6}, {0, 0.925f, 5.1f});
}

TEST_F(Traffic, AVehicleAlreadyInsideAJunctionKeepsItsWay) {
    // North has the right of way over Crossing by priority. Crossing is past its stop line, in
    // North's lane, when North's volume reaches it, and it cannot see North beside it. At a
    // junction North waits at its stop line until Crossing is out; without one, the right of way
    // alone drives North into it.
    for (bool junction : {true, false}) {
        SCOPED_TRACE(junction ? "junction" : "no junction");
        ASSERT_NO_FATAL_FAILURE(load(crossing(junction) + "," + car("North", {0, 0, -14}, 0, 8, 0, "Route", 0, 1) +
                                     "," + car("Crossing", {-4, 0, 0}, 90, 4, 1, "Cross", 1, 2)));
        ASSERT_EQ(agent("Crossing").isInJunction(), junction);
        sc::TrafficCheck check(world());
        bool northWaited = false;
        float northFront = -100;  // farthest z of North's bonnet while Crossing was inside
        for (int i = 0; i < 8 * 60; ++i) {
            frame(1 / 60.0);
            northWaited = northWaited || agent("North").isWaitingAtJunction();
            if (agent("Crossing").isInJunction()) northFront = std::max(northFront, position("North").z + 2);
        }
        if (junction) {
            EXPECT_TRUE(northWaited);
            EXPECT_LT(northFront, -5.0f) << "it stood at its stop line";
            EXPECT_EQ(check.overlaps(), 0u);
            EXPECT_GT(position("North").z, 20.0f) << "and then went on";
            EXPECT_GT(position("Crossing").x, 20.0f);
            EXPECT_EQ(check.junctionCrossings(), 2u);
            EXPECT_EQ(check.junctionGiveWays(), 1u);
        } else {
            EXPECT_GT(check.overlaps(), 0u) << "the fixture shows the fault";
        }
    }
}

TEST_F(Traffic, OfTwoArrivingAtAJunctionTogetherOneWaitsAndBothGetAcross) {
    // Same speed, same distance, same priority: they reach their stop lines in the same frame.
    for (double dt : {1 / 60.0, 1 / 30.0, 1 / 20.0}) {
        SCOPED_TRACE(dt);
        ASSERT_NO_FATAL_FAILURE(load(crossing(true) + "," + car("North", {0, 0, -16}, 0, 8, 0, "Route", 0, 1) + "," +
                                     car("East", {-16, 0, 0}, 90, 8, 0, "Cross", 0, 1)));
        sc::TrafficCheck check(world());
        bool northWaited = false, eastWaited = false;
        for (int i = 0; i < int(8 / dt); ++i) {
            frame(dt);
            northWaited = northWaited || agent("North").isWaitingAtJunction();
            eastWaited = eastWaited || agent("East").isWaitingAtJunction();
        }
        EXPECT_NE(northWaited, eastWaited) << "exactly one gave way";
        EXPECT_EQ(check.overlaps(), 0u);
        EXPECT_GT(position("North").z, 20.0f);
        EXPECT_GT(position("East").x, 20.0f);
    }
}

TEST_F(Traffic, AtAJunctionTheOneThatHasWaitedLongestGoesNext) {
    // Crossing is inside when North reaches its stop line and waits. Follower, on Crossing's lane,
    // reaches its own stop line while North waits: though it would cross nothing inside, it waits
    // for North, which goes as soon as Crossing is out. Else a stream on one way could keep the
    // other waiting for ever.
    ASSERT_NO_FATAL_FAILURE(load(crossing(true) + "," + car("North", {0, 0, -12}, 0, 8, 0, "Route", 0, 1) + "," +
                                 car("Crossing", {-4, 0, 0}, 90, 4, 0, "Cross", 1, 2) + "," +
                                 car("Follower", {-16, 0, 0}, 90, 4, 0, "Cross", 0, 1)));
    double northIn = -1, followerIn = -1, followerWaited = -1;
    for (int i = 0; i < 10 * 60 && followerIn < 0; ++i) {
        frame(1 / 60.0);
        const double now = world().clock().time;
        if (northIn < 0 && agent("North").isInJunction()) northIn = now;
        if (followerIn < 0 && agent("Follower").isInJunction()) followerIn = now;
        if (followerWaited < 0 && agent("Follower").isWaitingAtJunction()) followerWaited = now;
        if (northIn < 0 && agent("Crossing").isInJunction()) {
            ASSERT_LT(followerIn, 0.0);
        }
    }
    EXPECT_GT(followerWaited, 0.0) << "the follower stood at its stop line";
    EXPECT_LT(followerWaited, northIn) << "while North still waited";
    EXPECT_GT(northIn, 0.0);
    EXPECT_GT(followerIn, northIn) << "and went after North";
}

TEST_F(Traffic, StreamsThroughJunctionsNeverWaitForEachOtherForever) {
    // Two loops crossing each other at four junctions, three cars on each at mixed speeds and
    // priorities, for two minutes: cars queue behind others waiting at a stop line, wait inside a
    // junction behind one waiting at the next, and every car keeps going round. Loop A drives
    // north along x = 0 and south along x = 30, loop B east along z = 0 and west along z = 30.
    struct Loop {
        std::vector<Vec3> points;
        std::map<size_t, std::string> junctions;
    };
    const auto loop = [](const std::vector<Vec3>& corners) {
        Loop out;
        for (size_t c = 0; c < corners.size(); ++c) {
            const Vec3 a = corners[c], b = corners[(c + 1) % corners.size()];
            const float length = glm::distance(a, b);
            const Vec3 dir = (b - a) / length;
            std::map<float, std::string> nodes;  // m along the side: the junction of a stop line, or ""
            std::vector<float> crossings;        // where a lane of the other loop crosses this side
            for (float lane : {0.0f, 30.0f})
                if (const float at = glm::dot(Vec3(lane, 0, lane) - a, dir); at > 8 && at < length - 8) crossings.push_back(at);
            for (float d = 0; d < length - 5; d += 10)
                if (std::all_of(crossings.begin(), crossings.end(), [&](float at) { return std::abs(d - at) > 10; })) nodes[d] = "";
            for (float at : crossings) {
                const Vec3 p = a + dir * at;
                nodes[at - 8] = "J" + std::to_string(int(p.x)) + "_" + std::to_string(int(p.z));
                nodes[at + 8] = "";
            }
            for (const auto& [d, junction] : nodes) {
                if (!junction.empty()) out.junctions[out.points.size()] = junction;
                out.points.push_back(a + dir * d);
            }
        }
        return out;
    };
    const Loop a = loop({{0, 0, -25}, {0, 0, 55}, {30, 0, 55}, {30, 0, -25}});
    const Loop b = loop({{-25, 0, 0}, {55, 0, 0}, {55, 0, 30}, {-25, 0, 30}});
    std::string scene = junctionObject("J0_0") + "," + junctionObject("J0_30") + "," + junctionObject("J30_0") + "," +
                        junctionObject("J30_30") + "," + route(a.points, -1, {}, "A", a.junctions, true) + "," +
                        route(b.points, -1, {}, "B", b.junctions, true);
    std::vector<std::string> names;
    for (const auto& [name, l, speeds, priorities] :
         {std::tuple{"A", &a, std::array{8.0f, 7.5f, 8.4f}, std::array{0, 1, 0}},
          std::tuple{"B", &b, std::array{8.2f, 7.8f, 8.0f}, std::array{1, 0, 0}}}) {
        const size_t n = l->points.size();
        for (size_t k = 0; k < 3; ++k) {
            size_t at = k * n / 3;
            while (l->junctions.count(at)) ++at;  // start outside the junctions
            const Vec3 from = l->points[at], to = l->points[(at + 1) % n];
            const float yaw = glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
            names.push_back(std::string(name) + std::to_string(k));
            scene += "," + car(names.back(), from, yaw, speeds[k], priorities[k], name, at, (at + 1) % n);
        }
    }
    ASSERT_NO_FATAL_FAILURE(load(scene));
    sc::TrafficCheck check(world());
    std::map<std::string, float> driven;
    std::map<std::string, Vec3> last;
    for (const std::string& n : names) last[n] = position(n);
    const double dt = 1 / 30.0;
    for (int i = 0; i < int(120 / dt); ++i) {
        frame(dt);
        for (const std::string& n : names) {
            driven[n] += glm::distance(position(n), last[n]);
            last[n] = position(n);
        }
    }
    EXPECT_EQ(check.overlaps(), 0u);
    EXPECT_LT(check.longestWait(), 10.0);
    EXPECT_GT(check.junctionGiveWays(), 5u) << "the junctions were busy";
    for (const std::string& n : names) EXPECT_GT(driven[n], 500.0f) << n << " is held up";
    std::printf("junctions crossed %zu, gave way %zu, longest wait %.1f s\n", check.junctionCrossings(),
                check.junctionGiveWays(), check.longestWait());
}

// ---- Leaving the route -------------------------------------------------------------------------------

TEST_F(Traffic, AKickedVehicleLeavesItsRouteForGood) {
    ASSERT_NO_FATAL_FAILURE(load(
        route({{0, 0, 0}, {0, 0, 100}}) + "," +
        agentVehicle("Car", {0, 0, 0}, 0, R"("baseSpeed": 4, "lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")") +
        R"(, {"name": "Hero", "position": [-30, 0, 0], "components": [{"type": "Weapons"}],
             "children": [{"name": "Leg", "components": [{"type": "SuperKick", "ForceMultiplier": 2000, "iskicking": true},
               {"type": "Rigidbody", "mass": 10, "isKinematic": true, "useGravity": false},
               {"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]}]})"));
    run(0.5);
    object("Hero").transform().setPosition(position() + Vec3(-1.2f, 0.5f, 0));  // the leg in the car's side
    frame();
    frame();
    TrafficAgent& a = agent();
    EXPECT_FALSE(a.enabled());
    EXPECT_TRUE(a.hasLeftRoute());
    EXPECT_FALSE(object("Car").getComponent<sc::physics::Rigidbody>()->isKinematic);
    object("Car").getComponent<sc::physics::Rigidbody>()->setKinematic(true);  // pinned, to see the agent alone
    const Vec3 at = position();
    a.setEnabled(true);  // even switched on again it drives no more
    run(1.0);
    EXPECT_EQ(position(), at);
}

TEST_F(Traffic, AFreeBodyKnocksADrivingVehicleOffItsRouteAndTheHeroDoesNot) {
    for (const char* tag : {"Untagged", "Player"}) {
        SCOPED_TRACE(tag);
        ASSERT_NO_FATAL_FAILURE(load(
            route({{0, 0, 0}, {0, 0, 100}}) + "," +
            agentVehicle("Car", {0, 0, 0}, 0,
                         R"("baseSpeed": 4, "obstacleTags": [], "lastWayPoint": "Route/W0", "nextWayPoint": "Route/W1")") +
            R"(, {"name": "Crate", "tag": ")" + tag + R"(", "position": [0, 0.75, 6], "components": [
                 {"type": "Rigidbody", "mass": 50, "useGravity": false}, {"type": "BoxCollider"}]})"));
        run(2.0);
        const bool knocked = std::string(tag) == "Untagged";
        EXPECT_EQ(agent().hasLeftRoute(), knocked);
        EXPECT_EQ(object("Car").getComponent<sc::physics::Rigidbody>()->isKinematic, !knocked);
    }
}

}  // namespace
