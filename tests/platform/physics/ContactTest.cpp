/*
 * Checks the contact callbacks of the physics world: who hears Enter, Stay and Exit, in what order
 * and with what data, and what becomes of a pair when a collider is moved, switched off, destroyed
 * or given a body. Listeners write lines into a shared log, the receiver's object name first and
 * the other side's tag last. stepsOf() folds many steps into their distinct phases, while other
 * tests clear the log and step by hand. Setup order matters, since pairs and their two sides
 * report in the order their colliders were registered. The last test drives whole game frames to
 * see how Start and FixedUpdate fall in with the callbacks.
 */
#include "platform/physics/PhysicsTestContext.h"

namespace {

using sc::GameObject;
using sc::Vec3;
using sc::test::listen;
using sc::test::PhysicsContext;
namespace C = sc::physics;
using Lines = std::vector<std::string>;

// Steps `steps` times and returns the callbacks of each step, runs of equal steps folded into one.
std::vector<Lines> stepsOf(PhysicsContext& ctx, Lines& log, int steps) {
    std::vector<Lines> out;
    for (int i = 0; i < steps; ++i) {
        // Clearing first leaves only this step's lines in the log; whatever the caller had in it
        // is lost.
        log.clear();
        ctx.step();
        // A silent step is dropped and does not end a run: Stay, nothing, Stay gives one entry.
        // Only the last entry is compared, so a phase that returns after a different one is listed
        // again.
        if (!log.empty() && (out.empty() || out.back() != log)) out.push_back(log);
    }
    return out;
}

// The tag repeats the name because the other side's listener prints the tag. With no Rigidbody
// this is a static trigger, and the default size reaches 1 m each way from its position.
GameObject& trigger(PhysicsContext& ctx, const std::string& name, const Vec3& position, const Vec3& size = {2, 2, 2}) {
    GameObject& o = ctx.object(name, position);
    o.setTag(name);
    auto& box = o.addComponent<C::BoxCollider>();
    box.setSize(size);
    box.setTrigger(true);
    return o;
}

// ---- Enter, stay, exit ------------------------------------------------------------------------

TEST(PhysicsContacts, TriggerEnterStayExitOnBothSides) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    Lines log;
    GameObject& zone = trigger(ctx, "Zone", {0, 0, 0});
    listen(zone, log);
    GameObject& ball = ctx.sphere("Ball", {-3, 0, 0}, 0.25f);
    ball.setTag("Player");
    listen(ball, log);
    PhysicsContext::body(ball).setVelocity({10, 0, 0});  // 0.2 m a step, through the 2-m zone
    // The ball touches the zone from x = -1.25 to 1.25, about 12 steps. Forty steps carry it 8 m,
    // to x = 5, so it is well clear at the end.
    EXPECT_EQ(stepsOf(ctx, log, 40), (std::vector<Lines>{
                                         {"Zone TriggerEnter Player", "Ball TriggerEnter Zone"},
                                         {"Zone TriggerStay Player", "Ball TriggerStay Zone"},
                                         {"Zone TriggerExit Player", "Ball TriggerExit Zone"},
                                     }));
    EXPECT_NEAR(PhysicsContext::body(ball).velocity().x, 10, 1e-5) << "a trigger pushes nothing";
}

TEST(PhysicsContacts, CollisionReportsTheOtherSideWithContacts) {
    PhysicsContext ctx;
    Lines log;
    GameObject& floor = ctx.floor(0);
    auto& floorLog = listen(floor, log);
    GameObject& crate = ctx.box("Crate", {0, 1.5f, 0});
    crate.setTag("Crate");
    auto& crateLog = listen(crate, log);
    const std::vector<Lines> steps = stepsOf(ctx, log, 60);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], (Lines{"Floor CollisionEnter Crate", "Crate CollisionEnter Ground"}));
    EXPECT_EQ(steps[1], (Lines{"Floor CollisionStay Crate", "Crate CollisionStay Ground"}));

    // The recorder keeps the Collision of its callbacks in order, so front() is the Enter and, at
    // the end of the test, back() is the Exit.
    const C::Collision& onCrate = crateLog.collisions.front();
    EXPECT_EQ(onCrate.gameObject, &floor);
    EXPECT_EQ(onCrate.collider, floor.getComponent<C::BoxCollider>());
    EXPECT_EQ(onCrate.rigidbody, nullptr);
    EXPECT_EQ(onCrate.transform, &floor.transform());
    // relativeVelocity is the other side's velocity less the receiver's. A floor at 0 less a crate
    // falling at -v gives +v here, and the floor's own record has the opposite sign.
    EXPECT_GT(onCrate.relativeVelocity.y, 1.0f) << "the floor comes up at the falling crate";
    ASSERT_FALSE(onCrate.contacts.empty());
    for (const C::ContactPoint& p : onCrate.contacts) {
        EXPECT_NEAR(p.normal.y, 1, 1e-3) << "normals point towards the receiver";
        EXPECT_NEAR(p.point.y, 0, 0.05);
    }
    const C::Collision& onFloor = floorLog.collisions.front();
    EXPECT_EQ(onFloor.gameObject, &crate);
    EXPECT_EQ(onFloor.rigidbody, &PhysicsContext::body(crate));
    EXPECT_LT(onFloor.relativeVelocity.y, -1.0f);
    ASSERT_FALSE(onFloor.contacts.empty());
    EXPECT_NEAR(onFloor.contacts.front().normal.y, -1, 1e-3);

    // With gravity off the moved crate hangs at y = 5, so three steps give one Exit and then
    // silence.
    PhysicsContext::body(crate).setUseGravity(false);
    PhysicsContext::body(crate).setPosition({0, 5, 0});
    EXPECT_EQ(stepsOf(ctx, log, 3), (std::vector<Lines>{{"Floor CollisionExit Crate", "Crate CollisionExit Ground"}}));
    // An Exit carries no contact points, so a handler must not read the first one without
    // checking.
    EXPECT_TRUE(crateLog.collisions.back().contacts.empty());
}

TEST(PhysicsContacts, PairsInRegistrationOrderExitsLast) {
    PhysicsContext ctx;
    Lines log;
    listen(ctx.floor(0), log);
    GameObject& a = ctx.box("A", {-2, 0.51f, 0});
    a.setTag("A");
    GameObject& b = ctx.box("B", {2, 0.51f, 0});
    b.setTag("B");
    listen(b, log);  // B listens first but registered its collider after A
    listen(a, log);
    // Takes both boxes past their Enter, so that the next step logs Stay alone.
    ctx.step(5);
    log.clear();
    ctx.step();
    EXPECT_EQ(log, (Lines{"Floor CollisionStay A", "A CollisionStay Ground", "Floor CollisionStay B", "B CollisionStay Ground"}));
    // A is registered before B, so by that order alone its Exit would come first. Exits wait until
    // the pairs still touching have reported.
    PhysicsContext::body(a).setUseGravity(false);
    PhysicsContext::body(a).setPosition({-2, 5, 0});
    log.clear();
    ctx.step();
    EXPECT_EQ(log, (Lines{"Floor CollisionStay B", "B CollisionStay Ground", "Floor CollisionExit A", "A CollisionExit Ground"}));
}

// ---- Leaving the world ------------------------------------------------------------------------

TEST(PhysicsContacts, DeactivatedOrDestroyedColliderLeavesWithoutExit) {
    PhysicsContext ctx;
    Lines log;
    listen(ctx.floor(0), log);
    GameObject& crate = ctx.box("Crate", {0, 0.5f, 0});
    crate.setTag("Crate");
    ctx.step(3);
    // Deactivation takes the collider out of the world and drops its pair silently, so code that
    // counts Enter against Exit cannot rely on an Exit here.
    crate.setActive(false);
    log.clear();
    ctx.step(3);
    // The streamed log.front() is evaluated only when the check fails, that is, when the log has a
    // line to show.
    EXPECT_TRUE(log.empty()) << log.front();
    crate.setActive(true);  // joins again, at its pose, as a new pair
    ctx.step();
    EXPECT_EQ(log, (Lines{"Floor CollisionEnter Crate"}));

    ctx.world().destroy(crate);  // at the end of this frame
    log.clear();
    // Three steps give a single line: the first still reports the pair, then the crate is gone
    // and, as with deactivation, no Exit follows.
    ctx.step(3);
    EXPECT_EQ(log, (Lines{"Floor CollisionStay Crate"})) << "the frame of the destroy still steps it";
    EXPECT_EQ(ctx.physics().bodyCount(), 0);
    EXPECT_EQ(ctx.physics().colliderCount(), 1);
}

// Destroys the other side at once when it touches.
struct DestroyOther : sc::Component {
    // The true destroys at once instead of at the end of the frame, so the other collider vanishes
    // while its pair is still being reported.
    void OnTriggerEnter(C::Collider& other) override { world().destroy(other.gameObject(), true); }
};
// Destroys its own object at once when it lands.
struct DestroySelf : sc::Component {
    void OnCollisionEnter(const C::Collision&) override { world().destroy(gameObject(), true); }
};

TEST(PhysicsContacts, DestroyInsideACallbackStopsThatPair) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    Lines log;
    GameObject& zone = trigger(ctx, "Zone", {0, 0, 0});
    zone.addComponent<DestroyOther>();
    listen(zone, log);  // after the destroyer on the same object: the pair is gone by then
    GameObject& ball = ctx.sphere("Ball", {0, 0, 0}, 0.25f);
    listen(ball, log);
    GameObject& other = ctx.sphere("Other", {0.5f, 0, 0}, 0.25f);
    listen(other, log);
    ctx.step(3);
    EXPECT_TRUE(log.empty()) << log.front();
    // Each ball was destroyed by its own Enter, and the zone has no body, so none is left.
    EXPECT_EQ(ctx.physics().bodyCount(), 0);

    ctx.physics().setGravity({0, -9.81f, 0});
    GameObject& bomb = ctx.box("Bomb", {0, 3, 0});  // registered before the floor: hears first
    bomb.addComponent<DestroySelf>();
    listen(bomb, log);
    listen(ctx.floor(-2), log);
    ctx.step(60);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(ctx.world().findPath("Bomb"), nullptr);
}

TEST(PhysicsContacts, DisabledComponentsHearNothing) {
    PhysicsContext ctx;
    Lines heard, unheard;
    ctx.floor(0);
    GameObject& crate = ctx.box("Crate", {0, 0.5f, 0});
    listen(crate, heard);
    // listen() returns the recorder it adds, so only this one is disabled. The enabled one beside
    // it proves that callbacks did go out.
    listen(crate, unheard).setEnabled(false);
    ctx.step(2);
    EXPECT_FALSE(heard.empty());
    EXPECT_TRUE(unheard.empty());
}

// ---- Who reports ----------------------------------------------------------------------------------

TEST(PhysicsContacts, IgnoredLayersNeitherTouchNorReport) {
    PhysicsContext ctx;
    Lines log;
    ctx.physics().ignoreLayerCollision(8, 9);
    // Set as 8, 9 and asked as 9, 8: the order of the two layers does not matter.
    EXPECT_TRUE(ctx.physics().getIgnoreLayerCollision(9, 8));
    GameObject& floor = ctx.floor(0);
    floor.setLayer(9);
    listen(floor, log);
    GameObject& ghost = ctx.box("Ghost", {0, 1, 0});
    ghost.setLayer(8);
    GameObject& zone = trigger(ctx, "Zone", {0, -5, 0});
    zone.setLayer(9);
    ctx.step(50);
    EXPECT_LT(ghost.transform().position().y, -3) << "it fell through the floor and the zone";
    EXPECT_TRUE(log.empty());
    // Passing false lets the layers collide again. The ghost is then put at rest 2 cm above the
    // floor, so it has to land and be reported.
    ctx.physics().ignoreLayerCollision(8, 9, false);
    PhysicsContext::body(ghost).setPosition({0, 0.52f, 0});
    PhysicsContext::body(ghost).setVelocity({0, 0, 0});
    ctx.step(10);
    EXPECT_NEAR(ghost.transform().position().y, 0.5f, 0.02f);
    EXPECT_FALSE(log.empty());
}

// Static stands for an object without a Rigidbody; the other two have one, kinematic or not.
enum class Kind { Static,
                  Kinematic,
                  Dynamic };

struct RuleCase {
    Kind first;
    bool firstTrigger;
    Kind second;
    const char* expected;  // the first side's callback, or "" for none
};

TEST(PhysicsContacts, AReportNeedsABody) {
    // The table holds two rules: a trigger reports once either side has a Rigidbody, even a
    // kinematic one, while a solid pair needs a dynamic one. That is why two solid kinematic boxes
    // stay silent.
    const RuleCase cases[] = {
        {Kind::Static, true, Kind::Static, ""},
        {Kind::Static, true, Kind::Kinematic, "A TriggerEnter B"},
        {Kind::Kinematic, true, Kind::Static, "A TriggerEnter B"},
        {Kind::Static, false, Kind::Kinematic, ""},
        {Kind::Kinematic, false, Kind::Kinematic, ""},
        {Kind::Kinematic, false, Kind::Dynamic, "A CollisionEnter B"},
        {Kind::Static, false, Kind::Dynamic, "A CollisionEnter B"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " / " + std::to_string(int(c.first)) + std::to_string(int(c.second)));
        PhysicsContext ctx;
        ctx.physics().setGravity({0, 0, 0});
        Lines log;
        auto make = [&](const char* name, Kind kind, bool isTrigger, float x) -> GameObject& {
            GameObject& o = ctx.object(name, {x, 0, 0});
            o.setTag(name);
            if (kind != Kind::Static) o.addComponent<C::Rigidbody>().setKinematic(kind == Kind::Kinematic);
            o.addComponent<C::BoxCollider>().setTrigger(isTrigger);
            listen(o, log);
            return o;
        };
        // A is made first, so its line is log.front(). Boxes 1 m wide at 0 and 0.9 overlap by 0.1,
        // so a single step is enough for a report.
        make("A", c.first, c.firstTrigger, 0);
        make("B", c.second, false, 0.9f);
        ctx.step();
        if (*c.expected) {
            EXPECT_EQ(log.size(), 2u) << "both sides hear of it";
        }
        // log.front() makes the conditional a std::string, so the comparison with the const char*
        // is by text, not by pointer.
        EXPECT_EQ(log.empty() ? "" : log.front(), c.expected);
    }
}

// Name and tag differ, so a log line reads Car where the car hears and IaCar where it is heard of.
GameObject& staticCar(PhysicsContext& ctx, const Vec3& position) {
    GameObject& car = ctx.object("Car", position);
    car.setTag("IaCar");
    car.addComponent<C::BoxCollider>();
    return car;
}

// ---- Compound bodies --------------------------------------------------------------------------------

TEST(PhysicsContacts, ChildCollidersOfABodyReportTheirOwnObject) {
    PhysicsContext ctx;
    Lines log;
    listen(ctx.floor(0), log);
    GameObject& hero = ctx.object("Hero", {0, 3, 0});
    hero.setTag("Player");
    // Frozen rotation keeps the hero upright while it stands on the foot alone, 1 m to the side.
    // Otherwise it would tip over and the heights below would not hold.
    hero.addComponent<C::Rigidbody>().setConstraints(C::FreezeRotation);
    auto& capsule = hero.addComponent<C::CapsuleCollider>();
    capsule.setCenter({0, 1, 0});
    listen(hero, log);
    GameObject& foot = ctx.object("Foot", {1, 2.8f, 0}, &hero.transform());  // 0.3 m below the capsule, beside it
    foot.setTag("Foot");
    foot.addComponent<C::BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
    listen(foot, log);
    EXPECT_EQ(foot.getComponent<C::BoxCollider>()->attachedRigidbody(), &PhysicsContext::body(hero));

    log.clear();
    // The limit of 100 steps makes a body that never lands fail the comparison below instead of
    // looping forever.
    int steps = 0;
    while (log.empty() && steps++ < 100) ctx.step();
    EXPECT_EQ(log, (Lines{"Floor CollisionEnter Foot", "Foot CollisionEnter Ground"})) << "the foot lands first";
    ctx.step(50);
    EXPECT_NEAR(foot.transform().position().y, 0.2f, 0.02f) << "the child rides on the body";
    // The foot rests with its centre at half its 0.4 m size, and the hero's origin is 0.2 m above
    // that centre, which gives 0.4.
    EXPECT_NEAR(hero.transform().position().y, 0.4f, 0.02f);

    C::RaycastHit hit;
    ASSERT_TRUE(ctx.physics().raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, foot.getComponent<C::BoxCollider>());
    // The collider is the child's but the body is the parent's: the object that was hit need not
    // be the one that holds the Rigidbody.
    EXPECT_EQ(hit.rigidbody(), &PhysicsContext::body(hero));
    ASSERT_TRUE(ctx.physics().raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &capsule);

    // Moves the foot to the other side at the same height. The two rays after the step check that
    // the shape arrived there and that nothing stayed behind at x = 1.
    foot.transform().setLocalPosition({-1, -0.2f, 0});  // moved on its body, as an animation would
    ctx.step();
    ASSERT_TRUE(ctx.physics().raycast({-1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, foot.getComponent<C::BoxCollider>());
    ASSERT_TRUE(ctx.physics().raycast({1, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Floor");
}

TEST(PhysicsContacts, TriggerChildFollowsItsBody) {
    PhysicsContext ctx;
    ctx.physics().setGravity({0, 0, 0});
    Lines log;
    GameObject& hero = ctx.sphere("Hero", {0, 0, 0}, 0.5f);
    hero.setTag("Player");
    listen(hero, log);
    // The leg hangs at the car's height. The hero's own sphere ends at y = -0.5, above the car's
    // top at -1.5, so it cannot touch the car.
    GameObject& leg = ctx.object("Leg", {0, -2, 0}, &hero.transform());
    leg.setTag("Leg");
    auto& kick = leg.addComponent<C::SphereCollider>();
    kick.setRadius(0.3f);
    kick.setTrigger(true);
    listen(leg, log);
    GameObject& aura = ctx.object("Aura", {0, 0, 0}, &hero.transform());  // holds its own body: never heard of
    auto& glow = aura.addComponent<C::SphereCollider>();
    glow.setTrigger(true);
    listen(aura, log);
    GameObject& car = staticCar(ctx, {3, -2, 0});  // in the leg's way only
    listen(car, log);
    // At 0.1 m a step the leg meets the car once x passes 2.2 and leaves it past 3.8; 40 steps
    // reach 4.0, just enough for the Exit.
    PhysicsContext::body(hero).setVelocity({5, 0, 0});
    const std::vector<Lines> steps = stepsOf(ctx, log, 40);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], (Lines{"Leg TriggerEnter IaCar", "Car TriggerEnter Leg"}));
    EXPECT_EQ(steps[2], (Lines{"Leg TriggerExit IaCar", "Car TriggerExit Leg"}));
    EXPECT_NEAR(leg.transform().position().x, hero.transform().position().x, 1e-5);
}

TEST(PhysicsContacts, ARigidbodyAddedLaterTakesTheCollidersAlong) {
    PhysicsContext ctx;
    ctx.floor(0);
    GameObject& crate = ctx.object("Crate", {0, 3, 0});
    crate.addComponent<C::BoxCollider>();
    GameObject& lid = ctx.object("Lid", {0, 3.75f, 0}, &crate.transform());
    lid.addComponent<C::BoxCollider>().setSize({1, 0.5f, 1});
    ctx.step(10);
    EXPECT_EQ(crate.transform().position().y, 3) << "static colliders stay";
    // The new body takes over the child's collider too, so crate and lid fall as one, the lid 0.75
    // m above the crate, and bodyCount is 1.
    crate.addComponent<C::Rigidbody>();
    EXPECT_EQ(ctx.physics().bodyCount(), 1);
    ctx.step(100);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(lid.transform().position().y, 1.25f, 0.02f);
    C::RaycastHit hit;
    ASSERT_TRUE(ctx.physics().raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, lid.getComponent<C::BoxCollider>());
    // The lid's top is at 1.25 + 0.25 = 1.5.
    EXPECT_NEAR(hit.distance, 5 - 1.5f, 0.03f);

    // Without its body the colliders stay where they are, static; moved under a body, a collider rides along.
    ctx.world().destroy(*crate.getComponent<C::Rigidbody>(), true);
    EXPECT_EQ(lid.getComponent<C::BoxCollider>()->attachedRigidbody(), nullptr);
    GameObject& plank = ctx.object("Plank", {5, 3, 0});
    plank.addComponent<C::BoxCollider>().setSize({1, 0.5f, 1});
    GameObject& ball = ctx.sphere("Ball", {5, 5, 0});
    // The plank will hold the ball up from 2 m below, and without frozen rotation the pair could
    // topple.
    PhysicsContext::body(ball).setConstraints(C::FreezeRotation);
    // setParent() keeps the plank's world position, so it stays 2 m under the ball: 0.25 on the
    // floor puts the ball at 2.25.
    plank.transform().setParent(&ball.transform());
    ctx.step(100);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(plank.getComponent<C::BoxCollider>()->attachedRigidbody(), &PhysicsContext::body(ball));
    EXPECT_NEAR(plank.transform().position().y, 0.25f, 0.02f) << "on the floor, under the ball it holds up";
    EXPECT_NEAR(ball.transform().position().y, 2.25f, 0.02f);
}

}  // namespace

// ---- Callbacks and Start, at any frame step ---------------------------------------------------

// Switches `sleeper` on when the player enters its trigger, as a mission wakes its enemies.
struct Waker : sc::Component {
    // Must be set before the player reaches the trigger, since the callback uses it without a
    // check.
    GameObject* sleeper = nullptr;
    void OnTriggerEnter(C::Collider& o) override {
        if (o.gameObject().compareTag("Player")) sleeper->setActive(true);
    }
};

// Writes its Start, first FixedUpdate and trigger callbacks.
struct Lookout : sc::Component {
    // Must be set before Start runs; the test does so while the object is still inactive.
    Lines* out = nullptr;
    // Limits FixedUpdate to one line, so the expected log is the same however many physics steps
    // run.
    bool fixed = false;
    void Start() override { out->push_back("Start"); }
    void FixedUpdate() override {
        if (!fixed) out->push_back("FixedUpdate");
        fixed = true;
    }
    void OnTriggerEnter(C::Collider& o) override { out->push_back("TriggerEnter " + o.gameObject().tag()); }
};

TEST(PhysicsContacts, AColliderWokenInACallbackStartsBeforeItHearsAnythingAtAnyFrameStep) {
    // 0.02: one physics step a frame; 1/60: none in some frames; 0.05 and 0.1: several in one.
    for (const double dt : {0.02, 1.0 / 60, 0.05, 0.1}) {
        PhysicsContext ctx;
        ctx.physics().setGravity({0, 0, 0});
        Lines log;
        GameObject& eyes = ctx.object("Eyes", {0, 0, 0});
        eyes.setActive(false);
        auto& sight = eyes.addComponent<C::BoxCollider>();
        // This box already holds the hero when Gate wakes Eyes, so the Enter is due straight away,
        // which is when it could get ahead of Start.
        sight.setSize({8, 8, 8});
        sight.setTrigger(true);
        eyes.addComponent<Lookout>().out = &log;
        GameObject& gate = trigger(ctx, "Gate", {0, 0, 0});
        gate.addComponent<Waker>().sleeper = &eyes;
        GameObject& hero = ctx.sphere("Hero", {-3, 0, 0}, 0.25f);
        hero.setTag("Player");
        // The hero touches Gate at x = -1.25, after 0.35 s. In one second it gets to about x = 2,
        // still inside the Eyes box, which ends at 4.
        PhysicsContext::body(hero).setVelocity({5, 0, 0});
        // About one second whatever dt is, such as 50 frames at 0.02 or 10 at 0.1. Whole frames
        // are run, not ctx.step(), so that the number of physics steps in a frame varies with dt.
        for (int frame = 0; frame < int(1.0 / dt); ++frame) ctx.game().frame(dt);
        EXPECT_EQ(log, (Lines{"Start", "FixedUpdate", "TriggerEnter Player"})) << "frame step " << dt;
    }
}
