// The lifecycle of components and the order of one frame.

#include "platform/core/HookProbe.h"

#include <gmock/gmock.h>

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using Hooks = std::vector<std::string>;

// The trace is read twice: right after the load, before any frame has run, and again after one
// frame. That split is what shows Start belonging to the frame and not to the load.
TEST(Lifecycle, SceneLoadAwakensEveryObjectBeforeAnyStart) {
    TempAssets assets;
    assets.scene("s", R"([
        {"name": "A", "components": [{"type": "Probe"}]},
        {"name": "B", "components": [{"type": "Probe"}, {"type": "Probe", "label": "B2"}],
         "children": [{"name": "C", "components": [{"type": "Probe"}]},
                      {"name": "Off", "active": false, "components": [{"type": "Probe"}]}]},
        {"name": "D", "components": [{"type": "Probe"}]}
    ])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    // Objects come depth first in file order, and each component's OnEnable follows its own Awake
    // directly. "Off" is inactive, so its Probe leaves no record at all, here or in the Start list
    // below.
    EXPECT_EQ(hooks(g.game), (Hooks{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "B2.Awake", "B2.OnEnable",
                                    "C.Awake", "C.OnEnable", "D.Awake", "D.OnEnable"}));
    clearTrace(g.game);
    g.game.frame();
    EXPECT_EQ(hooks(g.game), (Hooks{"A.Start", "B.Start", "B2.Start", "C.Start", "D.Start"}));
    clearTrace(g.game);
    // The probes keep `frames` false, so a second of updates is counted but not recorded, and the
    // trace stays empty unless a lifecycle hook runs again.
    g.game.runFor(1);
    EXPECT_TRUE(hooks(g.game).empty()) << "Awake, OnEnable and Start run once";
}

TEST(Lifecycle, AwakeFindsObjectsOfLaterRootsOfTheSameScene) {
    TempAssets assets;
    assets.scene("s", R"([
        {"name": "First", "components": [{"type": "Seeker"}]},
        {"name": "Second", "components": [{"type": "Probe", "label": "target"}]}
    ])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    // The Seeker reports the label "target" before target.Awake is recorded, so the second root's
    // component could already be found although it had not been awoken yet.
    EXPECT_THAT(hooks(g.game), ElementsAre("First.found target", "target.Awake", "target.OnEnable"));
}

TEST(Lifecycle, StartWaitsForTheComponentToBeEnabledAndRunsOnce) {
    TempAssets assets;
    assets.scene("s", R"([{"name": "O", "components": [
        {"type": "Probe", "label": "on"}, {"type": "Probe", "label": "off", "enabled": false}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.runFor(0.5);
    // The components come back in the order the scene lists them, so index 1 is the disabled one.
    auto probes = g.world().findPath("O")->getComponents<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    Probe& off = *probes[1];
    EXPECT_EQ(hooks(g.game), (Hooks{"on.Awake", "on.OnEnable", "off.Awake", "on.Start"}))
        << "a disabled component is awoken but neither enabled nor started";
    EXPECT_EQ(off.updates, 0);

    clearTrace(g.game);
    off.setEnabled(true);
    EXPECT_EQ(hooks(g.game), (Hooks{"off.OnEnable"}));
    g.game.frame();
    EXPECT_EQ(hooks(g.game), (Hooks{"off.OnEnable", "off.Start"}));
    EXPECT_EQ(off.updates, 1) << "Start runs before the first Update, in the same frame";

    clearTrace(g.game);
    off.setEnabled(false);
    // A whole frame passes while the component is off. The count stays at 1, and switching it on
    // again adds OnEnable but no second Start.
    g.game.frame();
    EXPECT_EQ(off.updates, 1);
    off.setEnabled(true);
    g.game.frame();
    EXPECT_EQ(hooks(g.game), (Hooks{"off.OnDisable", "off.OnEnable"}));
    EXPECT_EQ(off.updates, 2);
}

TEST(Lifecycle, AComponentAddedLaterStartsBeforeItsFirstUpdate) {
    TempAssets assets;
    assets.scene("s", "[]");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    GameObject& o = g.world().createObject("Late");
    Probe& p = o.addComponent<Probe>();
    // Awake and OnEnable have already run inside addComponent, so this flag affects only the
    // records of the coming frame.
    p.frames = true;
    EXPECT_EQ(hooks(g.game), (Hooks{"Late.Awake", "Late.OnEnable"}));
    g.game.frame();
    EXPECT_EQ(hooks(g.game), (Hooks{"Late.Awake", "Late.OnEnable", "Late.Start", "Late.Update", "Late.LateUpdate"}));
}

// `what` is taken by value so that the coroutine keeps its own copy while it waits; a reference to
// a temporary string would dangle after the first suspension. The world is held by reference and
// has to outlive the routine.
Routine markAfter(World& world, double seconds, std::string what) {
    co_await WaitForSeconds(seconds);
    mark(world, "routine", what);
}

TEST(Lifecycle, OneFrameRunsPhysicsThenUpdateThenRoutinesThenLateUpdate) {
    TempAssets assets;
    assets.scene("s", "[]");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    Probe& p = g.world().createObject("P").addComponent<Probe>();
    // Start gets a frame of its own, and the trace is cleared afterwards, so the expected list
    // holds just the hooks of the frame being measured.
    g.game.frame();  // frame 0: Start
    p.frames = true;
    // The wait is as long as the next frame, 0.02 s, so the routine falls due in that very frame
    // and its record shows where routines run between Update and LateUpdate.
    p.startRoutine(markAfter(g.world(), 0.02, "due"));
    clearTrace(g.game);
    g.game.frame(0.02);  // exactly one physics step
    EXPECT_EQ(hooks(g.game), (Hooks{"P.FixedUpdate", "P.Update", "routine.due", "P.LateUpdate"}));
}

// One row of the table below: `frames` frames of `dt` seconds each, run at `timeScale`, must give
// `steps` FixedUpdate calls in total.
struct StepCase {
    double dt;
    double timeScale;
    int frames;
    int steps;
};

TEST(Lifecycle, PhysicsStepsCoverTheFramesGameTimeInStepsOfTwentyMilliseconds) {
    // The expected steps are frames * dt * timeScale / 0.02. In the third row a frame of 50 ms
    // takes two steps and leaves 10 ms; the next frame has 60 ms to cover and takes three.
    const StepCase cases[] = {
        {1.0 / 60, 1, 60, 50},    // one second
        {1.0 / 60, 0.5, 60, 25},  // half a second of game time
        {0.05, 1, 2, 5},          // 2.5 steps a frame: 2, then 3
        {0.1, 1, 1, 5},           // several steps in one frame
        {1.0 / 30, 0, 30, 0},     // time scale 0: nothing that counts game time moves
    };
    for (const StepCase& c : cases) {
        TempAssets assets;
        assets.scene("s", "[]");
        ProbeGame g(assets);
        ASSERT_TRUE(g.world().loadSceneNow(0));
        Probe& p = g.world().createObject("P").addComponent<Probe>();
        // This frame lets the probe start before the time scale changes. It counts as one Update
        // but must add no physics step, since the last row expects 0 in total.
        g.game.frame();
        g.world().setTimeScale(c.timeScale);
        for (int i = 0; i < c.frames; ++i) g.game.frame(c.dt);
        EXPECT_EQ(p.fixedSteps, c.steps) << "dt " << c.dt << ", time scale " << c.timeScale;
        // Update runs once a frame whatever the time scale, even at 0; the extra one comes from
        // the frame before the loop.
        EXPECT_EQ(p.updates, c.frames + 1);
    }
}

TEST(Lifecycle, DeactivationDisablesAndReactivationOnlyEnables) {
    TempAssets assets;
    assets.scene("s", R"([{"name": "Root", "components": [{"type": "Probe"}],
                           "children": [{"name": "Kid", "components": [{"type": "Probe"}]}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    GameObject& root = *g.world().findPath("Root");
    GameObject& kid = *g.world().findPath("Root/Kid");
    clearTrace(g.game);

    // Switching off the root reaches the child's components, parent first, but leaves the child's
    // own flag alone: activeSelf stays true while activeInHierarchy turns false. That kept flag is
    // why the child comes back with the root later.
    root.setActive(false);
    EXPECT_EQ(hooks(g.game), (Hooks{"Root.OnDisable", "Kid.OnDisable"}));
    EXPECT_FALSE(kid.activeInHierarchy());
    EXPECT_TRUE(kid.activeSelf());
    g.game.frame();
    EXPECT_EQ(kid.getComponent<Probe>()->updates, 1) << "no Update while inactive";

    clearTrace(g.game);
    root.setActive(true);
    g.game.frame();
    EXPECT_EQ(hooks(g.game), (Hooks{"Root.OnEnable", "Kid.OnEnable"})) << "never Awake or Start again";
    EXPECT_EQ(kid.getComponent<Probe>()->updates, 2);

    clearTrace(g.game);
    // With its own flag off, the child has had its OnDisable already, so toggling the root adds
    // records for the root alone.
    kid.setActive(false);
    root.setActive(false);
    root.setActive(true);
    EXPECT_EQ(hooks(g.game), (Hooks{"Kid.OnDisable", "Root.OnDisable", "Root.OnEnable"}))
        << "a child inactive by itself stays disabled";
}

TEST(Lifecycle, OnDestroyRunsOnceHoweverOftenDestroyIsAsked) {
    TempAssets assets;
    assets.scene("s", R"([{"name": "X", "components": [{"type": "Probe"}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    GameObject& x = *g.world().findPath("X");
    // Without the second argument destroy waits for the end of the frame, so `x` is still valid
    // for the two requests after it. The third names a component of an object already due to go,
    // which must not bring a second OnDestroy. After the next frame `x` may not be used.
    g.world().destroy(x);
    g.world().destroy(x);
    g.world().destroy(*x.getComponent<Probe>());
    g.game.frame();
    // A second frame gives a request left over in the queue the chance to show up as a duplicate
    // record.
    g.game.frame();
    const Hooks all = hooks(g.game);
    EXPECT_EQ(std::count(all.begin(), all.end(), "X.OnDestroy"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "X.OnDisable"), 1);
}

TEST(Lifecycle, DeferredDestroyHappensAtTheEndOfTheFrameWithTheChildren) {
    TempAssets assets;
    assets.scene("s", R"([{"name": "P", "components": [{"type": "Probe"}],
                           "children": [{"name": "C", "components": [{"type": "Probe"}]}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    // A Ref turns false once its target is destroyed, which a plain pointer could not show. One is
    // taken for the parent, the child, the child's component and its transform, to check that all
    // four go together.
    Ref<GameObject> parent = g.world().findPath("P");
    Ref<GameObject> child = g.world().findPath("P/C");
    Ref<Probe> childProbe = child->getComponent<Probe>();
    Ref<Transform> childTransform = &child->transform();

    // Asked for during a frame (here: from a LateUpdate), done when the frame ends.
    Detached asker(g.world(), "Asker");
    asker.probe->act = [&](Probe& self, std::string_view hook) {
        if (hook == "Start") self.frames = true;
        // Testing `parent` first keeps a later LateUpdate from dereferencing a Ref that has become
        // empty.
        if (hook == "LateUpdate" && parent) {
            self.world().destroy(*parent);
            EXPECT_TRUE(parent && child && childProbe) << "still there until the end of the frame";
            EXPECT_NE(self.world().findPath("P/C"), nullptr);
        }
    };
    // `act` is in place before adoption because Awake runs inside adopt. The clear after it drops
    // the Awake and OnEnable records.
    asker.adopt(g.world());
    clearTrace(g.game);
    g.game.frame();
    EXPECT_FALSE(parent);
    EXPECT_FALSE(child);
    EXPECT_FALSE(childProbe);
    EXPECT_FALSE(childTransform);
    EXPECT_EQ(g.world().findPath("P", true), nullptr);
    const Hooks all = hooks(g.game);
    EXPECT_EQ(std::count(all.begin(), all.end(), "C.OnDestroy"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "C.OnDisable"), 1);
}

TEST(Lifecycle, ImmediateDestroyIsDoneAtOnce) {
    TempAssets assets;
    assets.scene("s", R"([{"name": "P", "children": [{"name": "C", "components": [{"type": "Probe"}]}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    Ref<GameObject> parent = g.world().findPath("P");
    Ref<Probe> probe = g.world().findPath("P/C")->getComponent<Probe>();
    // With `true` the object and its child are gone when the call returns, so the Refs can be
    // checked without running a frame.
    g.world().destroy(*parent, true);
    EXPECT_FALSE(parent);
    EXPECT_FALSE(probe);
    EXPECT_EQ(g.world().findObjectOfType<Probe>(), nullptr);
    // No Start appears because no frame has run since the load; OnDisable still comes before
    // OnDestroy.
    EXPECT_THAT(hooks(g.game), ElementsAre("C.Awake", "C.OnEnable", "C.OnDisable", "C.OnDestroy"));
    // The probe was destroyed before its Start was due, so this frame has to get by without it.
    g.game.frame();
}

TEST(Lifecycle, AComponentCanDestroyItselfOrItsObjectInsideAwake) {
    TempAssets assets;
    assets.scene("s", "[]");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));

    // Detached adds its own Probe first, so that one awakes before "stays" and can destroy itself
    // while its neighbour has yet to awake.
    Detached self(g.world(), "Self");
    Probe& stays = self.object->addComponent<Probe>();
    stays.label = "stays";
    self.probe->act = [](Probe& p, std::string_view hook) {
        if (hook == "Awake") p.world().destroy(p, true);
    };
    // The Ref is taken before adoption, as `self.probe` is a plain pointer and dangles once the
    // probe has destroyed itself.
    Ref<Probe> gone = self.probe;
    GameObject& selfObject = self.adopt(g.world());
    EXPECT_FALSE(gone);
    EXPECT_FALSE(selfObject.destroyed());
    EXPECT_EQ(selfObject.getComponent<Probe>(), &stays);

    Detached whole(g.world(), "Whole");
    Probe& second = whole.object->addComponent<Probe>();
    second.label = "second";
    whole.probe->act = [](Probe& p, std::string_view hook) {
        if (hook == "Awake") p.world().destroy(p.gameObject(), true);
    };
    // adopt moves the object out of `whole`, so the Ref must be made first. The reference adopt
    // returns is not used here, because the object is destroyed before the call ends.
    Ref<GameObject> wholeRef = whole.object.get();
    whole.adopt(g.world());
    EXPECT_FALSE(wholeRef);
    EXPECT_EQ(g.world().findPath("Whole", true), nullptr);

    g.game.runFor(0.1);
    // A component destroyed in Awake was not enabled yet, so OnDestroy follows without an
    // OnDisable. "second" has no record at all, and only "stays" lives on to Start.
    EXPECT_EQ(hooks(g.game), (Hooks{"Self.Awake", "Self.OnDestroy", "stays.Awake", "stays.OnEnable", "Whole.Awake",
                                    "Whole.OnDestroy", "stays.Start"}))
        << "the component destroyed in Awake is never enabled; the rest of its object never awakes";
}

TEST(Finding, FirstActiveComponentAllOfThemAndTagsCompareExactly) {
    TempAssets assets;
    assets.scene("s", R"([
        {"name": "Hidden", "active": false, "tag": "Player", "components": [{"type": "Probe", "label": "hidden"}]},
        {"name": "Holder", "components": [{"type": "Seeker"}],
         "children": [{"name": "Lower", "tag": "player", "components": [{"type": "Probe", "label": "first"}]},
                      {"name": "Hero", "tag": "Player", "components": [{"type": "Probe", "label": "second"}]}]},
        {"name": "Other", "tag": "Player"}
    ])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    World& w = g.world();
    ASSERT_NE(w.findObjectOfType<Probe>(), nullptr);
    // "hidden" comes first in the file but its object is inactive, so the search passes over it
    // and finds "first".
    EXPECT_EQ(w.findObjectOfType<Probe>()->who(), "first");
    auto all = w.findObjectsOfType<Probe>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->who(), "second");
    EXPECT_EQ(w.findWithTag("Player"), w.findPath("Holder/Hero"));
    EXPECT_EQ(w.findWithTag("player"), w.findPath("Holder/Lower"));
    EXPECT_EQ(w.findWithTag("PLAYER"), nullptr);
    EXPECT_EQ(w.findWithTag("Player "), nullptr);

    w.findPath("Holder/Lower")->setActive(false);
    EXPECT_EQ(w.findObjectOfType<Probe>()->who(), "second");
    w.destroy(*w.findPath("Holder/Hero"), true);
    // Two probes still exist, "hidden" and "first", but both sit on inactive objects. The tag
    // search below skips "Hidden" for the same reason and reaches "Other".
    EXPECT_EQ(w.findObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(w.findWithTag("Player"), w.findPath("Other"));
    EXPECT_EQ(w.findObjectOfType<Seeker>(), w.findPath("Holder")->getComponent<Seeker>());
}

// Finding walks an index of each type searched for; it must follow components that come, go and
// change class after the first search.
class Special : public Probe {};

TEST(Finding, TheIndexOfATypeFollowsComponentsAddedAndDestroyedAfterTheFirstSearch) {
    TempAssets assets;
    assets.scene("s", R"([{"name": "Old", "components": [{"type": "Seeker"}]}])");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    World& w = g.world();
    EXPECT_EQ(w.findObjectOfType<Probe>(), nullptr);  // the Probe index is built now, empty
    Special& special = w.createObject("S").addComponent<Special>();
    Probe& plain = w.createObject("P").addComponent<Probe>();
    // The Special was created before the plain Probe, so it comes first among the Probes.
    EXPECT_EQ(w.findObjectOfType<Probe>(), &special) << "a subclass counts, in registration order";
    EXPECT_EQ(w.findObjectOfType<Special>(), &special);
    EXPECT_EQ(w.findObjectsOfType<Probe>(), (std::vector<Probe*>{&special, &plain}));
    // This destroy is deferred: the search right after it still returns the Special, and only the
    // one after the frame moves on to `plain`.
    w.destroy(special.gameObject());
    EXPECT_EQ(w.findObjectOfType<Probe>(), &special) << "destroyed at the end of the frame";
    g.game.frame();
    EXPECT_EQ(w.findObjectOfType<Probe>(), &plain);
    EXPECT_EQ(w.findObjectOfType<Special>(), nullptr);
    EXPECT_EQ(w.findObjectsOfType<Seeker>().size(), 1u) << "an index built late takes what is there";
    // Loading the same scene again drops "P" and creates a fresh "Old". The Probe index must
    // become empty, while the Seeker index, built before the load, must pick up the new Seeker.
    ASSERT_TRUE(w.loadSceneNow(0));
    g.game.frame();
    EXPECT_EQ(w.findObjectOfType<Probe>(), nullptr) << "the old scene's components are gone";
    EXPECT_NE(w.findObjectOfType<Seeker>(), nullptr);
}

}  // namespace
}  // namespace sc::test
