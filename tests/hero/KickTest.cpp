// The kick on the real hero template: the trigger on the animated shin swings into a parked car
// the hero stands at, whatever the frame step.

#include "hero/HeroFixture.h"

#include "city/Traffic_Car.h"
#include "hero/AllPowers.h"
#include "hero/SuperKick.h"

#include <cmath>
#include <string>

namespace {

using herotest::HeroTest;
using sc::Vec3;

class StandingKick : public HeroTest {
protected:
    // A parked car across the hero's way (he faces +Z), its near side `gap` m in front of his
    // capsule.
    sc::GameObject& parkCar(float gap) {
        const float halfWidth = 0.95f, capsuleRadius = 0.3f;  // Vehicle_Car's box, the hero's capsule
        const Vec3 at{0, 0, capsuleRadius + gap + halfWidth};
        sc::GameObject* car =
            world().instantiate(*game->assets().prefab(world(), "Vehicle_Car"), at, sc::math::euler({0, 90, 0}));
        if (!car) throw std::runtime_error("could not spawn Vehicle_Car");
        return *car;
    }
    // The kick button's work, `after` s from now, in the input pass of the first frame at or past
    // that time as a scenario's press is: the shared press routine with the kick.
    void kick(double after) {
        AllPowers* powers = hero->getComponent<AllPowers>();
        ASSERT_NE(powers, nullptr);
        const double at = world().clock().time + after;
        world().addHook(sc::FramePhase::Input, [this, powers, at, pressed = false]() mutable {
            if (pressed || world().clock().time + 1e-9 < at) return;
            powers->startRoutine(powers->Power(Powers::Kick));
            pressed = true;
        });
    }
};

TEST_F(StandingKick, KnocksACarWithinReachAwayAndMissesOneOutOfReach) {
    struct Case {
        float gap;     // m between the hero's capsule and the car's side
        double frame;  // s per frame
        bool hits;
    };
    const Case cases[] = {
        {0.05f, 1 / 60.0, true},  // standing against it
        {0.05f, 1 / 20.0, true},
        {0.4f, 1 / 30.0, true},   // a short step away: the leg's reach
        {1.5f, 1 / 60.0, false},  // out of reach
    };
    for (const Case& c : cases) {
        const std::string what = "gap " + std::to_string(c.gap) + " m, frame " + std::to_string(c.frame) + " s";
        frameStep = c.frame;
        boot();
        sc::GameObject& car = parkCar(c.gap);
        auto* body = car.getComponent<sc::physics::Rigidbody>();
        kick(0.5);
        run(0.5);  // standing beside it touches nothing
        ASSERT_TRUE(body->isKinematic) << what;
        const Vec3 parked = car.transform().position();
        run(1.5);
        const float moved = glm::length(car.transform().position() - parked);
        if (c.hits) {
            EXPECT_FALSE(body->isKinematic) << what << ": a free body now";
            EXPECT_GT(moved, 5) << what << ": knocked away";
            EXPECT_GT(car.transform().position().z, parked.z) << what << ": away from the hero";
        } else {
            EXPECT_TRUE(body->isKinematic) << what;
            EXPECT_LT(moved, 1e-4f) << what;
        }
        EXPECT_FALSE(world().findObjectOfType<SuperKick>()->iskicking) << what << ": disarmed after the kick";
        EXPECT_EQ(car.getComponent<Traffic_Car>()->Carhealth, 50) << what << ": the kick does no damage";
        TearDown();
    }
}

// The leg is posed for every physics step, so a kick pressed at the same time lands at the same
// step at any frame step, and the car flies the same way.
TEST_F(StandingKick, TheCarFliesTheSameWayAtAnyFrameStep) {
    std::vector<Vec3> where;
    for (const double step : {1 / 60.0, 1 / 30.0, 1 / 20.0}) {
        frameStep = step;
        boot();
        sc::GameObject& car = parkCar(0.05f);
        kick(0.5);
        run(1.7);
        where.push_back(car.transform().position());
        TearDown();
    }
    // At 11 m/s one physics step of 0.02 s later would put it 0.2 m short.
    for (size_t i = 1; i < where.size(); ++i)
        EXPECT_LT(glm::length(where[i] - where[0]), 0.05f) << "frame step " << i;
}

}  // namespace
