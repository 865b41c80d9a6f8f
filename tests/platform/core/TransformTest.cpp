// Transform maths and the Euler convention (Z, then X, then Y; identity looks along +Z).

#include "platform/core/HookProbe.h"

#include <gmock/gmock.h>

#include <functional>

namespace sc::test {
namespace {

// Angle in degrees between two rotations.
float angleBetween(const Quat& a, const Quat& b) {
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped. The clamp is needed because rounding can push the product of two equal rotations
    // just above 1, where acos gives NaN.
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    // The dot product is the cosine of half the angle: rotations 90 degrees apart give 0.7071,
    // acos gives 45, doubled 90. The largest float below 1 already comes out near 0.04 degrees, so
    // a limit of 1e-3 holds just when the product rounds to 1.
    return glm::degrees(2.0f * std::acos(d));
}

void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

struct TurnCase {
    Vec3 euler;
    Vec3 axis;      // a local axis...
    Vec3 expected;  // ...and where the rotation puts it
    const char* what;
};

TEST(EulerAngles, KnownRotations) {
    const float h = std::sqrt(0.5f);
    // Rows with two angles pin the order. {90, 90, 0} on forward: X first gives -Y, which yaw
    // keeps, while Y first would end at +X. {90, 0, 90} on up would end at +Z instead of -X if X
    // came before Z.
    const TurnCase cases[] = {
        {{0, 0, 0}, math::kForward, {0, 0, 1}, "identity looks along +Z"},
        {{0, 90, 0}, math::kForward, {1, 0, 0}, "yaw 90 turns right"},
        {{90, 0, 0}, math::kForward, {0, -1, 0}, "pitch 90 looks down"},
        {{0, 0, 90}, math::kRight, {0, 1, 0}, "roll 90 lifts the right side"},
        {{30, 0, 0}, math::kForward, {0, -0.5f, std::sqrt(3.0f) / 2}, "pitch 30"},
        {{90, 90, 0}, math::kForward, {0, -1, 0}, "X before Y: down stays down"},
        {{0, 90, 90}, math::kUp, {0, 0, 1}, "Z before Y: up rolls to -X, then yaws to +Z"},
        {{90, 0, 90}, math::kUp, {-1, 0, 0}, "Z before X: up rolls to -X, which pitch keeps"},
        {{0, 45, 0}, math::kRight, {h, 0, -h}, "yaw 45"},
    };
    for (const TurnCase& c : cases) expectNear(math::euler(c.euler) * c.axis, c.expected, c.what);
}

TEST(EulerAngles, LookRotationAndAnglesRoundTrip) {
    // The direction need not be of unit length: here it is 5 long, and {0, -1, 1} below is about
    // 1.41.
    EXPECT_LT(angleBetween(math::lookRotation({0, 0, 5}), math::identity()), 1e-3f);
    EXPECT_LT(angleBetween(math::lookRotation({1, 0, 0}), math::euler({0, 90, 0})), 1e-3f);
    EXPECT_LT(angleBetween(math::lookRotation({0, -1, 1}), math::euler({45, 0, 0})), 1e-3f);
    EXPECT_LT(angleBetween(math::lookRotation({0, 0, -1}), math::euler({0, 180, 0})), 1e-3f);

    // At a pitch of 90 or 270 forward is vertical, so yaw and roll turn about the same axis and
    // many triples give one rotation. The list has both poles, values just beside them, and a
    // pitch of 300 that wraps round.
    const Vec3 angles[] = {{10, 20, 30}, {350, 45, 180}, {300, 200, 10}, {89.9f, 30, 40}, {270.1f, 10, 20}, {90, 30, 0}, {270, 0, 60}, {89.99f, 120, 75}, {0, 0, 0}};
    for (const Vec3& e : angles) {
        const Quat q = math::euler(e);
        const Vec3 back = math::eulerAngles(q);
        // The rotations are compared, not the triples, since the angles read back may differ from
        // e and still be right.
        EXPECT_LT(angleBetween(math::euler(back), q), 0.01f) << e.x << " " << e.y << " " << e.z;
        for (int i = 0; i < 3; ++i) {
            // The range is half open: an angle just below zero must not come back as 360.
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // {170, 200, 210} is the same rotation as {10, 20, 30}, so this also pins which of the two
    // triples is returned.
    const Vec3 plain = math::eulerAngles(math::euler({10, 20, 30}));
    expectNear(plain, {10, 20, 30}, "angles away from the poles come back as given");
}

// Members are built in the order declared: the scene file is written into assets before the game
// is built on them, and world refers into probes. Reordering them would use a member before it
// exists.
struct TransformWorld {
    TempAssets assets;
    int scene = assets.scene("empty", "[]");
    ProbeGame probes{assets};
    World& world = probes.world();
    TransformWorld() { EXPECT_TRUE(world.loadSceneNow(scene)); }
};

TEST(Transforms, WorldPoseOfNestedObjects) {
    TransformWorld w;
    GameObject& parent = w.world.createObject("Parent");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& child = w.world.createObject("Child", &parent.transform());
    child.transform().setLocalPosition({0, 0, 1});
    child.transform().setLocalEulerAngles({90, 0, 0});

    // The child's (0, 0, 1) is scaled to (0, 0, 2), turned by yaw 90 to (2, 0, 0), then moved by
    // (10, 0, 0).
    expectNear(child.transform().position(), {12, 0, 0}, "scaled, turned, moved");
    expectNear(child.transform().forward(), {0, -1, 0}, "looks down");
    expectNear(child.transform().right(), {0, 0, -1}, "right of a yaw 90");
    EXPECT_LT(angleBetween(child.transform().rotation(), math::euler({90, 90, 0})), 1e-3f);
    expectNear(child.transform().lossyScale(), {2, 2, 2}, "scale");

    // The offset from the parent is (0, 4, 0). Yaw leaves it alone and the parent's scale of 2
    // halves it, so the local y is 2.
    child.transform().setPosition({10, 4, 0});
    expectNear(child.transform().localPosition(), {0, 2, 0}, "local position from a world one");
    // To face along the world axes the child must undo the parent's yaw of 90, and -90 is the same
    // turn as 270.
    child.transform().setRotation(math::identity());
    EXPECT_LT(angleBetween(child.transform().localRotation(), math::euler({0, 270, 0})), 1e-3f);
    const Vec3 p{1, 2, 3};
    expectNear(child.transform().inverseTransformPoint(child.transform().transformPoint(p)), p, "round trip");
    EXPECT_EQ(parent.transform().find("Child"), &child.transform());
    EXPECT_EQ(child.path(), "Parent/Child");
}

// Watchers (the physics sync) skip transforms whose stamp they have seen: every write must
// give a new one, even of the same values, and only to the transform written.
TEST(Transforms, EveryWriteGivesANewStamp) {
    TransformWorld w;
    GameObject& parent = w.world.createObject("Parent");
    GameObject& child = w.world.createObject("Child", &parent.transform());
    EXPECT_NE(parent.transform().stamp(), child.transform().stamp());
    struct Write {
        const char* what;
        std::function<void(Transform&)> write;
    } writes[] = {
        {"setLocalPosition", [](Transform& t) { t.setLocalPosition(t.localPosition()); }},
        {"setLocalRotation", [](Transform& t) { t.setLocalRotation(t.localRotation()); }},
        {"setLocalScale", [](Transform& t) { t.setLocalScale(t.localScale()); }},
        {"setLocalEulerAngles", [](Transform& t) { t.setLocalEulerAngles({0, 10, 0}); }},
        {"setPosition", [](Transform& t) { t.setPosition(t.position()); }},
        {"setRotation", [](Transform& t) { t.setRotation(t.rotation()); }},
        {"translate", [](Transform& t) { t.translate({1, 0, 0}); }},
        {"rotate", [](Transform& t) { t.rotate({0, 5, 0}); }},
        {"lookAt", [](Transform& t) { t.lookAt({3, 0, 3}); }},
    };
    for (const Write& write : writes) {
        // Both stamps are read afresh for each write, so one setter that leaves the stamp alone
        // fails under its own name.
        const uint64_t before = child.transform().stamp(), parentBefore = parent.transform().stamp();
        write.write(child.transform());
        EXPECT_NE(child.transform().stamp(), before) << write.what;
        EXPECT_EQ(parent.transform().stamp(), parentBefore) << write.what;
    }
}

TEST(Transforms, SetParentKeepsTheWorldPoseOrTheLocalValues) {
    TransformWorld w;
    GameObject& parent = w.world.createObject("Parent");
    parent.transform().setLocalPosition({0, 5, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    GameObject& a = w.world.createObject("A");
    GameObject& b = w.world.createObject("B");
    for (GameObject* o : {&a, &b}) {
        o->transform().setLocalPosition({1, 2, 3});
        o->transform().setLocalEulerAngles({0, 45, 0});
    }

    a.transform().setParent(&parent.transform());  // keeps its world pose
    expectNear(a.transform().position(), {1, 2, 3}, "world position kept");
    EXPECT_LT(angleBetween(a.transform().rotation(), math::euler({0, 45, 0})), 1e-3f);
    // The world offset is (1, 2, 3) - (0, 5, 0) = (1, -3, 3). Undoing yaw 90 takes +X to +Z and +Z
    // to -X, which gives (-3, -3, 1).
    expectNear(a.transform().localPosition(), {-3, -3, 1}, "local position under the parent");
    EXPECT_LT(angleBetween(a.transform().localRotation(), math::euler({0, 315, 0})), 1e-3f);

    b.transform().setParent(&parent.transform(), false);  // keeps its local values
    expectNear(b.transform().localPosition(), {1, 2, 3}, "local position kept");
    // Yaw 90 turns the local (1, 2, 3) into (3, 2, -1), and the parent's height of 5 is added.
    expectNear(b.transform().position(), {3, 7, -1}, "moved with the parent");
    EXPECT_LT(angleBetween(b.transform().rotation(), math::euler({0, 135, 0})), 1e-3f);

    a.transform().setParent(nullptr);
    expectNear(a.transform().position(), {1, 2, 3}, "back at the root, same place");
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(w.world.findPath("A"), &a);
    EXPECT_EQ(w.world.findPath("Parent/B"), &b);

    parent.transform().setParent(&b.transform());  // under its own child: refused
    EXPECT_EQ(parent.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &parent.transform());
}

TEST(Transforms, ADestroyedObjectIsNeitherMovedNorAParent) {
    TransformWorld w;
    GameObject& gone = w.world.createObject("Gone");
    GameObject& stays = w.world.createObject("Stays");
    w.world.destroy(gone, true);  // its memory lasts until the frame ends; a raw pointer may linger
    // The destroyed object is tried in both roles, first as the one moved and then as the new
    // parent. The child count of 0 below covers the first call, the null parent the second.
    gone.transform().setParent(&stays.transform());
    stays.transform().setParent(&gone.transform());
    EXPECT_EQ(stays.transform().parent(), nullptr);
    EXPECT_EQ(stays.transform().childCount(), 0u);
    w.probes.game.frame();
    EXPECT_EQ(w.world.findPath("Stays"), &stays);
    EXPECT_EQ(w.world.roots().size(), 1u);
}

TEST(Transforms, MovingUnderAnInactiveParentDeactivates) {
    TransformWorld w;
    GameObject& off = w.world.createObject("Off");
    off.setActive(false);
    GameObject& mover = w.world.createObject("Mover");
    Probe& p = mover.addComponent<Probe>();
    mover.transform().setParent(&off.transform());
    EXPECT_FALSE(mover.activeInHierarchy());
    EXPECT_FALSE(p.isActiveAndEnabled());
    mover.transform().setParent(nullptr);
    EXPECT_TRUE(mover.activeInHierarchy());
    // The trace is never cleared here, so it holds the whole life of the Probe. Awake comes once:
    // leaving the inactive parent repeats OnEnable alone.
    EXPECT_EQ(hooks(w.probes.game),
              (std::vector<std::string>{"Mover.Awake", "Mover.OnEnable", "Mover.OnDisable", "Mover.OnEnable"}));
}

}  // namespace
}  // namespace sc::test
