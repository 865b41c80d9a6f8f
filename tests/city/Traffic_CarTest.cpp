// Traffic vehicles: the health poll, the burst into blast, wreck and thrown parts, and the
// parked (kinematic) body.

#include "city/DrivableVehicle.h"
#include "city/TrafficAgent.h"
#include "city/Traffic_Car.h"
#include "platform/physics/Collider.h"
#include "platform/physics/WheelVehicle.h"
#include "platform/render/Components.h"
#include "platform/physics/Rigidbody.h"
#include "support/GameFixture.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using sc::Vec3;

// Spawned copies are told apart by the tag of their template's root. The parts float (no gravity)
// and their colliders are triggers: they all appear at the vehicle's pose, inside one another, and
// solid ones would be pushed apart by the contact solver, whose result differs in the last bits
// from one processor to another (x86-64 and ARM64 builds of Bullet). So one physics step shows the
// throw alone.
void writeTemplates(sc::test::TempAssets& assets) {
    assets.prefab("TestBlast", R"({"name": "TestBlast", "tag": "Blast"})");
    const char* kinds[] = {"Car", "Bus", "Heli", "Van", "Placed"};
    for (const char* kind : kinds) {
        assets.prefab(std::string("TestWreck") + kind,
                      std::string(R"({"name": "Wreck", "tag": "Wreck)") + kind +
                          R"(", "components": [{"type": "Rigidbody", "mass": 400, "useGravity": false},
                                                {"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 4]}]})");
    }
    assets.prefab("TestWheel", R"({"name": "Wheel", "tag": "Part", "components": [
        {"type": "Rigidbody", "mass": 20, "useGravity": false}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.4}]})");
    assets.prefab("TestDoor", R"({"name": "Door", "tag": "Part", "components": [
        {"type": "Rigidbody", "mass": 30, "useGravity": false}, {"type": "BoxCollider", "isTrigger": true, "size": [0.1, 1, 1.2]}]})");
}

// A parked vehicle at a turned pose, well above anything it could touch. `extra` adds fields
// to its Traffic_Car.
std::string vehicleScene(const std::string& extra) {
    return R"([{"name": "Vehicle", "tag": "IaCar", "position": [3, 5, -2], "rotation": [0, 90, 0],
      "components": [
        {"type": "Traffic_Car", "BlastPrefab": "TestBlast",
         "BlastParts": ["TestWreckPlaced", "TestWheel", "TestDoor"],
         "DestroyedCar": "TestWreckCar", "DestroyedBus": "TestWreckBus",
         "DestroyedHeli": "TestWreckHeli", "DestroyedVan": "TestWreckVan")" +
           extra + R"(},
        {"type": "Rigidbody", "mass": 1200, "isKinematic": true},
        {"type": "BoxCollider", "size": [2, 1.5, 4.5]}]}])";
}

class TrafficCar : public ::testing::Test {
protected:
    // A fresh game on fresh assets each time, so one test can walk a table of cases.
    void load(const std::string& extra = "") { loadScene(vehicleScene(extra)); }
    void loadScene(const std::string& objects) {
        game_.reset();
        assets_ = std::make_unique<sc::test::TempAssets>();
        writeTemplates(*assets_);
        const int index = assets_->scene("street", objects);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_->root()));
        ASSERT_TRUE(game_->world().loadSceneNow(index)) << game_->world().failure().value_or("");
        vehicle_ = game_->world().findPath("Vehicle");
        ASSERT_NE(vehicle_, nullptr);
        car_ = vehicle_->getComponent<Traffic_Car>();
    }
    // One frame of one physics step.
    void frame() { game_->frame(sc::Clock::kFixedStep); }
    size_t count(const char* tag) { return game_->world().findAllWithTag(tag).size(); }
    bool vehicleGone() { return game_->world().findPath("Vehicle", true) == nullptr; }

    std::unique_ptr<sc::test::TempAssets> assets_;
    std::unique_ptr<sc::Game> game_;
    sc::GameObject* vehicle_ = nullptr;
    Traffic_Car* car_ = nullptr;
};

TEST_F(TrafficCar, StartsWithFiftyHealthAndOneHealthLeftKeepsItWhole) {
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(car_->Carhealth, 50);
    car_->Carhealth = 1;
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(vehicleGone());
    EXPECT_EQ(count("Blast"), 0u);
    EXPECT_EQ(count("Part"), 0u);
}

TEST_F(TrafficCar, ZeroOrLessBurstsOnceWithinOneFrame) {
    for (int health : {0, -1, -40}) {
        SCOPED_TRACE(health);
        ASSERT_NO_FATAL_FAILURE(load());
        frame();
        car_->Carhealth = health;
        frame();
        EXPECT_TRUE(vehicleGone()) << "removed at the end of the frame that found it dead";
        EXPECT_EQ(count("Blast"), 1u);
        EXPECT_EQ(count("WreckCar"), 1u);
        EXPECT_EQ(count("Part"), 2u);
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(count("Blast"), 1u) << "a destroyed vehicle bursts only once";
        EXPECT_EQ(count("Part"), 2u);
    }
}

TEST_F(TrafficCar, EachKindLeavesItsOwnWreckInSlotZeroWhateverTheSceneHadThere) {
    const std::pair<const char*, const char*> cases[] = {
        {"Car", "WreckCar"}, {"Bus", "WreckBus"}, {"Helicopter", "WreckHeli"}, {"Van", "WreckVan"}, {"3", "WreckVan"},  // the number of a kind names it as well
    };
    for (const auto& [kind, wreck] : cases) {
        SCOPED_TRACE(kind);
        const bool number = std::isdigit(static_cast<unsigned char>(kind[0]));
        ASSERT_NO_FATAL_FAILURE(load(std::string(R"(, "VehicleType": )") + (number ? kind : std::string("\"") + kind + "\"")));
        car_->DestroyCar();
        EXPECT_EQ(count(wreck), 1u);
        EXPECT_EQ(count("WreckPlaced"), 0u);
        ASSERT_FALSE(car_->BlastParts.empty());
        EXPECT_EQ(car_->BlastParts[0]->name(), std::string("TestWreck") + (wreck + 5));
    }
}

TEST_F(TrafficCar, AnUnnamedKindKeepsTheWreckTheScenePutInSlotZero) {
    ASSERT_NO_FATAL_FAILURE(load(R"(, "VehicleType": 7)"));
    car_->Carhealth = 0;
    frame();
    EXPECT_EQ(count("WreckPlaced"), 1u);
    for (const char* tag : {"WreckCar", "WreckBus", "WreckHeli", "WreckVan"}) EXPECT_EQ(count(tag), 0u) << tag;
}

TEST_F(TrafficCar, BlastWreckAndPartsAppearAtTheVehiclesPoseAndAreThrownUpByOneStepOfForce) {
    ASSERT_NO_FATAL_FAILURE(load(R"(, "VehicleType": "Bus")"));
    const Vec3 pose = vehicle_->transform().position();
    const sc::Quat turn = vehicle_->transform().rotation();
    car_->Carhealth = 0;
    frame();  // the burst: spawned this frame, the force waits for the next step
    ASSERT_TRUE(vehicleGone());

    std::vector<sc::GameObject*> thrown = game_->world().findAllWithTag("Part");
    thrown.push_back(game_->world().findWithTag("WreckBus"));
    ASSERT_EQ(thrown.size(), 3u);
    ASSERT_NE(thrown.back(), nullptr);
    for (sc::GameObject* o : std::vector<sc::GameObject*>{thrown[0], thrown[1], thrown[2], game_->world().findWithTag("Blast")}) {
        SCOPED_TRACE(o->name());
        EXPECT_EQ(o->transform().parent(), nullptr) << "spawned unparented";
        EXPECT_NEAR(glm::distance(o->transform().position(), pose), 0.0f, 1e-4f);
        EXPECT_NEAR(std::abs(glm::dot(o->transform().rotation(), turn)), 1.0f, 1e-5f);
    }

    frame();  // one physics step of 0.02 s
    for (sc::GameObject* o : thrown) {
        SCOPED_TRACE(o->name());
        auto* body = o->getComponent<sc::physics::Rigidbody>();
        const Vec3 v = body->velocity();
        EXPECT_NEAR(v.y, 600.0f * 0.02f / body->mass, 1e-3f);
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    }
    // A force, not an impulse: nothing more is added in later steps.
    const float wheelSpeed = thrown[0]->getComponent<sc::physics::Rigidbody>()->velocity().y;
    frame();
    EXPECT_NEAR(thrown[0]->getComponent<sc::physics::Rigidbody>()->velocity().y, wheelSpeed, 1e-4f);
}

TEST_F(TrafficCar, AParkedVehicleStaysPutUntilItsBodyIsMadeDynamic) {
    ASSERT_NO_FATAL_FAILURE(load());
    const Vec3 parked = vehicle_->transform().position();
    for (int i = 0; i < 50; ++i) frame();  // a second of gravity
    EXPECT_NEAR(glm::distance(vehicle_->transform().position(), parked), 0.0f, 1e-5f);

    // What a kick does: the body becomes dynamic and falls from then on.
    vehicle_->getComponent<sc::physics::Rigidbody>()->setKinematic(false);
    for (int i = 0; i < 25; ++i) frame();
    EXPECT_LT(vehicle_->transform().position().y, parked.y - 0.5f);
    EXPECT_FALSE(vehicleGone());
}

TEST_F(TrafficCar, MissingTemplatesAreReportedAndTheVehicleStillGoes) {
    ASSERT_NO_FATAL_FAILURE(loadScene(R"([{"name": "Vehicle", "tag": "IaCar",
      "components": [{"type": "Traffic_Car", "BlastParts": [], "Carhealth": 0}]},
      {"name": "Other", "tag": "IaCar", "components": [{"type": "Traffic_Car", "BlastParts": [null, "TestBlast"],
       "VehicleType": "Van", "Carhealth": 0}]}])"));
    frame();
    EXPECT_TRUE(vehicleGone());
    EXPECT_EQ(game_->world().findPath("Other", true), nullptr);
    EXPECT_EQ(count("Blast"), 1u) << "the part without a body still appears, unthrown";
    const auto texts = sc::test::logTexts(*game_->memoryTrace());
    auto mentions = [&](const std::string& words) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(words) != std::string::npos; });
    };
    EXPECT_TRUE(mentions("'Vehicle': no BlastPrefab"));
    EXPECT_TRUE(mentions("'Vehicle': BlastParts has no slot for the wreck"));
    EXPECT_TRUE(mentions("'Other': BlastParts[0] is empty"));
    EXPECT_TRUE(mentions("'Other': BlastParts[1] ('TestBlast') has no Rigidbody"));
}

// The game's own vehicle templates: each kind parks, bursts into its own wreck and throws its parts.
TEST_F(TrafficCar, TheShippedVehiclesBurstIntoTheirOwnWrecks) {
    const std::pair<const char*, const char*> kinds[] = {
        {"Car", "Car"}, {"Bus", "Bus"}, {"Van", "Van"}, {"Helicopter", "Helicopter"}};
    for (const auto& [kind, wreck] : kinds) {
        SCOPED_TRACE(kind);
        game_.reset();
        assets_ = std::make_unique<sc::test::TempAssets>();
        for (const std::string name : {"Blast", "VehicleParts_Wheel", "VehicleParts_Door", "VehicleParts_Bonnet",
                                       "Vehicle_Car", "Vehicle_Bus", "Vehicle_Van", "Vehicle_Helicopter",
                                       "Wreck_Car", "Wreck_Bus", "Wreck_Van", "Wreck_Helicopter"}) {
            std::ifstream file(sc::test::realAssets() / "prefabs" / (name + ".json"));
            ASSERT_TRUE(file) << name;
            assets_->rawFile("prefabs/" + name + ".json", std::string(std::istreambuf_iterator<char>(file), {}));
        }
        std::filesystem::create_directories(assets_->root() / "models");
        std::filesystem::copy(sc::test::realAssets() / "models" / "vehicles", assets_->root() / "models" / "vehicles");
        sc::test::copyEffectAssets(*assets_);  // the blast's particles and sound
        const int index = assets_->scene("street", std::string(R"([{"prefab": "Vehicle_)") + kind +
                                                       R"(", "name": "Vehicle", "position": [0, 2, 0]}])");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_->root()));
        ASSERT_TRUE(game_->world().loadSceneNow(index)) << game_->world().failure().value_or("");
        sc::GameObject* v = game_->world().findPath("Vehicle");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->tag(), "IaCar");
        auto* car = v->getComponent<Traffic_Car>();
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->Carhealth, 50);
        ASSERT_NE(v->getComponent<sc::physics::Rigidbody>(), nullptr);
        EXPECT_TRUE(v->getComponent<sc::physics::Rigidbody>()->isKinematic);

        for (int i = 0; i < 10; ++i) frame();
        EXPECT_NEAR(v->transform().position().y, 2.0f, 1e-5f) << "parked";
        // The model's body is drawn, and its moving parts are the objects the driving fields name.
        EXPECT_NE(game_->world().findPath(("Vehicle/Model/" + std::string(kind) + "/Body").c_str()), nullptr);
        auto* driving = v->getComponent<DrivableVehicle>();
        ASSERT_NE(driving, nullptr);
        if (auto* wheels = v->getComponent<sc::physics::WheelVehicle>()) {
            ASSERT_EQ(wheels->wheels.size(), 4u);
            for (const auto& w : wheels->wheels) {
                ASSERT_TRUE(w.visual);
                EXPECT_NE(w.visual->gameObject().getComponent<sc::render::MeshRenderer>(), nullptr) << "a modelled wheel";
            }
        } else {
            ASSERT_EQ(driving->rotors.size(), 1u);
            ASSERT_EQ(driving->tailRotors.size(), 1u);
            sc::Transform& rotor = *driving->rotors[0];
            sc::Transform& tail = *driving->tailRotors[0];
            EXPECT_EQ(rotor.gameObject().name(), "Rotor");
            EXPECT_NE(tail.gameObject().getComponent<sc::render::MeshRenderer>(), nullptr);
            const sc::Quat parkedRotor = rotor.localRotation(), parkedTail = tail.localRotation();
            frame();
            EXPECT_EQ(rotor.localRotation(), parkedRotor) << "parked, the engine is off";
            // On a route (here one without waypoints, so it hovers) the blades turn: the main
            // rotor about the vertical, the tail rotor about its side axis.
            v->addComponent<TrafficAgent>();
            frame();
            EXPECT_NE(rotor.localRotation(), parkedRotor);
            EXPECT_NE(tail.localRotation(), parkedTail);
            EXPECT_NEAR((rotor.localRotation() * sc::math::kUp).y, 1.0f, 1e-4f);
            EXPECT_NEAR(std::abs((tail.localRotation() * sc::math::kRight).x), 1.0f, 1e-4f);
        }
        car->Carhealth = 0;
        frame();
        EXPECT_TRUE(vehicleGone());
        EXPECT_NE(game_->world().findPath("Blast"), nullptr);
        ASSERT_NE(game_->world().findPath((std::string("Wreck_") + wreck).c_str()), nullptr);
        EXPECT_NE(game_->world().findPath(("Wreck_" + std::string(wreck) + "/Model/" + kind + "Wreck/Body").c_str()), nullptr);
        for (const char* part : {"VehicleParts_Wheel", "VehicleParts_Door", "VehicleParts_Bonnet"}) {
            sc::GameObject* p = game_->world().findPath(part);
            ASSERT_NE(p, nullptr) << part;
            EXPECT_NE(p->getComponent<sc::physics::Rigidbody>(), nullptr) << part;
        }
        game_->runFor(3.0, sc::Clock::kFixedStep);
        EXPECT_EQ(game_->world().findPath("Blast"), nullptr) << "the fireball removes itself";
    }
}

// In the gameplay city a vehicle dies wherever a kick or a blast has left it: on its wheels, on
// a side, on its roof, on its nose. Its wreck and its parts land on the street under it and stay
// there, at either frame step. (Parts laid out for an upright vehicle used to spawn inside the
// street or under it when it lay on its side or roof, and fell through.)
TEST(TrafficCarInTheCity, WreckAndPartsComeToRestOnTheStreetWhereTheVehicleDied) {
    constexpr float kStreet = -14.5f;  // the street surface, metres
    const Vec3 poses[] = {{0, 0, 0}, {0, 0, 90}, {0, 0, -90}, {0, 0, 180}, {90, 0, 0}};  // Euler degrees on its own
    auto bottomOf = [](const sc::GameObject& o) {
        float lowest = std::numeric_limits<float>::infinity();
        for (const sc::physics::Collider* c : o.getComponents<sc::physics::Collider>())
            lowest = std::min(lowest, c->bounds().center.y - c->bounds().extents.y);
        return lowest;
    };
    // The city's physics is slow under the sanitizers: there one frame step and shorter waits.
    const std::vector<double> steps = sc::test::kSanitized ? std::vector<double>{1.0 / 30.0}
                                                           : std::vector<double>{1.0 / 60.0, 1.0 / 30.0};
    const double settle = sc::test::kSanitized ? 2.0 : 3.0, rest = sc::test::kSanitized ? 3.0 : 4.0;  // seconds
    for (const double dt : steps) {
        SCOPED_TRACE(dt);
        sc::Game game(sc::test::testOptions(sc::test::realAssets()));
        ASSERT_TRUE(game.world().loadSceneNow(3)) << game.world().failure().value_or("");
        sc::World& world = game.world();
        game.frame(dt);

        // The parked vehicles on the ground (the street, a square, the park): some as they stand,
        // the others dropped from 2.5 m in one of the poses.
        struct Death {
            Vec3 middle;
            float reach;  // metres from the middle to the body's furthest corner
            bool upright;
            float ground;  // its origin's height: the ground under an upright one
        };
        std::vector<Traffic_Car*> victims;
        std::set<Traffic_Car::Vehicles> kinds;
        for (Traffic_Car* car : world.findObjectsOfType<Traffic_Car>()) {
            if (car->gameObject().path().rfind("City/ParkedVehicles/", 0) != 0) continue;
            if (std::abs(car->transform().position().y - kStreet) > 0.3f) continue;  // on a roof
            const Vec3 pose = poses[victims.size() % std::size(poses)];
            victims.push_back(car);
            kinds.insert(car->VehicleType);
            if (pose == Vec3(0)) continue;  // parked as it stands
            const sc::Quat q = car->transform().rotation() * sc::math::euler(pose);
            const Vec3 p = car->transform().position() + Vec3(0, 2.5f, 0);
            auto* body = car->getComponent<sc::physics::Rigidbody>();
            body->setKinematic(false);
            car->transform().setPositionAndRotation(p, q);
            body->setPosition(p);
            body->setRotation(q);
        }
        ASSERT_GE(victims.size(), 20u);
        EXPECT_EQ(kinds.size(), 4u) << "cars, vans, buses and a helicopter";
        game.runFor(settle, dt);  // they fall and settle

        std::vector<Death> deaths;
        for (Traffic_Car* car : victims) {
            const sc::physics::Bounds body = car->getComponent<sc::physics::BoxCollider>()->bounds();
            deaths.push_back({body.center, glm::length(body.extents), (car->transform().rotation() * sc::math::kUp).y > 0.99f,
                              car->transform().position().y});
            car->Carhealth = 0;
        }
        game.runFor(rest, dt);

        size_t wrecks = 0;
        for (const auto& root : world.roots()) {
            const sc::GameObject& o = *root;
            const bool wreck = o.name().rfind("Wreck_", 0) == 0;
            if (!wreck && o.name().rfind("VehicleParts_", 0) != 0) continue;
            SCOPED_TRACE(o.name());
            const float bottom = bottomOf(o);
            EXPECT_GE(bottom, kStreet - 0.02f) << "under the street at (" << o.transform().position().x << ", "
                                               << o.transform().position().z << ")";
            EXPECT_LT(bottom, kStreet + 4.0f) << "not down on the street";
            EXPECT_LT(glm::length(o.getComponent<sc::physics::Rigidbody>()->velocity()), 0.5f) << "still falling or thrown about";  // a wheel may still roll
            if (!wreck) continue;
            ++wrecks;
            // Where its vehicle died: the nearest death is under it (toppled over at most).
            const Vec3 here = o.getComponent<sc::physics::Collider>()->bounds().center;
            const Death* nearest = nullptr;
            for (const Death& d : deaths)
                if (!nearest || glm::length(Vec3(d.middle.x - here.x, 0, d.middle.z - here.z)) <
                                    glm::length(Vec3(nearest->middle.x - here.x, 0, nearest->middle.z - here.z)))
                    nearest = &d;
            EXPECT_LT(glm::length(Vec3(nearest->middle.x - here.x, 0, nearest->middle.z - here.z)), nearest->reach);
            // An upright wreck stands on the street as its model does, not sunk into it.
            if (nearest->upright) {
                EXPECT_NEAR(o.transform().position().y, nearest->ground, 0.02f);
            }
        }
        EXPECT_EQ(wrecks, victims.size());
    }
}

}  // namespace
