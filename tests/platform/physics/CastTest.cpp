/*
 * Checks what ray and sphere casts report against small scenes of boxes, capsules and meshes:
 * which collider, at what distance, and what the layer mask, the trigger setting or the start
 * point leaves out. Each test builds its own PhysicsContext and places shapes whose faces lie at
 * known coordinates. Successive casts overwrite the same RaycastHit, so checks must follow the
 * cast they belong to. Casts whose hit is read use ASSERT_TRUE, which ends the test before an
 * unfilled hit is used.
 */
#include "platform/physics/PhysicsTestContext.h"

#include "platform/render/Components.h"
#include "platform/render/Mesh.h"

namespace {

using sc::GameObject;
using sc::Vec3;
using sc::test::PhysicsContext;
namespace C = sc::physics;

// No Rigidbody is added, which makes the box static. The collider keeps its default size of 1 m,
// so a box at x = 5 has its near face at 4.5; the distances expected below rest on that.
GameObject& staticBox(PhysicsContext& ctx, const std::string& name, const Vec3& position, int layer = 0,
                      bool isTrigger = false) {
    GameObject& o = ctx.object(name, position);
    o.setLayer(layer);
    auto& box = o.addComponent<C::BoxCollider>();
    box.setTrigger(isTrigger);
    return o;
}

C::Collider* colliderOf(GameObject& o) { return o.getComponent<C::Collider>(); }

// ---- Rays ---------------------------------------------------------------------------------------

TEST(PhysicsCasts, RayReportsTheNearestHit) {
    PhysicsContext ctx;
    // Far is registered before Near, so a cast that took the first collider it found would fail
    // here.
    GameObject& far = staticBox(ctx, "Far", {10, 0, 0});
    GameObject& near = staticBox(ctx, "Near", {5, 0, 0});
    C::RaycastHit hit;
    // The direction has length 2, yet the distance must come out in metres: 4.5, not 2.25
    // multiples of the vector.
    ASSERT_TRUE(ctx.physics().raycast({0, 0, 0}, {2, 0, 0}, hit));
    EXPECT_EQ(hit.collider, colliderOf(near));
    EXPECT_EQ(hit.transform(), &near.transform());
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4);
    EXPECT_NEAR(glm::length(hit.point - Vec3(4.5f, 0, 0)), 0, 1e-4);
    EXPECT_NEAR(glm::length(hit.normal - Vec3(-1, 0, 0)), 0, 1e-4);
    EXPECT_FALSE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, 4.4f)) << "short of the box";
    EXPECT_FALSE(ctx.physics().raycast({0, 0, 0}, {0, 0, 0})) << "no direction, no hit";
    EXPECT_FALSE(ctx.physics().raycast({0, 0, 0}, {-1, 0, 0}));
    ASSERT_TRUE(ctx.physics().raycast({20, 0, 0}, {-1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, colliderOf(far));
}

TEST(PhysicsCasts, LayerMaskSkipsIgnoreRaycastByDefault) {
    PhysicsContext ctx;
    // The boxes stand in one line on different layers, so the one that is hit shows what the mask
    // let the ray pass.
    staticBox(ctx, "Hidden", {3, 0, 0}, C::Layers::IgnoreRaycast);
    GameObject& water = staticBox(ctx, "Water", {6, 0, 0}, C::Layers::Water);
    GameObject& wall = staticBox(ctx, "Wall", {9, 0, 0}, 8);
    C::RaycastHit hit;
    ASSERT_TRUE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, colliderOf(water)) << "every layer but Ignore Raycast";
    ASSERT_TRUE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, hit, C::kInfinity, C::Layers::AllLayers));
    EXPECT_EQ(hit.collider->gameObject().name(), "Hidden");
    // A mask has one bit per layer number: 1u << 8 selects layer 8 alone, and the ray passes both
    // nearer boxes.
    ASSERT_TRUE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, hit, C::kInfinity, 1u << 8));
    EXPECT_EQ(hit.collider, colliderOf(wall));
    EXPECT_FALSE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, C::kInfinity, 1u << 9));
}

TEST(PhysicsCasts, TriggersFollowTheGlobalSettingUnlessTold) {
    PhysicsContext ctx;
    GameObject& zone = staticBox(ctx, "Zone", {3, 0, 0}, 0, true);
    GameObject& wall = staticBox(ctx, "Wall", {6, 0, 0});
    using Q = C::QueryTriggerInteraction;
    // The trigger stands in front of the solid wall, so the collider hit tells whether triggers
    // counted. Ignore and Collide are each paired with the global value that says the opposite,
    // which proves that they override it.
    struct Case {
        bool global;
        Q query;
        GameObject* expected;
    } cases[] = {{true, Q::UseGlobal, &zone}, {true, Q::Ignore, &wall}, {false, Q::UseGlobal, &wall}, {false, Q::Collide, &zone}};
    for (const Case& c : cases) {
        ctx.physics().setQueriesHitTriggers(c.global);
        C::RaycastHit hit;
        ASSERT_TRUE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, hit, C::kInfinity, C::Layers::DefaultRaycastLayers, c.query));
        EXPECT_EQ(hit.collider, colliderOf(*c.expected)) << c.global << int(c.query);
        ASSERT_TRUE(ctx.physics().sphereCast({0, 0, 0}, 0.2f, {1, 0, 0}, hit, C::kInfinity, C::Layers::DefaultRaycastLayers,
                                             c.query));
        EXPECT_EQ(hit.collider, colliderOf(*c.expected)) << "sphere " << c.global << int(c.query);
    }
}

TEST(PhysicsCasts, ShapesHoldingTheStartAreNotReported) {
    PhysicsContext ctx;
    staticBox(ctx, "Around", {0, 0, 0});
    GameObject& ahead = staticBox(ctx, "Ahead", {4, 0, 0});
    C::RaycastHit hit;
    ASSERT_TRUE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, colliderOf(ahead));
    // The sphere's centre is inside Around and its front reaches x = 0.7, past that box's face at
    // 0.5; the box must be skipped all the same.
    ASSERT_TRUE(ctx.physics().sphereCast({0.3f, 0, 0}, 0.4f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, colliderOf(ahead));
    // The distance is the travel of the sphere's centre: face at 3.5, less start 0.3, less radius
    // 0.4, gives 2.8.
    EXPECT_NEAR(hit.distance, 3.5f - 0.3f - 0.4f, 1e-3);

    // A body whose first part holds the start still reports its other part ahead.
    GameObject& cart = ctx.object("Cart", {0, 5, 0});
    cart.addComponent<C::Rigidbody>().setKinematic(true);
    cart.addComponent<C::BoxCollider>();
    // Tail has no Rigidbody of its own, so it is a second shape of the cart's body. Its position
    // is in world space even with a parent, which puts its near face at x = 2.5.
    GameObject& tail = ctx.object("Tail", {3, 5, 0}, &cart.transform());
    tail.addComponent<C::BoxCollider>();
    ctx.step();
    for (float radius : {0.0f, 0.2f}) {
        ASSERT_TRUE(ctx.physics().sphereCast({0, 5, 0}, radius, {1, 0, 0}, hit)) << radius;
        EXPECT_EQ(hit.collider, colliderOf(tail)) << radius;
        EXPECT_NEAR(hit.distance, 2.5f - radius, 1e-3) << radius;
    }
}

// ---- Sphere casts ---------------------------------------------------------------------------------

TEST(PhysicsCasts, SphereCastReportsTheFirstHitAlongTheCast) {
    PhysicsContext ctx;
    staticBox(ctx, "Far", {8, 0, 0});
    // The lower edge is at y = 0.1. A sphere of radius 0.5 moving along y = 0 meets it when its
    // centre is sqrt(0.25 - 0.01), about 0.49, short of x = 4.5: a distance near 4.01.
    GameObject& near = staticBox(ctx, "Near", {5, 0.6f, 0});  // the sphere grazes it, a ray would miss
    EXPECT_FALSE(ctx.physics().raycast({0, 0, 0}, {1, 0, 0}, 6.0f));
    C::RaycastHit hit;
    ASSERT_TRUE(ctx.physics().sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider, colliderOf(near));
    EXPECT_GT(hit.distance, 3.9f);
    EXPECT_LT(hit.distance, 4.5f);
    EXPECT_NEAR(hit.point.y, 0.1f, 0.05f) << "on the near box's lower edge";
    EXPECT_FALSE(ctx.physics().sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit, 3.0f));
}

// The hero's ground test: a sphere of the capsule's radius cast down from inside the capsule.
TEST(PhysicsCasts, GroundTestFromInsideTheHeroFindsTheStreet) {
    PhysicsContext ctx;
    GameObject& street = ctx.floor(0);
    GameObject& hero = ctx.object("Hero", {0, 0, 0});
    hero.addComponent<C::Rigidbody>().setConstraints(C::FreezeRotation);
    auto& capsule = hero.addComponent<C::CapsuleCollider>();
    capsule.setCenter({0, 1, 0});
    ctx.step(20);
    const float r = capsule.bounds().extents.x;
    EXPECT_NEAR(r, 0.5f, 1e-5);
    // The start is 1 m above the feet, so the sphere's underside is at 0.5 and it travels r = 0.5
    // to the street; the reach of 0.7 leaves 0.2 m to spare. The hero's own capsule holds the
    // start and must be skipped, or it would be the hit.
    const Vec3 from = hero.transform().position() + Vec3(0, 2 * r, 0);
    C::RaycastHit hit;
    ASSERT_TRUE(ctx.physics().sphereCast(from, r, {0, -1, 0}, hit, r + 0.2f));
    EXPECT_EQ(hit.collider, colliderOf(street));
    EXPECT_NEAR(hit.distance, r, 0.02f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3);
    hero.transform().setPosition({0, 0.5f, 0});  // jumped: the street is out of reach
    ctx.step();
    EXPECT_FALSE(ctx.physics().sphereCast(hero.transform().position() + Vec3(0, 2 * r, 0), r, {0, -1, 0}, hit, r + 0.2f));
}

// ---- Triangle meshes and scale ----------------------------------------------------------------------

TEST(PhysicsCasts, MeshCollidersAndScaleShapeTheWorld) {
    PhysicsContext ctx;
    GameObject& ground = ctx.object("Ground", {0, 0, 0});
    ground.transform().setLocalScale({20, 1, 20});
    ground.addComponent<sc::render::MeshFilter>().mesh = sc::render::Mesh::builtIn("Plane");
    auto& mesh = ground.addComponent<C::MeshCollider>();  // takes the MeshFilter's mesh
    C::RaycastHit hit;
    // Scale 20 puts the plane's edge at 10, so the ray at 9 lands and the one at 11 misses.
    ASSERT_TRUE(ctx.physics().raycast({9, 5, 9}, {0, -1, 0}, hit)) << "the plane is 20 m wide";
    EXPECT_EQ(hit.collider, &mesh);
    EXPECT_NEAR(hit.point.y, 0, 1e-5);
    EXPECT_FALSE(ctx.physics().raycast({11, 5, 0}, {0, -1, 0}));
    EXPECT_NEAR(mesh.bounds().extents.x, 10, 1e-4);

    GameObject& slab = staticBox(ctx, "Slab", {0, 3, 0});
    slab.transform().setLocalScale({4, 1, 1});
    ctx.step();  // the new scale is picked up at the step
    // Scaled by 4, the box reaches x = 2. Unscaled it would end at 0.5, and this ray would go on
    // to the ground.
    ASSERT_TRUE(ctx.physics().raycast({1.8f, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Slab");

    GameObject& ball = ctx.sphere("Ball", {-5, 2, -5});
    ctx.step(100);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f) << "it rests on the mesh";
}

TEST(PhysicsCasts, CapsulesLieAlongTheirDirection) {
    for (int direction = 0; direction < 3; ++direction) {
        SCOPED_TRACE(direction);
        PhysicsContext ctx;
        GameObject& o = ctx.object("Pipe", {0, 0, 0});
        auto& capsule = o.addComponent<C::CapsuleCollider>();
        // These fields are written directly, so shapeChanged() must follow for the collider to
        // take them up.
        capsule.direction = direction;
        capsule.height = 4;  // 1.5 m of straight part each way from the centre, then the caps
        capsule.shapeChanged();
        Vec3 along(0);
        along[direction] = 1;
        EXPECT_NEAR(glm::length(capsule.bounds().extents - (along * 1.5f + Vec3(0.5f))), 0, 1e-5);
        const Vec3 side = direction == 0 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
        const Vec3 down = direction == 1 ? Vec3(0, 0, -1) : Vec3(0, -1, 0);  // a ray across the pipe
        C::RaycastHit hit;
        // At 1.8 the ray is 0.3 beyond the straight part, where the cap rises sqrt(0.25 - 0.09) =
        // 0.4 from the axis, so it travels 4.6. A flat-ended cylinder would give 4.5.
        ASSERT_TRUE(ctx.physics().raycast(along * 1.8f - down * 5.0f, down, hit));
        EXPECT_NEAR(hit.distance, 5 - std::sqrt(0.25f - 0.09f), 1e-3) << "on the cap";
        EXPECT_FALSE(ctx.physics().raycast(side * 0.6f - down * 5.0f, down));
        EXPECT_FALSE(ctx.physics().raycast(along * 2.1f - down * 5.0f, down));
    }
}

TEST(PhysicsCasts, MeshUnderAMovingBodyIsLeftOutWithAnError) {
    PhysicsContext ctx;
    GameObject& o = ctx.object("Rock", {0, 0, 0});
    o.addComponent<C::Rigidbody>();
    o.addComponent<C::MeshCollider>().mesh = sc::render::Mesh::builtIn("Box");
    o.getComponent<C::MeshCollider>()->shapeChanged();
    bool reported = false;
    for (const std::string& line : sc::test::logTexts(*ctx.game().memoryTrace()))
        reported = reported || line.find("MeshCollider on Rock is under a non-kinematic Rigidbody") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(ctx.physics().raycast({0, 5, 0}, {0, -1, 0}));
    // The switch alone brings the mesh into the world: neither shapeChanged() nor a step comes
    // before the next ray.
    PhysicsContext::body(o).setKinematic(true);  // a kinematic body may carry a mesh
    EXPECT_TRUE(ctx.physics().raycast({0, 5, 0}, {0, -1, 0}));
}

}  // namespace
