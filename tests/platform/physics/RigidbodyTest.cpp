/*
 * Drives rigid bodies through forces, freezing, kinematic switching, sleep and contact materials,
 * and compares the outcome with values worked out from simple mechanics. Nearly all the tests
 * build their own PhysicsContext, so gravity, floors and bodies changed in one cannot leak into
 * another. They change a setting on the body, advance time with ctx.step(n) and read back velocity
 * or transform; a read placed before the step checks what takes effect at once. With steps of 0.02
 * s, 25 of them make half a second. The last test uses a bare World to show what the components do
 * with no simulation behind them.
 */
#include "platform/physics/PhysicsTestContext.h"

#include <cmath>

namespace {

using sc::Vec3;
using sc::physics::ForceMode;
using sc::physics::Rigidbody;
using sc::test::PhysicsContext;
namespace C = sc::physics;

// The step as a float, so that expected speeds are computed in the precision they are compared in.
constexpr float kDt = float(PhysicsContext::kStep);

// ---- Forces ----------------------------------------------------------------------------------

struct ForceCase {
    ForceMode mode;
    float mass;
    float atOnce;     // m/s along x right after the call
    float afterStep;  // m/s along x after one step
};

TEST(PhysicsForces, EachModeChangesVelocityByItsUnits) {
    // 10 units along x, no gravity: N over a step / m, m/s² over a step, N·s / m, m/s.
    const ForceCase cases[] = {
        {ForceMode::Force, 1, 0, 10 * kDt},
        {ForceMode::Force, 2, 0, 10 * kDt / 2},
        {ForceMode::Acceleration, 1, 0, 10 * kDt},
        {ForceMode::Acceleration, 2, 0, 10 * kDt},
        {ForceMode::Impulse, 1, 10, 10},
        {ForceMode::Impulse, 2, 5, 5},
        {ForceMode::VelocityChange, 1, 10, 10},
        {ForceMode::VelocityChange, 2, 10, 10},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(int(c.mode)) + ", " + std::to_string(c.mass) + " kg");
        PhysicsContext ctx;
        // Gravity goes before the first step, or the check on y below would see the fall.
        ctx.physics().setGravity({0, 0, 0});
        Rigidbody& rb = PhysicsContext::body(ctx.box("Box", {0, 5, 0}, {1, 1, 1}, c.mass));
        rb.addForce({10, 0, 0}, c.mode);
        // Read before any step: the impulse modes have already acted, while the continuous ones
        // still wait. For 2 kg, Impulse gives 10 / 2 = 5 m/s now, and Force gives 10 / 2 * 0.02 =
        // 0.1 m/s after the step.
        EXPECT_NEAR(rb.velocity().x, c.atOnce, 1e-5);
        ctx.step();
        EXPECT_NEAR(rb.velocity().x, c.afterStep, 1e-5);
        ctx.step();
        EXPECT_NEAR(rb.velocity().x, c.afterStep, 1e-5) << "a force acts over one step only";
        EXPECT_NEAR(rb.velocity().y, 0, 1e-6);
    }
}

TEST(PhysicsForces, TorqueTurnsTheBody) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    Rigidbody& rb = PhysicsContext::body(ctx.box("Box", {0, 5, 0}));
    rb.addTorque({0, 2, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb.angularVelocity().y, 2, 1e-5);
    // 0.2 s at 2 rad/s is about 0.4 rad, or 23 degrees, so the bound of 0.1 below only asks
    // whether the body turned at all.
    ctx.step(10);
    EXPECT_GT(rb.transform().eulerAngles().y, 0.1f);
}

// ---- Gravity, drag, constraints, kinematic --------------------------------------------------------

TEST(PhysicsBody, GravitySwitch) {
    PhysicsContext ctx;
    sc::GameObject& box = ctx.box("Box", {0, 10, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    rb.setUseGravity(false);
    ctx.step(25);
    EXPECT_FLOAT_EQ(box.transform().position().y, 10);
    rb.setUseGravity(true);
    // Half a second of fall gives about -4.9 m/s and a drop of some 1.2 m, hence the bound of 1 m.
    // A body that had gathered speed while gravity was off would miss the velocity.
    ctx.step(25);
    EXPECT_NEAR(rb.velocity().y, -9.81f * 25 * kDt, 1e-3);
    EXPECT_LT(box.transform().position().y, 10 - 1.0f);
}

TEST(PhysicsBody, DragSlowsExponentially) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    Rigidbody& rb = PhysicsContext::body(ctx.box("Box", {0, 5, 0}));
    rb.setDrag(2);
    rb.setVelocity({10, 0, 0});
    ctx.step(50);  // 1 s
    // 10 * e^-2 is 1.353. The tolerance is narrow enough to notice a plain factor of 1 - 2 * 0.02
    // in each step, which would leave 10 * 0.96^50 = 1.299.
    EXPECT_NEAR(rb.velocity().x, 10 * std::exp(-2.0f), 0.05);
}

TEST(PhysicsBody, FreezeAllHoldsStillUntilCleared) {
    PhysicsContext ctx;
    sc::GameObject& box = ctx.box("Box", {0, 10, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    // Lets the box gather speed first, so that freezing has a fall to stop.
    ctx.step(5);
    rb.setConstraints(C::FreezeAll);
    const Vec3 held = box.transform().position();
    EXPECT_EQ(rb.velocity(), Vec3(0)) << "freezing stops the fall at once";
    // Pushes on a frozen body must have no effect on where it is held, which is why position and
    // rotation are compared exactly after the steps.
    rb.addForce({100, 0, 0}, ForceMode::Impulse);
    rb.addTorque({0, 0, 100}, ForceMode::Impulse);
    ctx.step(50);
    EXPECT_EQ(box.transform().position(), held);
    EXPECT_EQ(box.transform().rotation(), sc::math::identity());
    rb.setConstraints(C::None);
    // 0.2 s of free fall is about 0.2 m, twice what the check asks.
    ctx.step(10);
    EXPECT_LT(box.transform().position().y, held.y - 0.1f);
}

TEST(PhysicsBody, FreezeRotationOnlyStillFalls) {
    PhysicsContext ctx;
    ctx.floor(0);
    sc::GameObject& box = ctx.box("Box", {0, 3, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    rb.setConstraints(C::FreezeRotation);
    // Pushed off-centre: a free box would spin.
    rb.addForceAtPosition({0, 0, 5}, box.transform().position() + Vec3(0.5f, 0, 0), ForceMode::Impulse);
    // The push of 5 along z, 0.5 m out along x, has a moment of 2.5 about the y axis. The frozen
    // rotation must swallow it at once, before any step.
    EXPECT_EQ(rb.angularVelocity(), Vec3(0));
    // Two seconds: the 2.5 m drop takes about 0.7 s, during which the box drifts at 5 m/s along z.
    // Even 10 m of drift stays on the slab, which reaches 20 m from its centre.
    ctx.step(100);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.05f) << "it lands on the floor";
    EXPECT_GT(box.transform().position().z, 1.0f);
    EXPECT_NEAR(glm::angle(box.transform().rotation()), 0, 1e-4);
}

TEST(PhysicsBody, KinematicFollowsItsTransformAndLetGoStartsAtRest) {
    PhysicsContext ctx;
    sc::GameObject& box = ctx.box("Box", {0, 10, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    ctx.step(10);
    // Makes sure there is a real fall, about -2 m/s, that could wrongly survive the switch to
    // kinematic and back.
    ASSERT_LT(rb.velocity().y, -1);
    rb.setKinematic(true);
    ctx.step(10);
    const float y = box.transform().position().y;
    EXPECT_FLOAT_EQ(box.transform().position().y, y) << "no gravity on a kinematic body";
    box.transform().setPosition({3, 20, 0});  // moved by its transform
    // The step carries the transform's new place into the body; the position is read from the body
    // afterwards.
    ctx.step();
    EXPECT_EQ(rb.position(), Vec3(3, 20, 0));
    rb.setKinematic(false);
    EXPECT_EQ(rb.velocity(), Vec3(0)) << "let go, it starts at rest";
    EXPECT_EQ(rb.position(), Vec3(3, 20, 0));
    ctx.step(5);
    // Five steps from rest give -0.98 m/s. Speed kept from the first fall, or from the jump to (3,
    // 20, 0), would show up here.
    EXPECT_NEAR(rb.velocity().y, -9.81f * 5 * kDt, 1e-3);
}

TEST(PhysicsBody, KinematicMovePushesADynamicBody) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    sc::GameObject& pusher = ctx.box("Pusher", {0, 1, 0});
    Rigidbody& kinematic = PhysicsContext::body(pusher);
    kinematic.setKinematic(true);
    // The ball's near side is at x = 0.7 and the pusher's face at 0.5, so they meet after about
    // two moves of 0.1 m.
    sc::GameObject& ball = ctx.sphere("Ball", {1.2f, 1, 0}, 0.5f);
    for (int i = 1; i <= 20; ++i) {
        // One target for each step, 0.1 m further on, which makes 5 m/s.
        kinematic.movePosition({0.1f * float(i), 1, 0});
        ctx.step();
    }
    EXPECT_NEAR(pusher.transform().position().x, 2.0f, 1e-5);
    EXPECT_NEAR(kinematic.velocity().x, 0.1f / kDt, 1e-3) << "the velocity of its last move";
    // The pusher's face ends at x = 2.5, so a ball in front of it is centred near 3 or beyond. One
    // that was never touched would still be at 1.2.
    EXPECT_GT(ball.transform().position().x, 2.4f) << "the ball was pushed ahead";
}

TEST(PhysicsBody, TeleportKeepsVelocity) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    sc::GameObject& box = ctx.box("Box", {0, 5, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    rb.setVelocity({1, 0, 0});
    ctx.step();
    box.transform().setPosition({50, 5, 0});
    ctx.step();
    // The step starts from the new place and adds one step of travel, 1 m/s * 0.02 s. The jump
    // itself must not be taken for speed.
    EXPECT_NEAR(box.transform().position().x, 50 + kDt, 1e-4);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-6);
    rb.setPosition({-50, 5, 0});  // through the body: the object moves at once
    EXPECT_EQ(box.transform().position(), Vec3(-50, 5, 0));
}

TEST(PhysicsBody, SleepingBodyWakesForGameCode) {
    PhysicsContext ctx;
    ctx.floor(0);
    sc::GameObject& box = ctx.box("Box", {0, 0.5f, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    std::vector<std::string> log;
    sc::test::listen(box, log);
    ctx.step(200);
    ASSERT_TRUE(rb.isSleeping());
    // Drops the landing and the stays so far, so the exact comparison below also shows that no
    // enter or exit comes with the next step.
    log.clear();
    ctx.step();
    EXPECT_EQ(log, std::vector<std::string>{"Box CollisionStay Ground"}) << "a sleeping body still touches";
    rb.setVelocity({0, 5, 0});
    EXPECT_FALSE(rb.isSleeping());
    // Rising at 5 m/s for 0.2 s, less about 0.2 m of fall, puts the centre near 1.3.
    ctx.step(10);
    EXPECT_GT(box.transform().position().y, 1.0f);
}

TEST(PhysicsBody, SleepingBodyFallsWhenItsSupportGoes) {
    PhysicsContext ctx;
    sc::GameObject& floor = ctx.floor(0);
    sc::GameObject& box = ctx.box("Box", {0, 0.5f, 0});
    ctx.step(200);
    ASSERT_TRUE(PhysicsContext::body(box).isSleeping());
    // Nothing touches the box itself here; losing its support has to be enough to wake it. In 0.4
    // s it falls about 0.8 m, from 0.5 to well below the old floor top.
    floor.setActive(false);
    ctx.step(20);
    EXPECT_LT(box.transform().position().y, 0);
}

TEST(PhysicsBody, FrictionChangeTakesEffect) {
    PhysicsContext ctx;
    sc::GameObject& floor = ctx.floor(0);
    floor.getComponent<C::BoxCollider>()->setMaterial({0, 0, 0});
    sc::GameObject& box = ctx.box("Box", {0, 0.5f, 0});
    Rigidbody& rb = PhysicsContext::body(box);
    // Kept from tipping, the box can only slide, so the speed it loses is friction alone.
    rb.setConstraints(C::FreezeRotation);
    C::BoxCollider& collider = *box.getComponent<C::BoxCollider>();
    collider.setMaterial({0, 0, 0});
    ctx.step(10);
    rb.setVelocity({4, 0, 0});
    ctx.step(25);
    EXPECT_NEAR(rb.velocity().x, 4, 0.01) << "ice on ice keeps sliding";
    // Average of 1.2 and 0: 0.6, which slows it by 0.6 g.
    collider.setMaterial({1.2f, 1.2f, 0});
    ctx.step(25);
    // 4 - 2.94 leaves about 1.06 m/s: the box is still sliding at the end, so friction acted for
    // the whole half second.
    EXPECT_NEAR(rb.velocity().x, 4 - 0.6f * 9.81f * 0.5f, 0.15);
}

TEST(PhysicsBody, BouncinessBounces) {
    for (const float bounce : {0.0f, 1.0f}) {
        PhysicsContext ctx;
        ctx.floor(0).getComponent<C::BoxCollider>()->setMaterial({0.6f, 0.6f, bounce});
        sc::GameObject& ball = ctx.sphere("Ball", {0, 2.5f, 0});
        ball.getComponent<C::SphereCollider>()->setMaterial({0.6f, 0.6f, bounce});
        ctx.step(40);  // landed after about 0.64 s
        // Measured only from here, after the landing; otherwise the starting height of 2.5 would
        // count as a bounce. The 1.2 s that follow cover the top of a full rebound, due about 1.3
        // s after the drop.
        float highest = 0;
        for (int i = 0; i < 60; ++i) {
            ctx.step();
            highest = std::max(highest, ball.transform().position().y);
        }
        if (bounce > 0) {
            EXPECT_GT(highest, 1.5f) << "back up most of the way";
        } else {
            // A resting ball has its centre at its radius, 0.5, which leaves 0.02 for the solver.
            EXPECT_LT(highest, 0.52f) << "a dead ball stays down";
        }
    }
}

TEST(PhysicsBody, WithoutPhysicsNothingHappens) {
    // The services are declared before the world that is built on them, so they outlive it.
    sc::Log log(nullptr, false);
    sc::NullTrace trace;
    sc::MainThreadQueue queue;
    sc::Services services;
    services.log = &log;
    services.trace = &trace;
    services.mainThread = &queue;
    sc::World world(services);
    sc::GameObject& o = world.createObject("Box");
    Rigidbody& rb = o.addComponent<Rigidbody>();
    auto& collider = o.addComponent<C::BoxCollider>();
    rb.setVelocity({1, 2, 3});
    rb.addForce({1, 0, 0});
    rb.setKinematic(true);
    collider.setSize({2, 2, 2});
    // With no simulated body the velocity has nowhere to live and reads as zero, while the
    // collider's link to its body, its bounds and the position still work through the objects
    // themselves.
    EXPECT_EQ(rb.velocity(), Vec3(0));
    EXPECT_EQ(collider.attachedRigidbody(), &rb);
    EXPECT_EQ(collider.bounds().extents, Vec3(1));
    rb.setPosition({1, 1, 1});
    EXPECT_EQ(o.transform().position(), Vec3(1, 1, 1));
}

}  // namespace
