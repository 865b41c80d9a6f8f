#include "platform/core/Scheduler.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

#include <algorithm>
#include <cmath>

namespace sc {

namespace {
// Waits end when the clock is within a microsecond of their due time, so that a wait of 2 s
// started at 0 ends at the 120th 1/60-s frame despite the rounding of the running sum.
constexpr double kEpsilon = 1e-6;
constexpr uint64_t pack(uint32_t slot, uint32_t generation) { return (uint64_t(slot) << 32) | generation; }
}  // namespace

// ---- Timer wheel ---------------------------------------------------------------------------

int64_t Scheduler::TimerWheel::tickOf(double t) const {
    // Clock values are never negative, so truncation is the floor (and much cheaper).
    return t > 0 ? static_cast<int64_t>(t * kTicksPerSecond) : 0;
}

void Scheduler::TimerWheel::insert(const Entry& e) {
    const int64_t tick = std::max(tickOf(e.due), cursor_);
    ++size_;
    if (tick >= cursor_ + int64_t(kBuckets)) {
        overflow_.push(e);
        return;
    }
    buckets_[size_t(tick) & (kBuckets - 1)].push_back(e);
}

void Scheduler::TimerWheel::collectDue(double now, std::vector<Entry>& out) {
    const double limit = now + kEpsilon;
    const int64_t nowTick = std::max(tickOf(limit), cursor_);
    // Entries of the overflow heap that fall inside the window this pass leaves behind.
    while (!overflow_.empty() && tickOf(overflow_.top().due) < nowTick + int64_t(kBuckets)) {
        const Entry e = overflow_.top();
        overflow_.pop();
        buckets_[size_t(std::max(tickOf(e.due), cursor_)) & (kBuckets - 1)].push_back(e);
    }
    const int64_t last = std::min(nowTick, cursor_ + int64_t(kBuckets) - 1);
    std::vector<Entry>& nowBucket = buckets_[size_t(nowTick) & (kBuckets - 1)];
    for (int64_t t = cursor_; t <= last; ++t) {
        std::vector<Entry>& bucket = buckets_[size_t(t) & (kBuckets - 1)];
        size_t kept = 0;
        const size_t n = bucket.size();
        for (size_t i = 0; i < n; ++i) {
            const Entry& e = bucket[i];
            if (e.due <= limit) {
                out.push_back(e);
                --size_;
            } else if (t < nowTick && &bucket != &nowBucket && tickOf(e.due) <= nowTick) {
                nowBucket.push_back(e);  // not due yet, in a tick the cursor is leaving
            } else {
                bucket[kept++] = e;
            }
        }
        bucket.resize(kept);
    }
    cursor_ = nowTick;
}

void Scheduler::TimerWheel::clear() {
    for (auto& b : buckets_) b.clear();
    overflow_ = {};
    size_ = 0;
}

// ---- Scheduler -----------------------------------------------------------------------------

Scheduler::Scheduler(Log* log) : log_(log) {}

Scheduler::~Scheduler() {
    for (Hot& s : hot_)
        if (s.handle) s.handle.destroy();
}

uint32_t Scheduler::allocSlot() {
    if (!freeSlots_.empty()) {
        const uint32_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    hot_.emplace_back();
    cold_.emplace_back();
    return uint32_t(hot_.size() - 1);
}

void Scheduler::link(uint32_t slot, Component* owner) {
    Cold& s = cold_[slot];
    s.owner = owner;
    s.prev = 0;
    s.next = 0;
    if (!owner) return;
    s.next = owner->routineHead_;
    if (s.next) cold_[s.next].prev = slot;
    owner->routineHead_ = slot;
}

void Scheduler::unlink(uint32_t slot) {
    Cold& s = cold_[slot];
    if (!s.owner) return;
    if (s.prev) cold_[s.prev].next = s.next;
    else s.owner->routineHead_ = s.next;
    if (s.next) cold_[s.next].prev = s.prev;
    s.owner = nullptr;
    s.prev = s.next = 0;
}

RoutineHandle Scheduler::start(Routine routine, Component* owner, std::string_view name) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    const uint32_t slot = allocSlot();
    hot_[slot].handle = h;
    cold_[slot].name = std::string(name);
    link(slot, owner);
    ++live_;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    const RoutineHandle handle(this, slot, hot_[slot].generation);
    resume(slot);
    return handle;
}

RoutineHandle Scheduler::startChild(Routine routine, uint32_t parentSlot, uint32_t waiterSlot) {
    const RoutineHandle child = start(std::move(routine), cold_[parentSlot].owner);
    if (child.running()) waitRoutine(waiterSlot, child);
    return child;
}

bool Scheduler::running(const RoutineHandle& h) const {
    return h.scheduler() == this && current(h.slot(), h.generation());
}

void Scheduler::resume(uint32_t slot) {
    const Routine::Handle h = hot_[slot].handle;
    hot_[slot].executing = true;
    h.resume();
    Hot& s = hot_[slot];  // the table may have grown meanwhile
    s.executing = false;
    if (h.done()) finish(slot, true);
    else if (s.stopRequested) finish(slot, false);
}

void Scheduler::finish(uint32_t slot, bool resumeWaitersNow) {
    std::vector<uint64_t> waiters = std::move(cold_[slot].waiters);
    release(slot);
    for (uint64_t w : waiters) {
        const auto ws = uint32_t(w >> 32), wg = uint32_t(w);
        if (!current(ws, wg)) continue;
        if (resumeWaitersNow && !hot_[ws].executing) resume(ws);
        else frameWaiters_.push_back(Entry::make(0, ws, wg, Kind::Resume));
    }
}

void Scheduler::release(uint32_t slot) {
    unlink(slot);
    Hot& s = hot_[slot];
    const Routine::Handle h = s.handle;
    s.handle = {};
    s.executing = false;
    s.stopRequested = false;
    ++s.generation;
    cold_[slot].waiters.clear();
    cold_[slot].name.clear();
    freeSlots_.push_back(slot);
    --live_;
    if (h) h.destroy();
}

void Scheduler::stop(const RoutineHandle& handle) {
    if (!running(handle)) return;
    const uint32_t slot = handle.slot();
    if (hot_[slot].executing) {
        hot_[slot].stopRequested = true;  // it is on the stack: end it when it next waits
        return;
    }
    finish(slot, false);
}

void Scheduler::stopAll(Component& owner) {
    std::vector<uint32_t> owned;
    for (uint32_t s = owner.routineHead_; s; s = cold_[s].next) owned.push_back(s);
    for (uint32_t s : owned) stop(RoutineHandle(this, s, hot_[s].generation));
}

void Scheduler::push(TimerWheel& wheel, double now, double seconds, uint32_t slot, Kind kind) {
    const uint32_t generation = kind == Kind::Call ? callGenerations_[slot] : hot_[slot].generation;
    const Entry e = Entry::make(now + seconds, slot, generation, kind);
    // A wait that would end within this frame ends next frame instead.
    if (seconds <= kEpsilon) frameWaiters_.push_back(e);
    else wheel.insert(e);
}

void Scheduler::waitGame(uint32_t slot, double seconds) { push(game_, gameNow_, seconds, slot, Kind::Resume); }
void Scheduler::waitUnscaled(uint32_t slot, double seconds) {
    push(unscaled_, unscaledNow_, seconds, slot, Kind::Resume);
}
void Scheduler::waitFrame(uint32_t slot) {
    frameWaiters_.push_back(Entry::make(0, slot, hot_[slot].generation, Kind::Resume));
}
void Scheduler::waitRoutine(uint32_t slot, const RoutineHandle& target) {
    cold_[target.slot()].waiters.push_back(pack(slot, hot_[slot].generation));
}

void Scheduler::scheduleCall(Component& target, std::string op, double delay) {
    uint32_t slot;
    if (!freeCalls_.empty()) {
        slot = freeCalls_.back();
        freeCalls_.pop_back();
    } else {
        calls_.emplace_back();
        callGenerations_.push_back(1);
        slot = uint32_t(calls_.size() - 1);
    }
    calls_[slot] = Call{Ref<Component>(&target), std::move(op)};
    push(game_, gameNow_, delay, slot, Kind::Call);
}

void Scheduler::dispatch(const Entry& e) {
    const uint32_t slot = e.slot();
    if (e.kind() == Kind::Resume) {
        if (const Hot& h = hot_[slot]; h.generation == e.generation && h.handle && !h.executing) resume(slot);
        return;
    }
    if (callGenerations_[slot] != e.generation) return;
    Call call = std::move(calls_[slot]);
    calls_[slot] = {};
    ++callGenerations_[slot];
    freeCalls_.push_back(slot);
    if (Component* target = call.target.get(); target && !target->destroyed() && callHandler_)
        callHandler_(*target, call.op);
}

void Scheduler::runDue(double gameTime, double unscaledTime) {
    setNow(gameTime, unscaledTime);
    frameBatch_.swap(frameWaiters_);
    for (size_t i = 0; i < frameBatch_.size(); ++i) dispatch(frameBatch_[i]);
    frameBatch_.clear();
    due_.clear();
    game_.collectDue(gameTime, due_);
    unscaled_.collectDue(unscaledTime, due_);
    for (size_t i = 0; i < due_.size(); ++i) dispatch(due_[i]);
    due_.clear();
}

void Scheduler::reportException(uint32_t slot) {
    if (!log_) return;
    const Cold& s = cold_[slot];
    std::string who = s.owner ? s.owner->gameObject().path() : std::string("(no owner)");
    log_->error("a timed routine" + (s.name.empty() ? std::string() : " '" + s.name + "'") + " of " + who +
                " ended by an exception");
}

void Scheduler::forEachRoutine(const std::function<void(const RoutineInfo&)>& visit) const {
    for (size_t i = 1; i < hot_.size(); ++i)
        if (hot_[i].handle) visit(RoutineInfo{cold_[i].owner, cold_[i].name});
}

// ---- Awaitables ----------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() noexcept {
    if (scheduler) scheduler->reportException(slot);
}

bool RoutineHandle::running() const { return scheduler_ && scheduler_->running(*this); }

void RoutineHandle::Awaiter::await_suspend(Routine::Handle waiter) const {
    waiter.promise().scheduler->waitRoutine(waiter.promise().slot, *target);
}

bool Routine::ChildAwaiter::await_suspend(Routine::Handle waiter) {
    Scheduler* s = waiter.promise().scheduler;
    started = s->startChild(std::move(child), waiter.promise().slot, waiter.promise().slot);
    return started.running();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitGame(h.promise().slot, seconds); }
void WaitForSecondsUnscaled::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->waitUnscaled(h.promise().slot, seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitFrame(h.promise().slot); }

}  // namespace sc
