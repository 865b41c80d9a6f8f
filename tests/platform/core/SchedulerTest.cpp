// The scheduler on its own: clocks handed in by the test, routines owned by nobody.

#include "platform/core/Log.h"
#include "platform/core/Routine.h"
#include "platform/core/Scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace sc {
namespace {

using ::testing::ElementsAre;
using Seen = std::vector<std::string>;

// seen is held by reference and must outlive the wait; name is copied into the coroutine.
Routine waitThenSay(Seen& seen, std::string name, double seconds) {
    co_await WaitForSeconds(seconds);
    seen.push_back(name);
}

// Never ends by itself: it goes on until it is stopped.
Routine loopEvery(int& count, double seconds) {
    for (;;) {
        co_await WaitForSeconds(seconds);
        ++count;
    }
}

TEST(Scheduler, WaitsBeyondTheWheelAndLongFramesResumeInDueOrder) {
    Scheduler s;
    Seen seen;
    // The arguments are the game time and the unscaled time. This first call sets both clocks to
    // 0, so a wait of 70 is due at t = 70.
    s.runDue(0, 0);
    s.start(waitThenSay(seen, "300", 300), nullptr);
    s.start(waitThenSay(seen, "70", 70), nullptr);
    s.start(waitThenSay(seen, "65.5", 65.5), nullptr);
    s.start(waitThenSay(seen, "64", 64), nullptr);
    s.start(waitThenSay(seen, "1", 1), nullptr);
    s.start(waitThenSay(seen, "200", 200), nullptr);
    s.start(waitThenSay(seen, "200b", 200), nullptr);
    s.start(waitThenSay(seen, "1000", 1000), nullptr);
    EXPECT_EQ(s.waitingCount(), 8u);
    for (double t = 0.5; t <= 66; t += 0.5) s.runDue(t, t);
    EXPECT_THAT(seen, ElementsAre("1", "64", "65.5"));
    // Just short of 70: a wait that far ahead keeps its exact due time and is not rounded to
    // something coarser.
    s.runDue(69.99, 69.99);
    EXPECT_EQ(seen.size(), 3u);
    s.runDue(70, 70);
    EXPECT_EQ(seen.back(), "70");
    // Three waits fall due inside this one step. They still resume by due time, and the two at 200
    // in the order they were started.
    s.runDue(500, 500);  // one frame jumping over several minutes
    EXPECT_THAT(seen, ElementsAre("1", "64", "65.5", "70", "200", "200b", "300"));
    s.runDue(999.9999, 999.9999);
    EXPECT_EQ(seen.size(), 7u);
    s.runDue(1000, 1000);
    EXPECT_EQ(seen.back(), "1000");
    EXPECT_EQ(s.routineCount(), 0u);
}

// The due times wrap at 200: for i = 3, 4 and 5 they are 7.3704, 7.3702 and 7.37, and for i = 86,
// where 28 * 7.37 = 206.36, 6.36. Starting order and due order thus differ all the time.
TEST(Scheduler, ManyRoutinesResumeInDueOrderAcrossBucketsAndTheOverflow) {
    Scheduler s;
    std::vector<double> dues;
    std::vector<double> resumed;
    // Due times spread over 0..200 s, out of order; each three in a row share a 1/1024-s bucket
    // and come latest first.
    for (int i = 0; i < 3000; ++i) dues.push_back(std::fmod((i / 3) * 7.37, 200.0) + (2 - i % 3) * 0.0002);
    s.runDue(0, 0);
    for (double d : dues)
        s.start([](std::vector<double>& out, double due) -> Routine {
            co_await WaitForSeconds(due);
            out.push_back(due);
        }(resumed, d),
                nullptr);
    double now = 0;
    // The limit of 300 s is well past the last due time, so a routine that is lost fails the
    // assertion below and does not hang the test.
    while (resumed.size() < dues.size() && now < 300) {
        now += 1.0 / 30;
        s.runDue(now, now);
    }
    ASSERT_EQ(resumed.size(), dues.size());
    EXPECT_TRUE(std::is_sorted(resumed.begin(), resumed.end()));
}

TEST(Scheduler, TheWheelStaysSmallForAFewWaitsAndWidensForManyKeepingTiesInOrder) {
    Scheduler s;
    s.runDue(0, 0);
    const size_t small = s.wheelBuckets();
    Seen few;
    // Due from 2 to 11 s. They are still waiting when the wheel widens, and the last check makes
    // sure none of them was lost on the way.
    for (int i = 0; i < 10; ++i) s.start(waitThenSay(few, std::to_string(i), 2.0 + i), nullptr);
    s.runDue(1.0 / 60, 1.0 / 60);
    EXPECT_EQ(s.wheelBuckets(), small) << "a handful of routines beyond its reach wait in the overflow";

    // Many at once, in 50 due times with 40 routines each: each due time's routines resume in
    // the order they began waiting, across the widening.
    std::vector<int> resumed;
    // The waits run from 3 to 15.25 s, and i % 50 selects one of them, so routines 0, 50, 100 and
    // so on are all due together.
    for (int i = 0; i < 2000; ++i)
        s.start([](std::vector<int>& out, int index, double wait) -> Routine {
            co_await WaitForSeconds(wait);
            out.push_back(index);
        }(resumed, i, 3.0 + (i % 50) * 0.25),
                nullptr);
    double now = 1.0 / 60;
    while (resumed.size() < 2000 && now < 30) {
        now += 1.0 / 60;
        s.runDue(now, now);
    }
    EXPECT_GT(s.wheelBuckets(), small);
    ASSERT_EQ(resumed.size(), 2000u);
    // Sorts by due time first and by starting order second: 0, 50, ... 1950, then 1, 51 and so on.
    EXPECT_TRUE(std::is_sorted(resumed.begin(), resumed.end(), [](int a, int b) {
        return std::pair(a % 50, a) < std::pair(b % 50, b);
    }));
    EXPECT_EQ(few.size(), 10u);
}

TEST(Scheduler, ARoutineIsLabelledWithItsNameOrWhereItWasStarted) {
    Scheduler s;
    Seen seen;
    s.start(waitThenSay(seen, "named", 1), nullptr, "Countdown");
    // Predicts the line of the start() call below and has to stay directly above it.
    const int line = __LINE__ + 1;
    s.start(waitThenSay(seen, "unnamed", 1), nullptr);
    std::vector<std::string> labels;
    s.forEachRoutine([&](const Scheduler::RoutineInfo& r) { labels.push_back(r.label()); });
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "Countdown");
    EXPECT_THAT(labels[1], ::testing::StartsWith("SchedulerTest.cpp:" + std::to_string(line) + " (in "));
    // TestBody is the method GoogleTest generates for a TEST, and so the function the routine is
    // started from.
    EXPECT_THAT(labels[1], ::testing::HasSubstr("TestBody"));
}

// The end of the second wait, a billionth of a second after t = 1, counts as reached at t = 1, but
// only in the following frame. Otherwise a loop of tiny waits could keep a single frame busy
// without end.
TEST(Scheduler, AWaitNeverEndsInTheFrameItBegan) {
    Scheduler s;
    Seen seen;
    s.runDue(0, 0);
    s.start([](Seen& out) -> Routine {
        co_await WaitForSeconds(1);
        out.push_back("a");
        co_await WaitForSeconds(1e-9);  // begun while the frame at t=1 runs
        out.push_back("b");
        // Begun at t = 1 and due at 1.0004, in a bucket the scheduler has already reached: it must
        // look there again, and still hold the routine back at 1.0003.
        co_await WaitForSeconds(0.0004);  // inside the same 1/1024-s bucket
        out.push_back("c");
    }(seen),
            nullptr);
    s.runDue(1, 1);
    EXPECT_THAT(seen, ElementsAre("a"));
    s.runDue(1, 1);  // the next frame, no time passed (time scale 0)
    EXPECT_THAT(seen, ElementsAre("a", "b"));
    s.runDue(1.0003, 1.0003);
    EXPECT_THAT(seen, ElementsAre("a", "b"));
    s.runDue(1.0004, 1.0004);
    EXPECT_THAT(seen, ElementsAre("a", "b", "c"));
}

// Both handles name the same slot, so the slot alone cannot tell whose wait has come due. The old
// routine's wait ends at 0.5, and if it were taken for the new one's, "fresh" would be recorded
// 1.5 s early.
TEST(Scheduler, AStoppedRoutinesOldWaitDoesNotWakeTheRoutineThatTakesItsPlace) {
    Scheduler s;
    Seen seen;
    s.runDue(0, 0);
    int ticks = 0;
    const RoutineHandle old = s.start(loopEvery(ticks, 0.5), nullptr);
    s.stop(old);
    EXPECT_FALSE(old.running());
    const RoutineHandle fresh = s.start(waitThenSay(seen, "fresh", 2), nullptr);
    EXPECT_EQ(fresh.slot(), old.slot()) << "the test needs the slot to be reused";
    for (double t = 0.25; t < 2; t += 0.25) s.runDue(t, t);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ticks, 0);
    s.runDue(2, 2);
    EXPECT_THAT(seen, ElementsAre("fresh"));
    s.stop(old);  // stale handles are harmless
    s.stop(fresh);
}

// Infinity and NaN have no due time that can be reached, and 1e300 s is far too large for a bucket
// number in a 64-bit integer. All three must simply stay waiting, however far the clock jumps,
// without holding up the ordinary wait beside them.
TEST(Scheduler, EndlessWaitsNeverEndAndCanBeStopped) {
    Scheduler s;
    Seen seen;
    s.runDue(0, 0);
    const RoutineHandle inf = s.start(waitThenSay(seen, "inf", std::numeric_limits<double>::infinity()), nullptr);
    const RoutineHandle nan = s.start(waitThenSay(seen, "nan", std::nan("")), nullptr);
    const RoutineHandle huge = s.start(waitThenSay(seen, "huge", 1e300), nullptr);
    s.start(waitThenSay(seen, "one", 1), nullptr);
    for (double t : {1.0, 1e6, 1e12}) s.runDue(t, t);
    EXPECT_THAT(seen, ElementsAre("one"));
    EXPECT_TRUE(inf.running() && nan.running() && huge.running());
    s.stop(inf);
    s.stop(nan);
    s.stop(huge);
    EXPECT_EQ(s.routineCount(), 0u);
}

TEST(Scheduler, GameAndUnscaledClocksAreSeparate) {
    Scheduler s;
    Seen seen;
    s.runDue(0, 0);
    s.start(waitThenSay(seen, "game", 1), nullptr);
    s.start([](Seen& out) -> Routine {
        co_await WaitForSecondsUnscaled(1);
        out.push_back("unscaled");
    }(seen),
            nullptr);
    // The unscaled clock reaches 1 while game time is only at 0.5, as with a time scale of one
    // half.
    s.runDue(0.5, 1);
    EXPECT_THAT(seen, ElementsAre("unscaled"));
    s.runDue(1, 1.5);
    EXPECT_THAT(seen, ElementsAre("unscaled", "game"));
}

}  // namespace
}  // namespace sc
