// The gameplay city template (assets/prefabs/City.json, made by tools/make_city.py): it loads,
// its traffic routes are closed, well-linked chains along the right-hand lanes, the spawn point
// and the mission locations stand on open ground at street height and can be walked to, the
// looping cars' routes lie on the street, the parked vehicles stand clear of the driven lanes
// and of everything else, and the generator gives the committed file again.

#include "city/TrafficWayPoint.h"
#include "city/Traffic_Car.h"
#include "platform/nav/NavMeshSurface.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sc::Vec3;

constexpr float kStreetY = -14.5f;     // the street surface, where cars drive and the route line runs
constexpr float kSidewalkY = -14.35f;  // sidewalks stand 0.15 m over it
constexpr float kStreetPitch = 70.0f;  // metres between street centre lines (a 56 m block and a 14 m street)
constexpr float kHalfStreet = 7.0f;    // metres from centre line to kerb

struct Box {
    Vec3 min, max;
    std::string path;
};

// The world-space box round a box collider (every collider of the city is turned only about Y
// in quarter turns, so this is the collider itself).
Box worldBox(const sc::physics::BoxCollider& c) {
    const sc::Transform& t = c.transform();
    Box b{Vec3(std::numeric_limits<float>::infinity()), Vec3(-std::numeric_limits<float>::infinity()),
          c.gameObject().path()};
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        const Vec3 p = t.transformPoint(c.center + c.size * corner);
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// The city loaded once for the suite: the navigation mesh build is the slow part.
class GameplayCity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        assets_ = new sc::test::TempAssets;
        // The city and the templates it places (the parked vehicles and what they leave behind).
        sc::test::copyRealAssets(*assets_, "prefabs");
        sc::test::copyEffectAssets(*assets_);
        assets_->scene("city", R"([{"name": "City", "prefab": "City"}])");
        game_ = new sc::Game(sc::test::testOptions(assets_->root()));
        loaded_ = game_->world().loadSceneNow(0);
        if (!loaded_) return;
        game_->frame();
        // The city's shapes that stand still: not the vehicles that drive its routes.
        for (auto* c : game_->world().findObjectsOfType<sc::physics::BoxCollider>())
            if (!c->isTrigger && c->enabled() && c->gameObject().path().rfind("City/TrafficVehicles/", 0) != 0)
                boxes_.push_back(worldBox(*c));
    }
    static void TearDownTestSuite() {
        delete game_;
        delete assets_;
        boxes_.clear();
    }
    void SetUp() override { ASSERT_TRUE(loaded_) << "the city did not load"; }

    static sc::World& world() { return game_->world(); }
    static sc::Transform& at(const std::string& path) {
        sc::GameObject* o = world().findPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return o->transform();
    }
    // The highest collider top over (x, z), or −infinity over nothing.
    static float groundTop(float x, float z) {
        float top = -std::numeric_limits<float>::infinity();
        for (const Box& b : boxes_)
            if (x > b.min.x && x < b.max.x && z > b.min.z && z < b.max.z) top = std::max(top, b.max.y);
        return top;
    }
    // A collider that reaches into the box [lo, hi], or null.
    static const Box* blocking(const Vec3& lo, const Vec3& hi) {
        for (const Box& b : boxes_)
            if (b.min.x < hi.x && b.max.x > lo.x && b.min.y < hi.y && b.max.y > lo.y && b.min.z < hi.z && b.max.z > lo.z)
                return &b;
        return nullptr;
    }

    static inline sc::test::TempAssets* assets_ = nullptr;
    static inline sc::Game* game_ = nullptr;
    static inline bool loaded_ = false;
    static inline std::vector<Box> boxes_;
};

TEST_F(GameplayCity, LoadsWithItsLandmarksAndNavigationLast) {
    for (const sc::Json& r : game_->memoryTrace()->records()) {
        if (r["kind"] == "log") {
            EXPECT_NE(r["level"], "error") << r["text"];
        }
    }
    for (const char* path : {"City/PlayerSpawn", "City/MissionLocations/Location0", "City/MissionLocations/Location1",
                             "City/MissionLocations/Location2", "City/MissionLocations/Location3"})
        EXPECT_NE(world().findPath(path), nullptr) << path;

    sc::Transform& city = at("City");
    sc::Transform& last = city.child(city.childCount() - 1);
    EXPECT_EQ(last.gameObject().name(), "Navigation") << "the surface gathers the colliders before it when it wakes";
    auto* surface = last.gameObject().getComponent<sc::nav::NavMeshSurface>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->cacheFile, "gameplay.navmesh");
    EXPECT_EQ(surface->layerMask, -1);
    ASSERT_NE(world().navigation(), nullptr);
    EXPECT_TRUE(world().navigation()->hasMesh());

    // Boundary walls all round, on "Ignore Raycast" so the camera's and the weapons' rays pass.
    for (const char* side : {"North", "South", "East", "West"}) {
        sc::GameObject* wall = world().findPath(std::string("City/Boundary/") + side);
        ASSERT_NE(wall, nullptr) << side;
        EXPECT_EQ(wall->layer(), 2) << side;
        auto* c = wall->getComponent<sc::physics::BoxCollider>();
        ASSERT_NE(c, nullptr) << side;
        const Box b = worldBox(*c);
        EXPECT_LT(b.min.y, kStreetY) << side;
        EXPECT_GT(b.max.y, 100.0f) << side << ": high enough to stop a flying hero";
    }
}

TEST_F(GameplayCity, TrafficRoutesAreClosedWellLinkedChains) {
    const auto points = world().findObjectsOfType<TrafficWayPoint>();
    ASSERT_GT(points.size(), 100u);
    int teleports = 0;
    for (TrafficWayPoint* p : points) {
        const std::string name = p->gameObject().path();
        ASSERT_TRUE(p->nextWayPoint) << name << " ends its route";
        ASSERT_TRUE(p->lastWayPoint) << name;
        EXPECT_EQ(p->nextWayPoint->lastWayPoint.get(), p) << name << ": its successor's lastWayPoint";
        const Vec3 here = p->transform().position(), next = p->nextWayPoint->transform().position();
        const float gap = glm::distance(here, next);
        if (p->isTeleport) {
            ++teleports;
            // At the end of a line across the map, jumping to the start of one at the opposite side.
            EXPECT_GT(gap, 300.0f) << name;
            EXPECT_FALSE(p->nextWayPoint->isTeleport) << name << ": a jump lands on a waypoint that drives on";
        } else {
            EXPECT_GE(gap, 5.0f) << name;
            EXPECT_LE(gap, 25.0f) << name;
            // Looks along its lane: towards the next waypoint, or at most halfway round a corner.
            const Vec3 forward = p->transform().forward();
            EXPECT_GT(glm::dot(forward, glm::normalize(next - here)), std::cos(glm::radians(46.0f))) << name;
            EXPECT_NEAR(forward.y, 0.0f, 1e-4f) << name;
        }
    }
    EXPECT_GE(teleports, 2);

    // Every chain is a loop: following nextWayPoint from any waypoint comes back to it.
    std::set<TrafficWayPoint*> seen;
    for (TrafficWayPoint* start : points) {
        if (seen.count(start)) continue;
        TrafficWayPoint* p = start;
        size_t steps = 0;
        do {
            seen.insert(p);
            p = p->nextWayPoint.get();
            ++steps;
        } while (p && p != start && steps <= points.size());
        EXPECT_EQ(p, start) << start->gameObject().path() << " is not on a closed loop";
    }
}

TEST_F(GameplayCity, TrafficKeepsToTheRightHalfOfTheStreetSurface) {
    int high = 0;
    for (TrafficWayPoint* p : world().findObjectsOfType<TrafficWayPoint>()) {
        const std::string name = p->gameObject().path();
        const Vec3 here = p->transform().position();
        if (here.y > kStreetY + 90.0f) {  // the helicopters' routes, over the roofs
            ++high;
            continue;
        }
        EXPECT_NEAR(here.y, kStreetY, 0.01f) << name;
        EXPECT_NEAR(groundTop(here.x, here.z), kStreetY, 0.01f) << name << " is not over open street";
        const Vec3 f = p->transform().forward();
        const bool alongZ = std::abs(f.z) > 0.999f, alongX = std::abs(f.x) > 0.999f;
        if (!alongZ && !alongX) continue;  // a corner
        // Right-hand traffic: the waypoint is right of the centre line of the street it drives along.
        const float across = alongZ ? here.x : here.z;
        const float centre = std::round(across / kStreetPitch) * kStreetPitch;
        const Vec3 right(f.z, 0, -f.x);
        const float offset = alongZ ? (here.x - centre) * right.x : (here.z - centre) * right.z;
        EXPECT_GT(offset, 0.5f) << name;
        EXPECT_LT(offset, kHalfStreet - 0.5f) << name;
    }
    EXPECT_GT(high, 20);
}

TEST_F(GameplayCity, SpawnAndMissionLocationsStandOnOpenGroundAtStreetHeight) {
    struct Case {
        std::string path;
        bool spawn;
    };
    const std::vector<Case> cases = {{"City/PlayerSpawn", true},
                                     {"City/MissionLocations/Location0", false},
                                     {"City/MissionLocations/Location1", false},
                                     {"City/MissionLocations/Location2", false},
                                     {"City/MissionLocations/Location3", false}};
    std::set<std::pair<bool, bool>> quarters;
    for (const Case& c : cases) {
        const Vec3 p = at(c.path).position();
        EXPECT_NEAR(p.y, kStreetY, 0.2f) << c.path;
        EXPECT_NEAR(groundTop(p.x, p.z), p.y, 0.03f) << c.path << " does not stand on a collider top";
        // Room to stand: nothing within half a metre round, up to 2 m over the ground.
        const Box* b = blocking(p + Vec3(-0.5f, 0.05f, -0.5f), p + Vec3(0.5f, 2.0f, 0.5f));
        EXPECT_EQ(b, nullptr) << c.path << " is blocked by " << (b ? b->path : "");
        if (c.spawn) {
            EXPECT_NEAR(p.y, kSidewalkY, 0.01f) << "on a sidewalk";
            // Facing along a street that runs beside it.
            const Vec3 f = at(c.path).forward();
            EXPECT_TRUE(std::abs(f.x) > 0.999f || std::abs(f.z) > 0.999f) << "looks along an axis";
            const float across = std::abs(f.z) > 0.999f ? p.x : p.z;
            const float toCentre = std::abs(across - std::round(across / kStreetPitch) * kStreetPitch);
            EXPECT_GT(toCentre, kHalfStreet);
            EXPECT_LT(toCentre, kHalfStreet + 4.0f);
        } else {
            quarters.insert({p.x > 0, p.z > 0});
        }
    }
    EXPECT_EQ(quarters.size(), 4u) << "one location in each quarter of the map";

    // Reachable on foot from the spawn point.
    const sc::nav::Navigation* nav = world().navigation();
    ASSERT_TRUE(nav && nav->hasMesh());
    const Vec3 spawn = at("City/PlayerSpawn").position();
    for (size_t i = 1; i < cases.size(); ++i) {
        const Vec3 target = at(cases[i].path).position();
        sc::nav::NavMeshPath path;
        EXPECT_TRUE(nav->calculatePath(spawn, target, sc::nav::kAllAreas, path)) << cases[i].path;
        EXPECT_EQ(path.status, sc::nav::NavMeshPathStatus::PathComplete) << cases[i].path;
        if (!path.corners.empty()) {
            EXPECT_LT(glm::distance(path.corners.back(), target), 0.5f) << cases[i].path;
        }
    }
}

TEST_F(GameplayCity, LoopingCarRoutesLieOnTheStreetWhereLocalIsWorld) {
    const sc::nav::Navigation* nav = world().navigation();
    ASSERT_TRUE(nav && nav->hasMesh());
    for (int r = 0; r < 3; ++r) {
        const std::string route = "City/AICarRoutes/Route" + std::to_string(r);
        sc::Transform& parent = at(route);
        // The car reads each point's local position as a world position.
        EXPECT_EQ(parent.localToWorld(), sc::Mat4(1.0f)) << route;
        std::vector<sc::Transform*> points{&at(route + "/Start")};
        for (size_t t = 1; t < parent.childCount(); ++t) points.push_back(&at(route + "/T" + std::to_string(t)));
        ASSERT_EQ(points.size(), parent.childCount()) << route << ": Start, then T1..Tn with no gap";
        ASSERT_GE(points.size(), 3u) << route;
        for (size_t i = 0; i < points.size(); ++i) {
            const Vec3 p = points[i]->localPosition();
            const std::string name = points[i]->gameObject().path();
            EXPECT_NEAR(p.y, kStreetY, 0.01f) << name;
            EXPECT_NEAR(groundTop(p.x, p.z), kStreetY, 0.01f) << name << " is not over open street";
            // Each leg (and the last one back to T1) is drivable on the mesh.
            const Vec3 next = points[i + 1 < points.size() ? i + 1 : 1]->localPosition();
            sc::nav::NavMeshPath path;
            EXPECT_TRUE(nav->calculatePath(p, next, sc::nav::kAllAreas, path)) << name;
            EXPECT_EQ(path.status, sc::nav::NavMeshPathStatus::PathComplete) << name;
        }
        // Start looks at T1, where the car first drives.
        const Vec3 toFirst = points[1]->localPosition() - points[0]->localPosition();
        EXPECT_GT(glm::dot(points[0]->forward(), glm::normalize(toFirst)), 0.99f) << route;
    }
}

// The ground distance from the segment a-b to the rectangle [lo, hi] (x and z of the vectors).
float segmentToRect(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
    const auto toRect = [&](float x, float z) {
        return std::hypot(std::max({lo.x - x, 0.0f, x - hi.x}), std::max({lo.z - z, 0.0f, z - hi.z}));
    };
    const int steps = std::max(1, int(std::ceil(glm::distance(a, b) / 0.1f)));
    float best = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= steps; ++k) {
        const Vec3 p = a + (b - a) * (float(k) / float(steps));
        best = std::min(best, toRect(p.x, p.z));
    }
    return best;
}

TEST_F(GameplayCity, ParkedVehiclesStandClearOfTheDrivenLanesAndRoundEveryMissionLocation) {
    // The centre lines that traffic drives: waypoint to waypoint (not the jumps) and the looping
    // cars' legs, Start to T1 and round T1..Tn.
    std::vector<std::pair<Vec3, Vec3>> lanes;
    for (TrafficWayPoint* p : world().findObjectsOfType<TrafficWayPoint>())
        if (!p->isTeleport && p->nextWayPoint && p->transform().position().y < kStreetY + 1.0f)
            lanes.push_back({p->transform().position(), p->nextWayPoint->transform().position()});
    for (int r = 0; r < 3; ++r) {
        sc::Transform& route = at("City/AICarRoutes/Route" + std::to_string(r));
        const size_t n = route.childCount();
        lanes.push_back({route.child(0).localPosition(), route.child(1).localPosition()});
        for (size_t t = 1; t < n; ++t) lanes.push_back({route.child(t).localPosition(), route.child(t + 1 < n ? t + 1 : 1).localPosition()});
    }
    ASSERT_GT(lanes.size(), 100u);

    std::vector<Vec3> locations;
    for (int i = 0; i < 4; ++i) locations.push_back(at("City/MissionLocations/Location" + std::to_string(i)).position());
    std::vector<int> nearLocation(locations.size(), 0);
    std::set<Traffic_Car::Vehicles> kinds;
    int offTheStreet = 0;

    sc::Transform& parked = at("City/ParkedVehicles");
    EXPECT_GE(parked.childCount(), 30u);
    EXPECT_LE(parked.childCount(), 50u);
    for (size_t i = 0; i < parked.childCount(); ++i) {
        sc::GameObject& v = parked.child(i).gameObject();
        const std::string name = v.path();
        EXPECT_EQ(v.tag(), "IaCar") << name;
        auto* car = v.getComponent<Traffic_Car>();
        auto* body = v.getComponent<sc::physics::Rigidbody>();
        auto* collider = v.getComponent<sc::physics::BoxCollider>();
        ASSERT_TRUE(car && body && collider) << name << " is not a traffic vehicle";
        EXPECT_TRUE(body->isKinematic) << name << " would fall or roll before a kick";
        kinds.insert(car->VehicleType);

        const Box box = worldBox(*collider);
        const float base = v.transform().position().y;
        const auto others = [&](const Box& b) { return b.path.rfind(name, 0) != 0; };
        // Level on one surface: the highest top under each corner and the middle is where its wheels are.
        for (const Vec3& p : {box.min, box.max, Vec3(box.min.x, 0, box.max.z), Vec3(box.max.x, 0, box.min.z),
                              (box.min + box.max) * 0.5f}) {
            float top = -std::numeric_limits<float>::infinity();
            for (const Box& b : boxes_)
                if (others(b) && p.x > b.min.x && p.x < b.max.x && p.z > b.min.z && p.z < b.max.z && b.max.y <= base + 0.05f)
                    top = std::max(top, b.max.y);
            EXPECT_NEAR(top, base, 0.08f) << name << " does not stand level at (" << p.x << ", " << p.z << ")";
        }
        // Inside nothing: no other collider reaches into its body (not a wall, a tree, a light or another vehicle).
        for (const Box& b : boxes_) {
            if (!others(b) || b.max.y <= base + 0.05f) continue;
            const bool overlaps = b.min.x < box.max.x && b.max.x > box.min.x && b.min.y < box.max.y && b.max.y > box.min.y &&
                                  b.min.z < box.max.z && b.max.z > box.min.z;
            EXPECT_FALSE(overlaps) << name << " runs into " << b.path;
        }
        // Out of the way of every driven lane: more than half a lane from its centre line.
        for (const auto& [a, b] : lanes) {
            const float gap = segmentToRect(a, b, box.min, box.max);
            if (gap < 1.75f) {
                ADD_FAILURE() << name << " stands " << gap << " m from the lane (" << a.x << ", " << a.z << ") - (" << b.x
                              << ", " << b.z << ")";
                break;
            }
        }
        if (base > kStreetY + 0.1f) ++offTheStreet;
        for (size_t l = 0; l < locations.size(); ++l)
            if (glm::distance(v.transform().position(), locations[l]) < 45.0f) ++nearLocation[l];
    }
    EXPECT_EQ(kinds.size(), 4u) << "cars, buses, vans and helicopters";
    EXPECT_GE(offTheStreet, 6) << "one on each square, helicopters on roofs and in the park";
    for (size_t l = 0; l < locations.size(); ++l) EXPECT_GE(nearLocation[l], 4) << "round mission location " << l;
}

// The generator is deterministic and the committed template is its output for the default seed.
TEST(CityGenerator, GivesTheCommittedFileAgain) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    const std::filesystem::path tool = sc::test::realAssets().parent_path() / "tools" / "make_city.py";
    sc::test::TempAssets scratch;
    const auto run = [&](const std::string& name) {
        const std::filesystem::path out = scratch.root() / name;
        const std::string command = "python3 '" + tool.string() + "' --out '" + out.string() + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return sc::test::readFile(out);
    };
    const std::string first = run("a.json"), second = run("b.json");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "two runs with the same seed differ";
    EXPECT_TRUE(first == sc::test::readFile(sc::test::realAssets() / "prefabs" / "City.json"))
        << "assets/prefabs/City.json is not the generator's output: run tools/make_city.py";
}

}  // namespace
