// Timed routines and delayed calls as components see them.

#include "platform/core/HookProbe.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace sc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Hooks = std::vector<std::string>;

// A game with an empty scene loaded and frame 0 run; objects are made by the test.
struct RoutineGame {
    // Declared first because probes is built from assets, and members are constructed in the order
    // they are declared.
    TempAssets assets;
    int emptyScene = assets.scene("empty", "[]");
    ProbeGame probes{assets};
    Game& game = probes.game;

    // Running frame 0 here makes the test's first frame number 1. At the default 60 frames a
    // second a wait begun now and lasting 0.5 s therefore ends in frame 30, which is how the frame
    // numbers expected below are worked out.
    RoutineGame() {
        EXPECT_TRUE(world().loadSceneNow(emptyScene));
        game.frame();
    }
    World& world() { return game.world(); }
    // A probe that records only routine steps and calls, not its lifecycle.
    Probe& probe(const std::string& name) {
        // lifecycle is switched off before adopt() puts the object into the world, so the hooks
        // that run on entering are not recorded either. The returned reference outlives d, so the
        // world has to keep the object after adoption.
        Detached d(world(), name);
        d.probe->lifecycle = false;
        Probe& p = *d.probe;
        d.adopt(world());
        return p;
    }
};

// who and waits are taken by value because the coroutine outlives the call: its frame keeps
// copies, while references to the caller's temporaries would dangle after the first wait. say(w,
// "r", {0.5}) records r.begin, then r.after0.
Routine say(World& w, std::string who, std::vector<double> waits) {
    mark(w, who, "begin");
    for (size_t i = 0; i < waits.size(); ++i) {
        co_await WaitForSeconds(waits[i]);
        mark(w, who, "after" + std::to_string(i));
    }
}

// The body runs inside startRoutine() up to its first co_await, so r.begin is in the trace before
// another frame has run. Once the last wait is over the body runs off its end, and the handle
// stops reporting it as running in that same frame.
TEST(Routines, RunAtOnceToTheFirstWait) {
    RoutineGame g;
    Probe& p = g.probe("P");
    clearTrace(g.game);
    const RoutineHandle h = p.startRoutine(say(g.world(), "r", {0.5}));
    EXPECT_THAT(hooks(g.game), ElementsAre("r.begin"));
    EXPECT_TRUE(h.running());
    g.game.runFor(0.5);
    EXPECT_THAT(hooks(g.game), ElementsAre("r.begin", "r.after0"));
    EXPECT_FALSE(h.running());
}

TEST(Routines, BelongToTheComponentThatStartedThem) {
    RoutineGame g;
    Probe& a = g.probe("A");
    Probe& b = g.probe("B");
    // Steps(10, 0.1) records step0 at once and then a step every 6 frames. The first runFor() ends
    // at frame 9 with A deactivated before step2 is due in frame 12; the second ends at frame 15,
    // with B deactivated before step3 is due in frame 18.
    b.startRoutine(a.Steps(10, 0.1));  // A's method, started by B
    g.game.runFor(0.15);
    a.gameObject().setActive(false);
    g.game.runFor(0.1);
    EXPECT_EQ(hookFrame(g.game, "A.step2"), 12) << "deactivating A does not stop B's routine";
    // Switching B off and straight on again shows that deactivation ends the routine for good: one
    // that was merely paused would go on to step3 in the second that follows.
    b.gameObject().setActive(false);
    b.gameObject().setActive(true);
    g.game.runFor(1);
    EXPECT_EQ(hookFrame(g.game, "A.step3"), -1) << "deactivating B does";
}

TEST(Routines, TheInspectorSeesWhereEachWasStartedOrTheOperationThatStartedIt) {
    RoutineGame g;
    Probe& p = g.probe("P");
    // Must stay on the line directly above the startRoutine() call, whose own line number is what
    // the label reports.
    const int line = __LINE__ + 1;
    p.startRoutine(say(g.world(), "r", {1}));
    std::string error;
    // Tick is a routine operation, so calling it through the registry starts a routine on p. That
    // routine is labelled with the operation's name instead of a source position.
    ASSERT_TRUE(g.game.registry().callOperation(p, "Tick", {}, &error)) << error;
    std::vector<std::string> labels;
    g.world().scheduler().forEachRoutine([&](const Scheduler::RoutineInfo& r) { labels.push_back(r.label()); });
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_THAT(labels[0], ::testing::StartsWith("RoutineTest.cpp:" + std::to_string(line) + " "));
    EXPECT_EQ(labels[1], "Tick");
}

TEST(Routines, StopWithTheirObjectsDeactivationOrDestruction) {
    RoutineGame g;
    Probe& a = g.probe("A");
    Probe& b = g.probe("B");
    Probe& c = g.probe("C");
    a.startRoutine(a.Steps(5, 0.1));
    b.startRoutine(b.Steps(5, 0.1));
    c.startRoutine(c.Steps(5, 0.1));
    // One frame only: step0 was recorded when the routines started, and step1 is not due before
    // frame 6, so all three routines are still in their first wait when they are stopped.
    g.game.frame();
    a.gameObject().setActive(false);
    g.world().destroy(b.gameObject());  // at the end of this frame
    // With true the object is destroyed inside this call, while the call for B above waits for the
    // end of the frame. Both must stop the routine before its next step.
    g.world().destroy(c.gameObject(), true);
    g.game.runFor(1);
    const Hooks all = hooks(g.game);
    for (const char* who : {"A", "B", "C"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), std::string(who) + ".step0"), all.end());
        EXPECT_EQ(std::find(all.begin(), all.end(), std::string(who) + ".step1"), all.end()) << who;
    }
    a.gameObject().setActive(true);
    g.game.runFor(1);
    EXPECT_EQ(hookFrame(g.game, "A.step1"), -1) << "reactivation does not bring a stopped routine back";
}

// A routine can depend on two components: the owner that started it and the one whose method it
// runs. A is destroyed after frame 9, before step2 is due in frame 12, and that ends B's routine
// although B itself is untouched.
TEST(Routines, ARoutineRunningAMethodOfADestroyedComponentStopsWithIt) {
    RoutineGame g;
    Probe& a = g.probe("A");
    Probe& b = g.probe("B");
    const RoutineHandle foreign = b.startRoutine(a.Steps(10, 0.1));  // A's method, B's routine
    b.startRoutine(b.Steps(3, 0.1));
    g.game.runFor(0.15);
    g.world().destroy(a.gameObject());
    g.game.runFor(1);
    EXPECT_FALSE(foreign.running()) << "A's memory is gone: its method cannot go on";
    EXPECT_EQ(hookFrame(g.game, "A.step2"), -1);
    EXPECT_NE(hookFrame(g.game, "B.done"), -1) << "B's own routines go on";
}

// Everything up to the first co_await runs inside startRoutine(), so the object goes inactive
// while its routine is still executing. The body cannot be cut off in the middle of a step, which
// is why the second say() is still recorded.
Routine deactivateOwnObject(Probe& self) {
    self.say("before");
    self.gameObject().setActive(false);
    self.say("same step");  // plain code: the routine ends at its next wait
    co_await WaitForSeconds(0.1);
    self.say("after");
}

// The object is destroyed at once, from within its own routine. Nothing between destroy() and the
// wait touches self, whose OnDestroy has run by then, and the last line is never reached.
Routine destroyOwnObject(Probe& self) {
    self.say("before");
    self.world().destroy(self.gameObject(), true);
    co_await NextFrame();
    self.say("after");
}

TEST(Routines, ARoutineThatDeactivatesOrDestroysItsOwnObjectEndsAtItsNextWait) {
    RoutineGame g;
    Probe& a = g.probe("A");
    Probe& b = g.probe("B");
    // probe() switched recording off. It is needed again here to see where OnDisable and OnDestroy
    // fall between the routines' own steps.
    a.lifecycle = b.lifecycle = true;
    const RoutineHandle ha = a.startRoutine(deactivateOwnObject(a));
    const RoutineHandle hb = b.startRoutine(destroyOwnObject(b));
    EXPECT_FALSE(ha.running());
    EXPECT_FALSE(hb.running());
    g.game.runFor(1);
    a.gameObject().setActive(true);
    g.game.runFor(1);
    // No frame has run since A was made, so its Start is still outstanding when the routine
    // deactivates it, and comes only after reactivation. Neither "after" appears, although A is
    // active again for a whole second.
    EXPECT_EQ(hooks(g.game), (Hooks{"A.before", "A.OnDisable", "A.same step", "B.before", "B.OnDisable", "B.OnDestroy",
                                    "A.OnEnable", "A.Start"}));
}

TEST(Routines, ScaledWaitsHoldAtTimeScaleZeroAndUnscaledOnesGoOn) {
    RoutineGame g;
    Probe& p = g.probe("P");
    // The world is passed as a parameter and not captured: parameters are kept in the coroutine's
    // frame, but captures live in the lambda object, a temporary that is gone by the time the
    // routine resumes.
    p.startRoutine([](World& w) -> Routine {
        co_await WaitForSeconds(0.5);
        mark(w, "scaled", "done");
    }(g.world()));
    p.startRoutine([](World& w) -> Routine {
        co_await WaitForSecondsUnscaled(0.5);
        mark(w, "unscaled", "done");
    }(g.world()));
    p.invoke("Ping", 0.5);
    g.game.runFor(0.25);
    g.world().setTimeScale(0);
    g.game.runFor(2);
    EXPECT_EQ(hookFrame(g.game, "unscaled.done"), 30);
    EXPECT_EQ(hookFrame(g.game, "scaled.done"), -1);
    EXPECT_EQ(hookFrame(g.game, "P.Ping"), -1);
    g.world().setTimeScale(1);
    g.game.runFor(0.25);
    EXPECT_EQ(hookFrame(g.game, "scaled.done"), 150);
    EXPECT_EQ(hookFrame(g.game, "P.Ping"), 150);
}

// One combination of frame length and wait, both in seconds, with the frame it has to end in.
struct WaitCase {
    double dt;
    double wait;
    int64_t frame;  // the frame that resumes a wait begun after frame 0 (time 0)
};

// Frame times are sums and carry rounding errors, so an exact comparison would be a frame late in
// some cases: ten sums of 0.1 give 0.9999999999999999, and a wait of 1.0 would end in frame 11 and
// not 10.
TEST(Routines, AWaitResumesOnTheFirstFrameWhoseGameTimeHasReachedItsEnd) {
    const WaitCase cases[] = {
        {1.0 / 60, 2.0, 120},     // t = 2.000 despite the rounding of 120 sums of 1/60
        {1.0 / 60, 0.5, 30},      //
        {1.0 / 60, 7.0 / 60, 7},  //
        {1.0 / 60, 0.1, 6},       // 6/60 = 0.1
        {0.1, 1.0, 10},           // ten sums of 0.1 fall short of 1.0 by rounding
        {0.1, 0.25, 3},           // between frames: the first frame after
        {0.3, 0.3, 1},            //
        {1.0 / 60, 100.0, 6000},  // beyond the scheduler's wheel
    };
    for (const WaitCase& c : cases) {
        // A new game for each case, so that every wait begins at time 0 after frame 0.
        RoutineGame g;
        Probe& p = g.probe("P");
        p.startRoutine(say(g.world(), "r", {c.wait}));
        // Two frames more than expected, so that a wait ending late shows up with its real frame
        // number.
        for (int64_t f = 1; f <= c.frame + 2; ++f) g.game.frame(c.dt);
        EXPECT_EQ(hookFrame(g.game, "r.after0"), c.frame) << "dt " << c.dt << ", wait " << c.wait;
    }
}

// Records 0 to 3, one frame apart. The zero wait in the middle has to take exactly as long as
// NextFrame().
Routine frameWaits(World& w, std::string who) {
    mark(w, who, "0");
    co_await NextFrame();
    mark(w, who, "1");
    co_await WaitForSeconds(0);
    mark(w, who, "2");
    co_await NextFrame();
    mark(w, who, "3");
}

// The first wait of each routine begins inside a hook, the later ones while the scheduler is
// resuming the routine. Both kinds must last one frame, neither ending in the frame they began nor
// skipping one.
TEST(Routines, FrameWaitsAndZeroWaitsEndNextFrameWhereverTheyBegin) {
    RoutineGame g;
    Detached d(g.world(), "D");
    // Set before adopt(), so that it is in place when Start runs in frame 1.
    d.probe->act = [](Probe& p, std::string_view hook) {
        if (hook == "Start") p.startRoutine(frameWaits(p.world(), "fromStart"));
        // The count limits this to a single start, in frame 2; without it every Update would start
        // another routine and another call.
        if (hook == "Update" && p.updates == 2) {
            p.startRoutine(frameWaits(p.world(), "fromUpdate"));
            p.invoke("Ping", 0);
        }
    };
    d.probe->frames = true;
    d.adopt(g.world());
    g.game.runFor(0.2);
    // D starts in frame 1 and its second Update is in frame 2.
    EXPECT_EQ(hookFrame(g.game, "fromStart.0"), 1);
    EXPECT_EQ(hookFrame(g.game, "fromStart.1"), 2);
    EXPECT_EQ(hookFrame(g.game, "fromStart.2"), 3);
    EXPECT_EQ(hookFrame(g.game, "fromStart.3"), 4);
    EXPECT_EQ(hookFrame(g.game, "fromUpdate.0"), 2);
    EXPECT_EQ(hookFrame(g.game, "fromUpdate.1"), 3);
    EXPECT_EQ(hookFrame(g.game, "fromUpdate.3"), 5);
    EXPECT_EQ(hookFrame(g.game, "D.Ping"), 3);
}

// With wait 0 the co_await is skipped altogether, so the child finishes without ever suspending.
// WaitForSeconds(0) would cost it a frame.
Routine child(World& w, double wait) {
    mark(w, "child", "begin");
    if (wait > 0) co_await WaitForSeconds(wait);
    mark(w, "child", "end");
}

// Awaiting the Routine itself runs the child as part of the parent, with no startRoutine() and no
// handle.
Routine parentOf(World& w, double wait) {
    mark(w, "parent", "begin");
    co_await child(w, wait);
    mark(w, "parent", "end");
}

// Covers three ways to wait: for a child that never suspends, for one that does, and through a
// handle for a routine owned by another component. In the last two the waiter resumes in the very
// frame in which the other ends.
TEST(Routines, ARoutineCanWaitForAnother) {
    RoutineGame g;
    Probe& p = g.probe("P");
    clearTrace(g.game);
    p.startRoutine(parentOf(g.world(), 0));
    EXPECT_THAT(hooks(g.game), ElementsAre("parent.begin", "child.begin", "child.end", "parent.end"))
        << "a child that ends at once does not hold its parent";

    clearTrace(g.game);
    p.startRoutine(parentOf(g.world(), 0.5));
    g.game.runFor(0.5);
    EXPECT_THAT(hooks(g.game), ElementsAre("parent.begin", "child.begin", "child.end", "parent.end"));
    EXPECT_EQ(hookFrame(g.game, "parent.end"), hookFrame(g.game, "child.end"));

    clearTrace(g.game);
    Probe& q = g.probe("Q");
    const RoutineHandle target = q.startRoutine(q.Steps(2, 0.25));
    // The coroutine holds only a reference to the handle; target is a local of the test that
    // outlives the wait.
    p.startRoutine([](World& w, const RoutineHandle& t) -> Routine {
        co_await t;
        mark(w, "waiter", "resumed");
    }(g.world(), target));
    g.game.runFor(1);
    EXPECT_THAT(hooks(g.game), ElementsAre("Q.step0", "Q.step1", "Q.done", "waiter.resumed"));
    EXPECT_EQ(hookFrame(g.game, "waiter.resumed"), hookFrame(g.game, "Q.done"));
}

// A routine that ends by itself resumes its waiter in the same frame. One that is stopped leaves
// it to the next frame, so stopRoutine() never runs another routine's code inside its caller.
TEST(Routines, AWaiterGoesOnNextFrameWhenTheRoutineItWaitsForIsStopped) {
    RoutineGame g;
    Probe& p = g.probe("P");
    Probe& q = g.probe("Q");
    const RoutineHandle target = q.startRoutine(q.Steps(5, 1));
    const RoutineHandle waiter = p.startRoutine([](World& w, const RoutineHandle& t) -> Routine {
        co_await t;
        mark(w, "waiter", "resumed");
    }(g.world(), target));
    g.game.runFor(0.5);
    // Between frames frameCount is already the number of the frame that runs next, hence the
    // comparison with the frame of the resumption below.
    const int64_t stoppedIn = g.world().clock().frameCount;
    q.stopRoutine(target);
    EXPECT_FALSE(target.running());
    EXPECT_TRUE(waiter.running()) << "not resumed inside stopRoutine";
    g.game.frame();
    EXPECT_EQ(hookFrame(g.game, "waiter.resumed"), stoppedIn);
    EXPECT_FALSE(waiter.running());

    // Stopping both (the owner deactivated) resumes neither.
    const RoutineHandle t2 = q.startRoutine(q.Steps(5, 1));
    // q owns both the waiter and the routine waited for. Stopping the target would normally wake
    // the waiter next frame, but the same deactivation ends the waiter too.
    q.startRoutine([](World& w, const RoutineHandle& t) -> Routine {
        co_await t;
        mark(w, "waiter2", "resumed");
    }(g.world(), t2));
    q.gameObject().setActive(false);
    g.game.runFor(1);
    EXPECT_EQ(hookFrame(g.game, "waiter2.resumed"), -1);
}

Routine throwsAfter(World& w, double wait) {
    co_await WaitForSeconds(wait);
    mark(w, "thrower", "throwing");
    throw std::runtime_error("the bridge is out");
}

// bad throws in frame 12 (0.2 s) and its waiter resumes in that same frame, as after a normal end.
// The thrower with the negative wait is started last but throws first, in the next frame, so two
// log entries are expected.
TEST(Routines, AnExceptionIsLoggedAndEndsOnlyThatRoutine) {
    RoutineGame g;
    Probe& p = g.probe("Thrower");
    const RoutineHandle bad = p.startRoutine(throwsAfter(g.world(), 0.2));
    p.startRoutine(p.Steps(3, 0.1));
    p.startRoutine([](World& w, const RoutineHandle& t) -> Routine {
        co_await t;
        mark(w, "waiter", "resumed");
    }(g.world(), bad));
    p.startRoutine(throwsAfter(g.world(), -1));  // a negative wait ends next frame, like a zero one
    g.game.runFor(1);
    EXPECT_FALSE(bad.running());
    EXPECT_NE(hookFrame(g.game, "Thrower.done"), -1) << "the other routines of the component go on";
    EXPECT_EQ(hookFrame(g.game, "waiter.resumed"), 12);
    const auto logs = logTexts(*g.game.memoryTrace());
    ASSERT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& s) { return s.find("the bridge is out") != std::string::npos; }),
              2);
    EXPECT_THAT(logs.front(), HasSubstr("Thrower"));
    // The exception ends the routine without disabling the component that owns it.
    EXPECT_TRUE(p.isActiveAndEnabled());
}

// The due times lie within 0.0005 s, less than one 1/1024-s bucket of the scheduler, so the order
// has to come from the exact times and, for equal ones, from the order of starting. The delayed
// call takes its place among the routines by the same rule.
TEST(Routines, RoutinesDueInTheSameFrameResumeInTheOrderOfTheirDueTime) {
    RoutineGame g;
    Probe& p = g.probe("P");
    p.startRoutine(say(g.world(), "c", {0.5005}));
    p.startRoutine(say(g.world(), "a", {0.5}));
    p.startRoutine(say(g.world(), "b", {0.5003}));
    p.startRoutine(say(g.world(), "a2", {0.5}));  // same due time: in the order they began waiting
    p.invoke("Ping", 0.5001);
    g.game.runFor(0.25);
    p.startRoutine(say(g.world(), "d", {0.2502}));  // due at 0.5002, begun later
    // Drops the "begin" marks, so only the resumptions are compared.
    clearTrace(g.game);
    // The extra 1/60 s adds the frame after t = 0.5, by which the due times from 0.5001 to 0.5005
    // have all passed.
    g.game.runFor(0.25 + 1.0 / 60);
    EXPECT_THAT(hooks(g.game), ElementsAre("a.after0", "a2.after0", "P.Ping", "d.after0", "b.after0", "c.after0"));
}

// ---- Delayed calls ----------------------------------------------------------------------------

TEST(DelayedCalls, CountGameTimeAndSurviveDeactivation) {
    // The object is inactive from frame 15 to frame 45. Ping falls due in frame 30 and Tick in
    // frame 36, both in that stretch: the plain call is made, but a routine cannot be started
    // there.
    RoutineGame g;
    Probe& p = g.probe("P");
    p.invoke("Ping", 0.5);
    p.invoke("Tick", 0.6);  // a routine operation: calling it starts it
    g.game.runFor(0.25);
    p.gameObject().setActive(false);
    g.game.runFor(0.5);
    p.gameObject().setActive(true);
    g.game.runFor(0.5);
    EXPECT_EQ(hookFrame(g.game, "P.Ping"), 30) << "a delayed call goes on while its object is inactive";
    const auto logs = logTexts(*g.game.memoryTrace());
    EXPECT_THAT(logs, ::testing::Contains(HasSubstr("inactive")))
        << "the routine operation could not start on the inactive object, which is said";
}

// Three calls are due in frame 30. One loses its component, one its scene, which is replaced at
// the end of frame 1, and only the one on the kept object is made.
TEST(DelayedCalls, StopWhenTheComponentIsDestroyedOrItsSceneUnloads) {
    TempAssets assets;
    assets.scene("a", R"([{"name": "InScene", "components": [{"type": "Probe"}]}])");
    assets.scene("b", "[]");
    ProbeGame g(assets);
    ASSERT_TRUE(g.world().loadSceneNow(0));
    g.game.frame();
    Probe& doomed = g.world().createObject("Doomed").addComponent<Probe>();
    doomed.invoke("Ping", 0.5);
    // Takes the component, not its object: losing the Probe alone is enough to drop its call.
    g.world().destroy(doomed);
    g.world().findPath("InScene")->getComponent<Probe>()->invoke("Ping", 0.5);
    GameObject& kept = g.world().createObject("Kept");
    kept.addComponent<Probe>().invoke("Ping", 0.5);
    g.world().dontDestroyOnLoad(kept);
    g.world().loadScene(1);
    g.game.runFor(1);
    EXPECT_EQ(hookFrame(g.game, "Doomed.Ping"), -1);
    EXPECT_EQ(hookFrame(g.game, "InScene.Ping"), -1);
    EXPECT_EQ(hookFrame(g.game, "Kept.Ping"), 30) << "an object kept across the load keeps its calls";
}

// invoke() accepts any name; the failures reach the log and not the caller. Both calls are due at
// 0.1 s, so they are logged in the order they were made, and the component stays enabled.
TEST(DelayedCalls, AnUnknownOperationIsLogged) {
    RoutineGame g;
    Probe& p = g.probe("P");
    p.invoke("NoSuchThing", 0.1);
    p.invoke("Count", 0.1);  // needs an argument
    g.game.runFor(0.5);
    const auto logs = logTexts(*g.game.memoryTrace());
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_THAT(logs[0], HasSubstr("NoSuchThing"));
    EXPECT_THAT(logs[0], HasSubstr("P"));
    EXPECT_THAT(logs[1], HasSubstr("Count"));
    EXPECT_TRUE(g.world().findPath("P")->getComponent<Probe>()->isActiveAndEnabled());
}

}  // namespace
}  // namespace sc::test
