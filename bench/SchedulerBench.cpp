// The scheduler's cost per frame with a million routines waiting and a thousand due each
// frame, beside a plain loop that resumes the same thousand coroutines directly, and with ten
// thousand waiting (the cost per frame follows what is due, not what waits).
//
//   build/stormcity_bench --benchmark_filter=Frame

#include "platform/core/Routine.h"
#include "platform/core/Scheduler.h"

#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kWaiting = 1'000'000;
constexpr int kDuePerFrame = 1'000;
constexpr int kFramesPerCycle = kWaiting / kDuePerFrame;
constexpr double kDt = 1.0 / 60.0;

// Each routine wakes once every kFramesPerCycle frames; routine i first in frame i / kDuePerFrame.
// It counts its wake-ups, so the benchmark can check that every due routine was resumed (the
// count costs the scheduler's side a little; the plain loop does without it).
sc::Routine ticker(double firstWait, double period, int64_t* wakeUps) {
    co_await sc::WaitForSeconds(firstWait);
    for (;;) {
        ++*wakeUps;
        co_await sc::WaitForSeconds(period);
    }
}

// `waiting` routines, kDuePerFrame of them due in each frame.
void runSchedulerFrames(benchmark::State& state, int waiting) {
    auto scheduler = std::make_unique<sc::Scheduler>();
    const double period = double(waiting / kDuePerFrame) * kDt;
    int64_t wakeUps = 0;
    for (int i = 0; i < waiting; ++i) {
        const int frame = i / kDuePerFrame + 1;
        scheduler->start(ticker(frame * kDt - kDt / 2, period, &wakeUps), nullptr);
    }
    double now = 0;
    for (auto _ : state) {
        now += kDt;
        scheduler->runDue(now, now);
    }
    if (wakeUps != int64_t(state.iterations()) * kDuePerFrame)
        state.SkipWithError("the scheduler did not resume exactly the routines due in each frame");
    state.counters["resumed/frame"] = double(wakeUps) / double(state.iterations());
    state.counters["waiting"] = double(scheduler->routineCount());
    state.SetItemsProcessed(state.iterations() * kDuePerFrame);
}

void BM_SchedulerFrame(benchmark::State& state) { runSchedulerFrames(state, kWaiting); }
BENCHMARK(BM_SchedulerFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same thousand due in each frame with a hundredth of the routines waiting: what waits
// costs nothing per frame (what differs is only how much of it stays in the caches).
void BM_SchedulerFrameFewWaiting(benchmark::State& state) { runSchedulerFrames(state, kWaiting / 100); }
BENCHMARK(BM_SchedulerFrameFewWaiting)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same kind of coroutine frame, resumed by a loop that knows which ones to resume.
struct Plain {
    struct promise_type {
        Plain get_return_object() { return Plain{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

Plain plainTicker(double firstWait, double period) {
    double wait = firstWait;  // keep a frame of the same size as the ticker's
    for (;;) {
        co_await std::suspend_always{};
        benchmark::DoNotOptimize(wait);
        wait = period;
    }
}

void BM_PlainLoopFrame(benchmark::State& state) {
    std::vector<std::coroutine_handle<Plain::promise_type>> handles;
    handles.reserve(kWaiting);
    for (int i = 0; i < kWaiting; ++i) {
        handles.push_back(plainTicker(i * kDt, kFramesPerCycle * kDt).handle);
        handles.back().resume();
    }
    size_t frame = 0;
    for (auto _ : state) {
        const size_t first = (frame++ % kFramesPerCycle) * kDuePerFrame;
        for (size_t j = 0; j < kDuePerFrame; ++j) handles[first + j].resume();
    }
    for (auto h : handles) h.destroy();
    state.SetItemsProcessed(state.iterations() * kDuePerFrame);
}
BENCHMARK(BM_PlainLoopFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
