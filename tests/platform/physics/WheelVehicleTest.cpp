// Wheels under a rigid body: a 1.2 t car-sized box on four sprung wheels, on a floor.

#include "PhysicsTestContext.h"

#include "platform/physics/WheelVehicle.h"

#include <gtest/gtest.h>

namespace {

using sc::Vec3;
using sc::physics::WheelVehicle;

constexpr float kMass = 1200;  // kg
constexpr int kSecond = 50;    // physics steps

struct Car {
    sc::GameObject* object;
    sc::physics::Rigidbody* body;
    WheelVehicle* wheels;
};

// Origin on the floor, wheels of 0.38 m radius 2.7 m apart, the body 0.2 m clear of the floor.
Car makeCar(sc::test::PhysicsContext& ctx) {
    sc::GameObject& o = ctx.object("Car", {0, 0, 0});
    auto& body = o.addComponent<sc::physics::Rigidbody>();
    body.setMass(kMass);
    auto& box = o.addComponent<sc::physics::BoxCollider>();
    box.setSize({1.9f, 1.35f, 4.2f});
    box.center = {0, 0.875f, 0};
    auto& wheels = o.addComponent<WheelVehicle>();
    for (float z : {1.35f, -1.35f})
        for (float x : {-0.95f, 0.95f})
            wheels.wheels.push_back({{x, 0.38f, z}, 0.38f, z > 0, true, {}});
    return {&o, &body, &wheels};
}

TEST(WheelVehicle, StandsOnItsWheelsWhereItWasPut) {
    sc::test::PhysicsContext ctx;
    ctx.floor();
    Car car = makeCar(ctx);
    ctx.step(2 * kSecond);
    EXPECT_TRUE(car.wheels->simulated());
    EXPECT_EQ(car.wheels->wheelsOnGround(), 4);
    // The springs hold the origin on the floor: the rest compression is built into their mounts.
    EXPECT_NEAR(car.object->transform().position().y, 0.0f, 0.01f);
    EXPECT_LT(glm::length(car.body->velocity()), 0.05f);
    EXPECT_GT((car.object->transform().rotation() * sc::math::kUp).y, 0.999f);
}

TEST(WheelVehicle, EnginePullsSteeringTurnsRightAndBrakesStop) {
    sc::test::PhysicsContext ctx;
    ctx.floor(0, {400, 1, 400});
    Car car = makeCar(ctx);
    ctx.step(kSecond / 2);
    car.wheels->setControls(kMass * 5, 0, 0);  // 5 m/s² worth of pull
    ctx.step(2 * kSecond);
    EXPECT_NEAR(car.wheels->forwardSpeed(), 10.0f, 1.5f);
    EXPECT_NEAR(car.object->transform().position().x, 0.0f, 0.05f) << "straight ahead";
    EXPECT_GT(car.object->transform().position().z, 8.0f);

    // + steering is to the right: towards +X.
    car.wheels->setControls(kMass * 1, 0, 15);
    ctx.step(kSecond);
    const Vec3 heading = car.object->transform().forward();
    EXPECT_GT(car.object->transform().position().x, 1.0f);
    EXPECT_GT(heading.x, 0.3f);

    car.wheels->setControls(0, kMass * 9, 0);  // 9 m/s² of brakes
    ctx.step(2 * kSecond);
    EXPECT_LT(glm::length(car.body->velocity()), 0.1f);
    EXPECT_EQ(car.wheels->wheelsOnGround(), 4) << "still on its wheels";
}

TEST(WheelVehicle, ActsOnlyOnADynamicBodyAndFollowsItsBodyThroughChanges) {
    sc::test::PhysicsContext ctx;
    ctx.floor();
    Car car = makeCar(ctx);
    car.body->setKinematic(true);
    car.object->transform().setPosition({0, 0.5f, 0});
    car.wheels->setControls(kMass * 5, 0, 0);
    ctx.step(kSecond);
    EXPECT_FALSE(car.wheels->simulated());
    EXPECT_NEAR(car.object->transform().position().z, 0.0f, 1e-4f) << "a kinematic body stays where it is put";

    // Let go, then its body leaves the simulation and comes back: the wheels take it up again.
    car.body->setKinematic(false);
    car.wheels->setControls(0, 0, 0);
    ctx.step(kSecond);
    EXPECT_TRUE(car.wheels->simulated());
    car.body->setEnabled(false);
    EXPECT_FALSE(car.wheels->simulated());
    EXPECT_EQ(car.wheels->forwardSpeed(), 0.0f);
    ctx.step(5);
    car.body->setEnabled(true);
    car.wheels->setControls(kMass * 5, 0, 0);
    ctx.step(kSecond);
    EXPECT_TRUE(car.wheels->simulated());
    EXPECT_GT(car.wheels->forwardSpeed(), 3.0f);
}

}  // namespace
