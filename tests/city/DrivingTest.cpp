// Vehicles the hero drives, on the game's own scenes: docs/scenarios/drive-a-car.json (in at a
// parked car, 200 m along a street, out beside it) at two frame steps, smooth at coarse ones, the
// helicopter of
// docs/scenarios/fly-the-helicopter.json, and a car driven into the training ground's fence
// until it is wrecked, the hero thrown clear.

#include "app/HeadlessLoop.h"
#include "app/Scenario.h"
#include "city/DrivableVehicle.h"
#include "city/Traffic_Car.h"
#include "hero/AimBehaviourBasic.h"
#include "hero/AllPowers.h"
#include "hero/DrivingControls.h"
#include "hero/FlyBehaviour.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "hero/VehicleCamera.h"
#include "hero/VehicleDriver.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelVehicle.h"
#include "platform/render/Components.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using sc::Vec3;

constexpr int kGameplayScene = 3;
constexpr int kTrainingScene = 2;
constexpr float kStreet = -14.5f;  // the city's street surface, metres

// The hero's side of driving, looked at together.
struct Hero {
    sc::GameObject* object = nullptr;
    VehicleDriver* driver = nullptr;
    sc::physics::Rigidbody* body = nullptr;
    sc::physics::CapsuleCollider* capsule = nullptr;
    AllPowers* powers = nullptr;

    explicit Hero(sc::World& world) {
        object = world.findWithTag("Player");
        if (!object) return;
        driver = object->getComponent<VehicleDriver>();
        body = object->getComponent<sc::physics::Rigidbody>();
        capsule = object->getComponent<sc::physics::CapsuleCollider>();
        powers = object->getComponent<AllPowers>();
    }
    bool complete() const { return driver && body && capsule && powers; }
    bool seated() const { return driver->driving() && !capsule->enabled() && body->isKinematic; }
    bool onFoot() const { return !driver->driving() && capsule->enabled() && !body->isKinematic; }
};

DrivableVehicle* vehicleAt(sc::World& world, const Vec3& where) {
    for (DrivableVehicle* v : world.findObjectsOfType<DrivableVehicle>())
        if (glm::length(v->transform().position() - where) < 1.0f) return v;
    return nullptr;
}

struct Cameras {
    ThirdPersonOrbitCamBasic* orbit;
    VehicleCamera* chase;
    sc::render::Camera* camera;
};

Cameras camerasOf(sc::World& world) {
    auto* orbit = world.findObjectOfType<ThirdPersonOrbitCamBasic>();
    if (!orbit) return {nullptr, nullptr, nullptr};
    return {orbit, orbit->getComponent<VehicleCamera>(), orbit->getComponent<sc::render::Camera>()};
}

// How evenly the car and its camera move from frame to frame while cruising (metres): the largest
// second difference of the drawn path and of the body's own, and the largest change of the
// camera's place behind the drawn car.
struct Evenness {
    float drawnJerk = 0, bodyJerk = 0, cameraShake = 0;
    std::vector<float> drawn, body, behind;

    void add(const DrivableVehicle& car, const VehicleCamera& chase) {
        drawn.push_back(car.drawnPosition().x);
        body.push_back(car.transform().position().x);
        behind.push_back(chase.transform().position().x - car.drawnPosition().x);
        const size_t i = drawn.size() - 1;
        if (i < 2) return;
        drawnJerk = std::max(drawnJerk, std::abs(drawn[i] - 2 * drawn[i - 1] + drawn[i - 2]));
        bodyJerk = std::max(bodyJerk, std::abs(body[i] - 2 * body[i - 1] + body[i - 2]));
        cameraShake = std::max(cameraShake, std::abs(behind[i] - behind[i - 1]));
    }
    // Second differences of the drawn path are the car's acceleration (a few m/s²) × dt²:
    // millimetres. The body's own poses jump by a whole physics step's travel, 0.4 m and more.
    void expectEven() const {
        ASSERT_GT(drawn.size(), 20u);
        EXPECT_LT(drawnJerk, 0.02f);
        EXPECT_GT(bodyJerk, 0.3f);
        EXPECT_LT(cameraShake, 0.02f) << "the camera keeps its place behind the drawn car";
    }
};

struct DriveResult {
    Vec3 carEnd{0, 0, 0};
    Vec3 heroEnd{0, 0, 0};
    Evenness cruise;  // from 7.5 to 10.5 s, at 20 m/s and more
};

// The drive at one frame step, with the checks that hold whatever the step.
DriveResult driveACar(double dt) {
    DriveResult result;
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    EXPECT_TRUE(game.world().loadSceneNow(kGameplayScene)) << game.world().failure().value_or("");
    sc::Scenario scenario = sc::Scenario::load(sc::test::scenarioFile("drive-a-car.json"));
    sc::HeadlessLoop loop(game, &scenario);
    sc::World& world = game.world();
    Hero hero(world);
    EXPECT_TRUE(hero.complete());
    // A reference reads null once the car is gone (wrecked in a crash).
    const sc::Ref<DrivableVehicle> car(vehicleAt(world, {18.551f, kStreet, -64.3f}));
    EXPECT_TRUE(car) << "the parked car the scenario gets into";
    const Cameras cams = camerasOf(world);
    EXPECT_TRUE(cams.orbit && cams.chase && cams.camera);
    auto* controls = world.findObjectOfType<DrivingControls>();
    EXPECT_NE(controls, nullptr);
    if (!hero.complete() || !car || !cams.chase || !controls) return result;
    const Vec3 start = car->transform().position();
    const float fov = cams.camera->fieldOfView;
    auto* wheels = car->getComponent<sc::physics::WheelVehicle>();
    auto* health = car->getComponent<Traffic_Car>();

    bool checkedSeat = false, checkedCooldown = false;
    float drift = 0, lowest = start.y, highest = start.y;
    while (!scenario.quitRequested() && world.clock().unscaledTime < 20) {
        loop.frame(dt);
        const double t = world.clock().unscaledTime;
        if (t >= 1.5 && !checkedSeat) {
            checkedSeat = true;
            EXPECT_TRUE(hero.seated());
            EXPECT_EQ(hero.driver->vehicle.get(), car.get());
            // The button's power path runs as before: the press started the shared cooldown.
            EXPECT_EQ(hero.powers->cooltime, AllPowers::kCoolingDown);
            EXPECT_FALSE(cams.orbit->enabled());
            EXPECT_TRUE(cams.chase->following());
            EXPECT_TRUE(controls->driving());
            EXPECT_FALSE(world.findPath("Controls/Powers/KickBtn")) << "the fighting buttons hide at the wheel";
            EXPECT_TRUE(world.findPath("Controls/Powers/ExitCarBtn"));
            EXPECT_TRUE(world.findPath("Controls/BrakeBtn")) << "a car's brake shows at the wheel";
            EXPECT_FALSE(world.findPath("Controls/UpBtn")) << "the helicopter's do not";
        }
        if (t >= 4.5 && !checkedCooldown) {
            checkedCooldown = true;
            EXPECT_EQ(hero.powers->cooltime, 0);
        }
        if (!car) break;  // wrecked: the checks below say so
        if (t >= 7.5 && t < 10.5) result.cruise.add(*car, *cams.chase);
        if (hero.driver->driving()) {
            const Vec3 p = car->transform().position();
            drift = std::max(drift, std::abs(p.z - start.z));
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
            EXPECT_GT((car->transform().rotation() * sc::math::kUp).y, 0.99f) << "at " << t << " s";
        }
    }
    EXPECT_TRUE(scenario.quitRequested());
    EXPECT_FALSE(scenario.pendingError()) << *scenario.pendingError();
    EXPECT_TRUE(car) << "wrecked on the way";
    if (!car) return result;

    result.carEnd = car->transform().position();
    result.heroEnd = hero.object->transform().position();
    // Along the street, on its wheels, unharmed.
    EXPECT_GE(start.x - result.carEnd.x, 200.0f);
    EXPECT_LT(drift, 0.5f);
    EXPECT_GT(lowest, kStreet - 0.1f);
    EXPECT_LT(highest, kStreet + 0.1f);
    EXPECT_EQ(health->Carhealth, 50);
    // Off its route for good: left to physics, on its wheels, braked.
    EXPECT_FALSE(car->getComponent<sc::physics::Rigidbody>()->isKinematic);
    EXPECT_TRUE(wheels->enabled());
    EXPECT_LT(car->speed(), 0.2f);
    // Out beside it, on his feet on the street, with the walking view and buttons back.
    EXPECT_TRUE(hero.onFoot());
    EXPECT_TRUE(hero.object->transform().find("Model")->gameObject().activeSelf());
    EXPECT_NEAR(result.heroEnd.y, kStreet, 0.05f);
    const Vec3 apart = result.heroEnd - result.carEnd;
    EXPECT_NEAR(std::hypot(apart.x, apart.z), car->exitOffset, 0.3f);
    EXPECT_TRUE(cams.orbit->enabled());
    EXPECT_FALSE(cams.chase->enabled());
    EXPECT_FLOAT_EQ(cams.camera->fieldOfView, fov);
    EXPECT_TRUE(world.findPath("Controls/Powers/KickBtn"));
    EXPECT_FALSE(world.findPath("Controls/BrakeBtn"));
    EXPECT_FALSE(controls->driving());
    return result;
}

TEST(Driving, InAtAParkedCarTwoHundredMetresAlongTheStreetAndOut) {
    const DriveResult at30 = driveACar(1.0 / 30.0);
    // At 1/30 s a frame holds one or two physics steps of 0.02 s: drawn where its body is, the
    // car would jump by uneven amounts from frame to frame.
    at30.cruise.expectEven();
    // The city's traffic makes each drive some 13 s under the sanitizers: one is enough there.
    if (sc::test::kSanitized) return;
    const DriveResult at60 = driveACar(1.0 / 60.0);
    // The same drive at either frame step: physics runs in fixed steps, the stick is read per frame.
    EXPECT_NEAR(at60.carEnd.x, at30.carEnd.x, 0.5f);
    EXPECT_NEAR(at60.heroEnd.z, at30.heroEnd.z, 0.05f);
}

TEST(Driving, TheCarAndItsCameraMoveEvenlyAtAFrameStepOf50Milliseconds) {
    // Two or three physics steps a frame, as on a slow phone.
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(kGameplayScene)) << game.world().failure().value_or("");
    sc::Scenario scenario = sc::Scenario::load(sc::test::scenarioFile("drive-a-car.json"));
    sc::HeadlessLoop loop(game, &scenario);
    sc::World& world = game.world();
    const sc::Ref<DrivableVehicle> car(vehicleAt(world, {18.551f, kStreet, -64.3f}));
    ASSERT_TRUE(car);
    const Cameras cams = camerasOf(world);
    ASSERT_TRUE(cams.chase);
    Evenness cruise;
    while (world.clock().unscaledTime < 10.5) {
        loop.frame(1.0 / 20.0);
        ASSERT_TRUE(car) << "wrecked on the way";
        if (world.clock().unscaledTime >= 7.5) cruise.add(*car, *cams.chase);
    }
    cruise.expectEven();
}

TEST(Driving, TheHelicopterClimbsTurnsHoversAndIsLeftInTheAir) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(kGameplayScene)) << game.world().failure().value_or("");
    sc::Scenario scenario = sc::Scenario::load(sc::test::scenarioFile("fly-the-helicopter.json"));
    sc::HeadlessLoop loop(game, &scenario);
    sc::World& world = game.world();
    Hero hero(world);
    ASSERT_TRUE(hero.complete());
    DrivableVehicle* heli = vehicleAt(world, {-28, -14.29f, 37});
    ASSERT_NE(heli, nullptr);
    ASSERT_TRUE(heli->flies);
    const Vec3 start = heli->transform().position();
    Vec3 hover{0, 0, 0}, liftedOff{0, 0, 0};
    while (!scenario.quitRequested() && world.clock().unscaledTime < 20) {
        loop.frame(1.0 / 60.0);
        const double t = world.clock().unscaledTime;
        if (std::abs(t - 2.0) < 1e-6) {
            EXPECT_TRUE(world.findPath("Controls/UpBtn") && world.findPath("Controls/DownBtn"));
            EXPECT_FALSE(world.findPath("Controls/BrakeBtn"));
        }
        if (std::abs(t - 3.5) < 1e-6) liftedOff = heli->transform().position();
        if (std::abs(t - 12.0) < 1e-6) hover = heli->transform().position();
    }
    ASSERT_FALSE(scenario.pendingError()) << *scenario.pendingError();
    ASSERT_NE(hover, Vec3(0));
    // The UP button, held with the stick pushed, lifts it off first: higher than the stick alone.
    EXPECT_GT(liftedOff.y - start.y, 10.0f);
    // Climbed with the view pitched up, flew on and turned with the stick.
    EXPECT_GT(hover.y - start.y, 60.0f);
    EXPECT_GT(glm::length(Vec3(hover.x - start.x, 0, hover.z - start.z)), 60.0f);
    const Vec3 heading = heli->transform().forward();
    EXPECT_LT(heading.z, 0.0f) << "the two-second turn at 70 degrees a second took it round past east";
    EXPECT_GT((heli->transform().rotation() * sc::math::kUp).y, 0.99f) << "the rotor's axis stays upright";
    // Left in the air: the hero drops out with his body back in physics, the helicopter falls too.
    EXPECT_TRUE(hero.onFoot());
    EXPECT_LT(hero.body->velocity().y, -2.0f);
    EXPECT_LT(heli->getComponent<sc::physics::Rigidbody>()->velocity().y, -2.0f);
}

TEST(Driving, ACrashIntoAWallWrecksTheCarAndThrowsTheHeroClear) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(kTrainingScene)) << game.world().failure().value_or("");
    sc::HeadlessLoop loop(game, nullptr);
    sc::World& world = game.world();
    loop.frame(1.0 / 60.0);
    Hero hero(world);
    ASSERT_TRUE(hero.complete());
    // The training ground's kick car faces the east fence, 80 m away.
    DrivableVehicle* car = vehicleAt(world, {-22, 0, -20});
    ASSERT_NE(car, nullptr);
    hero.body->setPosition({-22, 0, -18.2f});
    loop.frame(1.0 / 60.0);
    hero.driver->EnterCar();
    ASSERT_EQ(hero.driver->vehicle.get(), car);

    world.input().setJoystick({0, 1});
    float fastest = 0;
    bool thrown = false;
    Vec3 thrownFrom{0, 0, 0};
    for (int frame = 0; frame < 60 * 10 && !thrown; ++frame) {
        fastest = std::max(fastest, car->speed());
        thrownFrom = car->transform().position();
        loop.frame(1.0 / 60.0);
        thrown = !hero.driver->driving();
    }
    world.input().setJoystick({0, 0});
    ASSERT_TRUE(thrown) << "still at the wheel, at " << fastest << " m/s at most";
    EXPECT_GT(fastest, 20.0f);
    EXPECT_GT(thrownFrom.x, 50.0f) << "at the fence";
    EXPECT_FALSE(vehicleAt(world, thrownFrom)) << "the car is gone, its wreck left behind";
    // Out and flying, his body back in physics and his model shown.
    EXPECT_TRUE(hero.onFoot());
    EXPECT_GT(hero.body->velocity().y, 3.0f);
    EXPECT_TRUE(hero.object->transform().find("Model")->gameObject().activeSelf());
    const Cameras cams = camerasOf(world);
    ASSERT_TRUE(cams.orbit);
    EXPECT_TRUE(cams.orbit->enabled());
    EXPECT_FALSE(cams.chase->enabled());
    // He comes down somewhere on the ground, not inside anything.
    for (int frame = 0; frame < 120; ++frame) loop.frame(1.0 / 60.0);
    EXPECT_NEAR(hero.object->transform().position().y, 0.0f, 0.1f);
}

TEST(Driving, LeavingACarEnteredInFlightShowsTheControlsForWhatTheHeroDoesThen) {
    // The fly button hides the jump while he flies; a hero seated in mid-flight lands on the way
    // in, so out of the car he walks and the jump is back, whatever showed when he got in. The
    // car buttons follow him: ENTER CAR by the car, EXIT CAR at the wheel, neither otherwise.
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(kGameplayScene)) << game.world().failure().value_or("");
    sc::HeadlessLoop loop(game, nullptr);
    sc::World& world = game.world();
    loop.frame(1.0 / 60.0);
    Hero hero(world);
    ASSERT_TRUE(hero.complete());
    auto* flight = hero.object->getComponent<FlyBehaviour>();
    auto* aim = hero.object->getComponent<AimBehaviourBasic>();
    sc::GameObject* jump = world.findPath("Controls/FlyControls");
    sc::GameObject* enter = world.findPath("Controls/Powers/EnterCarBtn");
    sc::GameObject* exit = world.findPath("Controls/Powers/ExitCarBtn");
    ASSERT_TRUE(flight && aim && jump && enter && exit);
    EXPECT_FALSE(DrivingControls::carButtonShown(enter)) << "no car near the start";
    EXPECT_FALSE(DrivingControls::carButtonShown(exit));

    for (const bool aiming : {false, true}) {
        SCOPED_TRACE(aiming ? "flying and aiming" : "flying");
        hero.body->setPosition({18.55f, -14.35f, -66.3f});  // by the parked car of drive-a-car.json
        loop.frame(1.0 / 60.0);
        EXPECT_TRUE(DrivingControls::carButtonShown(enter));
        EXPECT_FALSE(DrivingControls::carButtonShown(exit));
        flight->FlyNow();
        if (aiming) aim->AimOn();
        for (int i = 0; i < 6; ++i) loop.frame(1.0 / 60.0);
        ASSERT_TRUE(flight->fly);
        ASSERT_FALSE(jump->activeSelf()) << "no jump in flight";
        ASSERT_TRUE(DrivingControls::carButtonShown(enter)) << "still within reach";
        enter->getComponent<sc::ui::Button>()->click();
        ASSERT_TRUE(hero.seated());
        loop.frame(1.0 / 60.0);
        EXPECT_FALSE(DrivingControls::carButtonShown(enter));
        EXPECT_TRUE(DrivingControls::carButtonShown(exit));
        exit->getComponent<sc::ui::Button>()->click();
        loop.frame(1.0 / 60.0);
        EXPECT_TRUE(hero.onFoot());
        EXPECT_FALSE(flight->fly);
        EXPECT_TRUE(jump->activeSelf()) << "the jump shows for a hero on his feet";
        EXPECT_TRUE(DrivingControls::carButtonShown(enter)) << "beside the car again";
        EXPECT_FALSE(DrivingControls::carButtonShown(exit));
        // Hidden but alive: the exit press's routine still clears the shared cooldown.
        for (int i = 0; i < 60 * 3 + 6; ++i) loop.frame(1.0 / 60.0);
        EXPECT_EQ(hero.powers->cooltime, 0);
    }
}

TEST(Driving, TheSceneCanGoWhileTheHeroDrives) {
    // The vehicle and the hero leave together, in either order: neither reaches for the other.
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    ASSERT_TRUE(game.world().loadSceneNow(kTrainingScene)) << game.world().failure().value_or("");
    sc::HeadlessLoop loop(game, nullptr);
    loop.frame(1.0 / 60.0);
    Hero hero(game.world());
    ASSERT_TRUE(hero.complete());
    hero.body->setPosition({-22, 0, -18.2f});
    loop.frame(1.0 / 60.0);
    hero.driver->EnterCar();
    ASSERT_TRUE(hero.driver->driving());
    loop.frame(1.0 / 60.0);
    ASSERT_TRUE(game.world().loadSceneNow(kTrainingScene)) << game.world().failure().value_or("");
    loop.frame(1.0 / 60.0);
    Hero again(game.world());
    ASSERT_TRUE(again.complete());
    EXPECT_TRUE(again.onFoot());
    EXPECT_TRUE(camerasOf(game.world()).orbit->enabled());
}

}  // namespace

// ENTER CAR asks every frame for the vehicle in reach. Beside a lane of the city's traffic, the
// answer is at every frame the nearest free vehicle within 2.5 m of the body's box, as measured
// straight from the transforms, while the cars come and go.
TEST(Driving, TheVehicleInReachIsTheNearestWithinReachAtEveryFrameOfPassingTraffic) {
    // The city's traffic makes this some 45 s under the sanitizers, for arithmetic alone.
    if (sc::test::kSanitized) GTEST_SKIP() << "release build only";
    for (const double dt : {1.0 / 60.0, 1.0 / 30.0}) {
        SCOPED_TRACE(dt);
        sc::Game game(sc::test::testOptions(sc::test::realAssets()));
        ASSERT_TRUE(game.world().loadSceneNow(kGameplayScene)) << game.world().failure().value_or("");
        sc::World& world = game.world();
        game.frame(dt);
        Hero hero(world);
        ASSERT_TRUE(hero.complete());
        sc::GameObject* first = world.findPath("City/TrafficVehicles/Car000");
        ASSERT_NE(first, nullptr);
        // On the street beside the lane, just clear of the cars' side, out of physics so that
        // nothing pushes him.
        const Vec3 spot = first->transform().position() + first->transform().right() * 2.2f;
        hero.body->setKinematic(true);
        hero.capsule->setEnabled(false);
        auto reference = [&]() -> DrivableVehicle* {
            DrivableVehicle* best = nullptr;
            float bestDistance = 1e9f;
            for (DrivableVehicle* v : world.findObjectsOfType<DrivableVehicle>()) {
                if (v->driver) continue;
                const sc::physics::Bounds b = v->getComponent<sc::physics::BoxCollider>()->bounds();
                const float d = glm::length(glm::max(glm::abs(spot - b.center) - b.extents, Vec3(0)));
                if (d <= hero.driver->reach && d < bestDistance) best = v, bestDistance = d;
            }
            return best;
        };
        int inReach = 0, frames = 0, changes = 0;
        const DrivableVehicle* last = nullptr;
        for (double t = 0; t < 15.0; t += dt, ++frames) {
            hero.object->transform().setPosition(spot);
            game.frame(dt);
            const DrivableVehicle* found = hero.driver->vehicleInReach();
            ASSERT_EQ(found, reference()) << "at " << t << " s";
            inReach += found != nullptr;
            changes += found != last;
            last = found;
        }
        EXPECT_GT(inReach, 0);
        EXPECT_LT(inReach, frames);
        EXPECT_GE(changes, 4) << "several cars come and go";
    }
}
