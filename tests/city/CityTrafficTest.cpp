// The traffic of the gameplay city as tools/make_city.py places it: every route is driven, each
// vehicle is set up to drive (agent, route, obstacle tags, the volume that hands it its contacts),
// and a minute of the city at 1/30 s frames holds up (the longer run is `stormcity --headless
// --scene 3 --seconds 600 --check-traffic`, README).

#include "app/TrafficCheck.h"
#include "city/TrafficAgent.h"
#include "city/TrafficSensor.h"
#include "city/Traffic_Car.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace {

class CityTraffic : public ::testing::Test {
protected:
    void SetUp() override {
        assets_ = std::make_unique<sc::test::TempAssets>();
        sc::test::copyRealAssets(*assets_, "prefabs");
        sc::test::copyEffectAssets(*assets_);
        assets_->scene("city", R"([{"name": "City", "prefab": "City"}])");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_->root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
        game_->frame();
    }
    sc::World& world() { return game_->world(); }

    std::unique_ptr<sc::test::TempAssets> assets_;
    std::unique_ptr<sc::Game> game_;
};

TEST_F(CityTraffic, EveryRouteIsDrivenByVehiclesSetUpToDrive) {
    std::map<std::string, int> perRoute;  // by the route's object
    for (TrafficWayPoint* p : world().findObjectsOfType<TrafficWayPoint>())
        perRoute[p->transform().parent()->gameObject().path()] += 0;
    std::set<Traffic_Car::Vehicles> kinds;
    const auto agents = world().findObjectsOfType<TrafficAgent>();
    EXPECT_GT(agents.size(), 80u) << "enough that a street is never empty";
    for (TrafficAgent* a : agents) {
        const sc::GameObject& v = a->gameObject();
        const std::string name = v.path();
        ASSERT_TRUE(a->nextWayPoint && a->lastWayPoint) << name;
        perRoute[a->nextWayPoint->transform().parent()->gameObject().path()] += 1;
        EXPECT_EQ(v.tag(), "IaCar") << name;
        auto* car = v.getComponent<Traffic_Car>();
        auto* body = v.getComponent<sc::physics::Rigidbody>();
        ASSERT_TRUE(car && body) << name;
        EXPECT_TRUE(body->isKinematic) << name << ": moved by its agent, not by physics";
        kinds.insert(car->VehicleType);
        EXPECT_NE(std::find(a->obstacleTags.begin(), a->obstacleTags.end(), "IaCar"), a->obstacleTags.end()) << name;
        auto* sensor = v.getComponentInChildren<TrafficSensor>();
        ASSERT_NE(sensor, nullptr) << name;
        auto* volume = sensor->getComponent<sc::physics::BoxCollider>();
        ASSERT_TRUE(volume && volume->isTrigger) << name;
        EXPECT_EQ(sensor->gameObject().layer(), 2) << name << ": aiming rays pass through it";
        EXPECT_GT(a->distanceAtStop, 4.0f) << name << ": stops with a gap, not inside what it follows";
        EXPECT_GT(a->baseSpeed, 4.0f) << name;
    }
    for (const auto& [route, count] : perRoute) EXPECT_GE(count, 1) << route << " has no traffic";
    EXPECT_EQ(kinds.size(), 4u) << "cars, buses, vans and helicopters";
}

TEST_F(CityTraffic, AMinuteOfTrafficHoldsUp) {
    // A minute costs 2 s in the release build and 40 s under the sanitizers, where ten seconds
    // still drive every vehicle past several waypoints.
    const double kSeconds = sc::test::kSanitized ? 10.0 : 60.0;
    sc::TrafficCheck check(world());
    game_->runFor(kSeconds, 1.0 / 30.0);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    check.print(out);
    std::fclose(out);
    EXPECT_TRUE(check.passed()) << text;
    EXPECT_GT(check.junctionCrossings(), 0u) << "the lines cross the ring road at its junctions\n"
                                             << text;
    std::free(text);
}

}  // namespace
