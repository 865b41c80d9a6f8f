// The per-frame hooks walk lists of the enabled components that override them; the order and
// the visits must be those of a walk over the whole scene in registration order.

#include "platform/core/HookProbe.h"

#include <gmock/gmock.h>

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using Hooks = std::vector<std::string>;

// The records of one hook ("Update"), in order, as "who".
std::vector<std::string> visits(Game& game, std::string_view hook) {
    std::vector<std::string> out;
    for (const std::string& h : hooks(game))
        if (h.size() > hook.size() && h.ends_with(hook) && h[h.size() - hook.size() - 1] == '.')
            out.push_back(h.substr(0, h.size() - hook.size() - 1));
    return out;
}

struct Scene {
    explicit Scene(const std::vector<std::string>& names) : g((assets.scene("s", "[]"), assets)) {
        EXPECT_TRUE(g.world().loadSceneNow(0));
        for (const std::string& n : names) {
            Probe& p = g.world().createObject(n).addComponent<Probe>();
            p.lifecycle = false;
            p.frames = true;
            probes.push_back(&p);
        }
        g.game.frame();  // every probe starts
        clearTrace(g.game);
    }
    Probe& operator[](size_t i) { return *probes[i]; }
    TempAssets assets;
    ProbeGame g;
    std::vector<Probe*> probes;
};

TEST(HookLists, ComponentsEnabledDisabledOrAddedDuringAPassAreVisitedAsInAWalkOverTheScene) {
    Scene s({"a", "b", "c", "d", "e"});
    World& world = s.g.world();
    s[4].setEnabled(false);  // e: started before, off when the frame begins
    s[1].act = [&](Probe&, std::string_view hook) {
        if (hook != "Update") return;
        s[2].setEnabled(false);  // c, later in the order: off and on again, visited once
        s[2].setEnabled(true);
        s[4].setEnabled(true);  // e, later: visited in this pass
    };
    s[2].act = [&](Probe&, std::string_view hook) {
        if (hook != "Update") return;
        s[0].gameObject().setActive(false);  // a, visited already: not again
        s[0].gameObject().setActive(true);
        world.destroy(s[3].gameObject(), true);                          // d, later: never visited
        world.createObject("late").addComponent<Probe>().frames = true;  // starts next frame
        s[2].setEnabled(false);                                          // itself, while being visited: no second visit
        s[2].setEnabled(true);
    };
    s.g.game.frame();
    EXPECT_THAT(visits(s.g.game, "Update"), ElementsAre("a", "b", "c", "e"));
    EXPECT_THAT(visits(s.g.game, "LateUpdate"), ElementsAre("a", "b", "c", "e"));

    s[1].act = nullptr;
    s[2].act = nullptr;
    clearTrace(s.g.game);
    s.g.game.frame(0.02);
    const std::vector<std::string> fixed = visits(s.g.game, "FixedUpdate");
    ASSERT_GE(fixed.size(), 4u);
    EXPECT_THAT(std::vector(fixed.begin(), fixed.begin() + 4), ElementsAre("a", "b", "c", "e"));
    EXPECT_THAT(visits(s.g.game, "Update"), ElementsAre("a", "b", "c", "e", "late"));
}

TEST(HookLists, ReenablingKeepsTheRegistrationPlace) {
    Scene s({"a", "b", "c"});
    s[0].setEnabled(false);
    s[1].gameObject().setActive(false);
    s.g.game.frame();
    EXPECT_THAT(visits(s.g.game, "Update"), ElementsAre("c"));
    clearTrace(s.g.game);
    s[1].gameObject().setActive(true);
    s[0].setEnabled(true);
    s.g.game.frame();
    EXPECT_THAT(visits(s.g.game, "Update"), ElementsAre("a", "b", "c"));
}

TEST(HookLists, AWalkOfARegisteredListMayWalkItAgainAndChangeIt) {
    Scene s({"a", "b", "c", "d"});
    Registered<Probe> list = s.g.world().registered<Probe>();
    for (Probe* p : s.probes) list.add(*p);
    list.add(s[1]);  // twice: still one entry
    std::vector<std::string> seen;
    list.forEach([&](Probe& p) {
        seen.push_back(p.who());
        if (p.who() == "b") {
            list.remove(s[0]);
            list.remove(s[2]);
            std::vector<std::string> inner;
            list.forEach([&](Probe& q) { inner.push_back(q.who()); });
            EXPECT_THAT(inner, ElementsAre("b", "d"));
            list.add(s[0]);  // before the walk's place: not visited by it
            list.add(s[2]);  // after: visited
        }
    });
    EXPECT_THAT(seen, ElementsAre("a", "b", "c", "d"));
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list.first(), &s[0]);
}

// Components overriding some per-frame hooks, through a class that overrides none.
struct Counts {
    int fixed = 0, update = 0, late = 0;
};
class Plain : public Component {
public:
    Counts* counts = nullptr;
};
class LateOnly : public Plain {
public:
    void LateUpdate() override { ++counts->late; }
};
class Moving : public Plain {
public:
    void FixedUpdate() override { ++counts->fixed; }
    void Update() override { ++counts->update; }
};
class MovingLate : public Moving {
public:
    void LateUpdate() override { ++counts->late; }
};

TEST(HookLists, OnlyComponentsThatOverrideAHookStayInItsList) {
    Scene s({});
    World& world = s.g.world();
    const World::HookListSizes before = world.hookListSizes();
    Counts plain, late, moving, both;
    GameObject& o = world.createObject("O");
    o.addComponent<Plain>().counts = &plain;
    o.addComponent<LateOnly>().counts = &late;
    o.addComponent<Moving>().counts = &moving;
    o.addComponent<MovingLate>().counts = &both;
    for (int i = 0; i < 3; ++i) s.g.game.frame(0.02);
    const World::HookListSizes after = world.hookListSizes();
    EXPECT_EQ(after.fixedUpdate - before.fixedUpdate, 2u);
    EXPECT_EQ(after.update - before.update, 2u);
    EXPECT_EQ(after.lateUpdate - before.lateUpdate, 2u);
    // Added between frames, they start at the top of the next one, before its physics step.
    EXPECT_EQ((std::vector<int>{late.late, moving.fixed, moving.update, both.fixed, both.update, both.late}),
              (std::vector<int>{3, 3, 3, 3, 3, 3}));

    o.setActive(false);
    EXPECT_EQ(world.hookListSizes().update, before.update) << "an inactive object's components leave the lists";
    o.setActive(true);
    s.g.game.frame(0.02);
    EXPECT_EQ(world.hookListSizes().update - before.update, 2u);
    EXPECT_EQ(world.hookListSizes().lateUpdate - before.lateUpdate, 2u) << "the plain one does not come back";
    EXPECT_EQ(both.late, 4);
    world.destroy(o, true);
    EXPECT_EQ(world.hookListSizes().lateUpdate, before.lateUpdate);
}

}  // namespace
}  // namespace sc::test
