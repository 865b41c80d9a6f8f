/*
 * Resumes coroutines and runs delayed calls when their clock time comes. start() gives a routine a
 * slot in two parallel tables and runs it to its first wait; a timed wait becomes an entry holding
 * slot and generation, kept in a timer wheel or, when very short, in the frame list. Once per
 * frame runDue() dispatches the frame batch, then the game wheel, then the unscaled wheel. An
 * entry whose generation no longer matches its slot is dropped, so ending a routine needs no
 * search for its entries. Ended routines pass through finish(), which frees the slot and wakes the
 * routines waiting for it.
 */
#include "platform/core/Scheduler.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"

#include <algorithm>
#include <exception>

namespace sc {

namespace {
// Slot 5 with generation 3 packs to 0x500000003; finish() takes the two halves apart again.
constexpr uint64_t pack(uint32_t slot, uint32_t generation) { return (uint64_t(slot) << 32) | generation; }
}  // namespace

// ---- Timer wheel ---------------------------------------------------------------------------

void Scheduler::TimerWheel::append(Bucket& b, const Entry* from, size_t count) {
    // A bucket without storage is empty, so a spare may replace it whole. Callers pass at least
    // one entry, which `size - 1` below relies on.
    if (b.capacity == 0) takeSpare(b);
    const size_t need = b.size + count;
    if (need > b.capacity) {
        // Doubling keeps repeated appends cheap: a full bucket of 64 that needs room for 65 gets
        // 128.
        const auto capacity = uint32_t(std::max<size_t>({need, size_t(b.capacity) * 2, 64}));
        auto grown = std::make_unique_for_overwrite<Entry[]>(capacity);
        std::copy(b.data.get(), b.data.get() + b.size, grown.get());
        b.data = std::move(grown);
        b.capacity = capacity;
    }
    std::copy(from, from + count, b.data.get() + b.size);
    b.size = uint32_t(need);
    b.lastDue = b.data[b.size - 1].due;
}

void Scheduler::TimerWheel::insertSlow(Bucket& b, const Entry& e) {
    // The append may move the storage, so pointers are taken only afterwards. With due times 1, 3
    // and a new 2 it gives 1, 3, 2; the search finds the 3, the shift makes 1, 3, 3 and the write
    // 1, 2, 3.
    append(b, &e, 1);
    // After every entry due at the same time or earlier: those began waiting first.
    Entry* first = b.data.get();
    Entry* last = first + b.size - 1;
    Entry* at = std::upper_bound(first, last, e.due, [](double due, const Entry& x) { return due < x.due; });
    std::copy_backward(at, last, last + 1);
    *at = e;
    // append() set this to the new entry's due time, which is too early when a later entry stays
    // last.
    b.lastDue = b.data[b.size - 1].due;
}

void Scheduler::TimerWheel::addSlow(const Entry& e) {
    const auto capacity = uint32_t(std::max<size_t>(size_t(added_.capacity) * 2, 256));
    auto grown = std::make_unique_for_overwrite<Entry[]>(capacity);
    std::copy(added_.data.get(), added_.data.get() + added_.size, grown.get());
    added_.data = std::move(grown);
    added_.capacity = capacity;
    added_.data[added_.size++] = e;
}

void Scheduler::TimerWheel::flush() {
    // Runs of entries for the same bucket (the common case: routines resumed together wait
    // the same time) are appended with the bucket's size and last due time in registers;
    // through memory, each entry would wait for the store of the one before.
    const Entry* e = added_.data.get();
    // Neither insert() nor insertOverflow() touches added_, so both pointers hold for the whole
    // pass.
    const Entry* const end = e + added_.size;
    while (e != end) {
        if (!near(e->due)) {
            insertOverflow(*e++);
            continue;
        }
        // Due 2.0 s is tick 2048, place 0 of 256 buckets. A tick already passed is moved up to the
        // cursor, since its own bucket would wait until the wheel comes round again.
        const int64_t tick = std::max(static_cast<int64_t>(e->due * kTicksPerSecond), cursor_);
        Bucket& b = buckets_[size_t(tick) & mask_];
        const double tickEnd = double(tick + 1) / kTicksPerSecond;
        Entry* const data = b.data.get();
        uint32_t size = b.size;
        const uint32_t capacity = b.capacity;
        double last = b.lastDue;
        const Entry* const first = e;
        const double tickStart = tick == cursor_ ? -kEndless : double(tick) / kTicksPerSecond;  // (earlier ones wait in the cursor's)
        while (e != end && e->due >= last && e->due >= tickStart && e->due < tickEnd && size < capacity) {
            data[size++] = *e;
            last = e->due;
            ++e;
        }
        size_ += size_t(e - first);
        // Written back before insert() below, which reads and changes the same bucket.
        b.size = size;
        b.lastDue = last;
        if (e == first) {  // out of order, a full bucket or one without storage yet
            insert(e->due, e->slotAndKind, e->generation);
            ++e;
        }
    }
    added_.size = 0;
}

void Scheduler::TimerWheel::giveSpare(Bucket&& b) {
    // A few emptied buffers are kept for the buckets that fill next; more are not needed.
    constexpr size_t kKept = 32;
    // A buffer that is not kept stays with the caller's bucket and is freed with it.
    if (spare_.size() >= kKept || b.capacity == 0) return;
    b.size = 0;
    b.lastDue = -kEndless;
    spare_.push_back(std::move(b));
}

void Scheduler::TimerWheel::insertOverflow(const Entry& e) {
    overflow_.push_back(Late{e, lateOrder_++});
    // Ordering by `later` puts the earliest due entry at the front, where migrateOverflow() and
    // runAll() look for it.
    std::push_heap(overflow_.begin(), overflow_.end(), later);
}

void Scheduler::TimerWheel::grow() {
    // Four times wider until the overflow fits (the benchmark's million waits: 64 s at once).
    // Each tick in reach keeps its bucket; only the buckets' places change.
    size_t count = buckets_.size();
    while (count < kMaxBuckets && count < overflow_.size()) count *= 4;
    // Starting from 256, 1000 overflow entries give 1024 buckets and 5000 give 16384. The count
    // stays a power of two, which the mask needs.
    count = std::min<size_t>(count, kMaxBuckets);
    std::vector<Bucket> wider(count);
    const size_t mask = count - 1;
    // These consecutive ticks visit each old bucket exactly once, and no two of them share a place
    // in the wider table.
    for (int64_t t = cursor_; t < cursor_ + int64_t(buckets_.size()); ++t)
        wider[size_t(t) & mask] = std::move(buckets_[size_t(t) & mask_]);
    buckets_ = std::move(wider);
    mask_ = mask;
    // The cursor stays, but the horizon depends on the bucket count. It must move before
    // migrateOverflow(), or insert() would send entries straight back to the overflow.
    setCursor(cursor_);
    migrateOverflow();
}

void Scheduler::TimerWheel::migrateOverflow() {
    // Everything within the wheel's reach now moves into its bucket, in due order.
    while (!overflow_.empty() && tickOf(overflow_.front().entry.due) - cursor_ < int64_t(buckets_.size())) {
        std::pop_heap(overflow_.begin(), overflow_.end(), later);
        const Entry e = overflow_.back().entry;
        overflow_.pop_back();
        // The loop's test agrees with near(), so the entry lands in a bucket and the loop comes to
        // an end.
        insert(e.due, e.slotAndKind, e.generation);
    }
}

// ---- Scheduler -----------------------------------------------------------------------------

Scheduler::Scheduler(Log* log) : log_(log) {}

Scheduler::~Scheduler() {
    // release() clears the handle of an ended routine, so its frame is not destroyed twice.
    for (Hot& s : hot_)
        if (s.handle) s.handle.destroy();
}

// Both tables grow together, so one slot indexes both. Growth moves them: references into either
// do not survive this call. A reused slot already had its generation raised by release().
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

void Scheduler::link(uint32_t slot, Component* owner, Component* user) {
    Cold& s = cold_[slot];
    s.owner = owner;
    // Slot 0 means "none", so a zero ends the list on either side. New routines go in front.
    s.prev = s.next = 0;
    if (owner) {
        s.next = owner->routineHead_;
        if (s.next) cold_[s.next].prev = slot;
        owner->routineHead_ = slot;
    }
    // A routine running its owner's own method is already reached by stopAll(); only a different
    // component needs this second list.
    s.user = user != owner ? user : nullptr;
    s.userPrev = s.userNext = 0;
    if (s.user) {
        s.userNext = s.user->usedByRoutineHead_;
        if (s.userNext) cold_[s.userNext].userPrev = slot;
        s.user->usedByRoutineHead_ = slot;
    }
}

void Scheduler::unlink(uint32_t slot) {
    Cold& s = cold_[slot];
    if (s.owner) {
        if (s.prev) cold_[s.prev].next = s.next;
        else s.owner->routineHead_ = s.next;
        if (s.next) cold_[s.next].prev = s.prev;
    }
    if (s.user) {
        if (s.userPrev) cold_[s.userPrev].userNext = s.userNext;
        else s.user->usedByRoutineHead_ = s.userNext;
        if (s.userNext) cold_[s.userNext].userPrev = s.userPrev;
    }
    s.owner = s.user = nullptr;
    s.prev = s.next = s.userPrev = s.userNext = 0;
}

RoutineHandle Scheduler::start(Routine routine, Component* owner, std::string_view name, SourceLocation where) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    Component* const user = h.promise().self;  // read before `slot` takes its place
    const uint32_t slot = allocSlot();
    hot_[slot].handle = h;
    cold_[slot].name = std::string(name);
    cold_[slot].where = where;
    link(slot, owner, user);
    ++live_;
    // The awaitables find their scheduler and slot through the promise, so both are set before the
    // first resume().
    h.promise().scheduler = this;
    h.promise().slot = slot;
    // Made before resume(): a routine that ends without waiting raises its slot's generation, and
    // this handle then reads as not running.
    const RoutineHandle handle(this, slot, hot_[slot].generation);
    resume(slot);
    return handle;
}

RoutineHandle Scheduler::startChild(Routine routine, uint32_t parentSlot, uint32_t waiterSlot) {
    // The child gets the parent's owner, so stopAll() reaches both.
    const RoutineHandle child = start(std::move(routine), cold_[parentSlot].owner, {}, cold_[parentSlot].where);
    // A child that ended inside start() has already been through finish(), so a waiter added now
    // would never be woken.
    if (child.running()) waitRoutine(waiterSlot, child);
    return child;
}

bool Scheduler::running(const RoutineHandle& h) const {
    return h.scheduler() == this && current(h.slot(), h.generation());
}

void Scheduler::finish(uint32_t slot, bool resumeWaitersNow) {
    // Taken out first, because release() clears the list and frees the slot for reuse.
    std::vector<uint64_t> waiters = std::move(cold_[slot].waiters);
    release(slot);
    for (uint64_t w : waiters) {
        const auto ws = uint32_t(w >> 32), wg = uint32_t(w);
        if (!current(ws, wg)) continue;
        // After a normal end the waiters go on at once, inside this call. After a stop, or when
        // the waiter is itself on the stack, they join the frame waits.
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
    // Entries still lying in a wheel or frame list keep the old generation, and dispatch() drops
    // them when they come up.
    ++s.generation;
    cold_[slot].waiters.clear();
    cold_[slot].name.clear();
    freeSlots_.push_back(slot);
    --live_;
    // Destroyed last: this runs the destructors of the routine's locals, which may call back into
    // the scheduler. The slot and lists are settled by then, and `s` is not used again.
    if (h) h.destroy();
}

void Scheduler::stop(const RoutineHandle& handle) {
    // An ended routine or another scheduler's handle is ignored.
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
    // Copied first, because stop() can unlink a slot and zero the `next` this walk follows.
    for (uint32_t s = owner.routineHead_; s; s = cold_[s].next) owned.push_back(s);
    for (uint32_t s : owned) stop(RoutineHandle(this, s, hot_[s].generation));
}

void Scheduler::stopRoutinesUsing(Component& component) {
    std::vector<uint32_t> using_;
    for (uint32_t s = component.usedByRoutineHead_; s; s = cold_[s].userNext) using_.push_back(s);
    for (uint32_t s : using_) stop(RoutineHandle(this, s, hot_[s].generation));
}

// push() comes here when a wait is too short or its due time too far. Frame waits run in the order
// queued, so `due` does not sort them.
void Scheduler::pushSlow(TimerWheel&, double due, double seconds, uint32_t slot) {
    // A wait that would end within this frame ends next frame instead.
    if (seconds <= kEpsilon) frameWaiters_.push_back(Entry::make(due, slot, hot_[slot].generation, Kind::Resume));
    // Otherwise it is never due (infinite, too far or not a number): no entry is kept and the
    // routine waits until it is stopped.
}

void Scheduler::waitRoutine(uint32_t slot, const RoutineHandle& target) {
    // The target must be running, since its finish() is what wakes the waiter; startChild() checks
    // this first.
    cold_[target.slot()].waiters.push_back(pack(slot, hot_[slot].generation));
}

void Scheduler::scheduleCall(Component& target, std::string op, double delay) {
    if (!(delay <= kEndless)) return;  // never due (infinite or not a number): nothing to keep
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
    // At game time 10 a delay of 2 is due at 12. Calls have slots and generations of their own,
    // told apart from routines by the entry's kind.
    const Entry e = Entry::make(gameNow_ + delay, slot, callGenerations_[slot], Kind::Call);
    if (delay <= kEpsilon) frameWaiters_.push_back(e);
    else game_.add(e.due, e.slotAndKind, e.generation);
}

void Scheduler::dispatchCall(const Entry& e) {
    const uint32_t slot = e.slot();
    if (callGenerations_[slot] != e.generation) return;
    // Moved out and the slot recycled before the handler runs, since the handler may schedule
    // calls that reuse this slot or move the table.
    Call call = std::move(calls_[slot]);
    calls_[slot] = {};
    ++callGenerations_[slot];
    freeCalls_.push_back(slot);
    if (Component* target = call.target.get(); target && !target->destroyed() && callHandler_)
        callHandler_(*target, call.op);
}

void Scheduler::beginFrame(double gameTime, double unscaledTime) {
    setNow(gameTime, unscaledTime);
    if (frameBatch_.empty()) {
        frameBatch_.swap(frameWaiters_);
    } else {
        // A batch that has not run yet keeps its place ahead of the newer waits.
        frameBatch_.insert(frameBatch_.end(), frameWaiters_.begin(), frameWaiters_.end());
        frameWaiters_.clear();
    }
    frameBegun_ = true;
}

void Scheduler::runDue(double gameTime, double unscaledTime) {
    if (!frameBegun_) beginFrame(gameTime, unscaledTime);
    else setNow(gameTime, unscaledTime);
    frameBegun_ = false;
    // Frame waits of this frame first; what they queue now is for the next frame.
    for (size_t i = 0; i < frameBatch_.size(); ++i) dispatch(frameBatch_[i]);
    frameBatch_.clear();
    auto run = [this](const Entry& e) { dispatch(e); };
    // The margin absorbs rounding: at clock 1.9999995 the limit is 2.0000005, so a wait due at 2.0
    // ends now.
    game_.runDue(gameTime + kEpsilon, run);
    unscaled_.runDue(unscaledTime + kEpsilon, run);
}

void Scheduler::reportException(uint32_t slot) {
    if (!log_) return;
    std::string what = "an exception of an unknown kind";
    try {
        // Rethrowing gives access to the message; anything not derived from std::exception keeps
        // the default text.
        if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    // The owner and name are still in place, because resume() calls finish() only after the
    // routine has returned to it.
    const Cold& s = cold_[slot];
    const std::string who = s.owner ? s.owner->gameObject().path() : std::string("(no owner)");
    log_->error("a timed routine" + (s.name.empty() ? std::string() : " '" + s.name + "'") + " of " + who +
                " ended by an exception: " + what);
}

std::string Scheduler::RoutineInfo::label() const {
    if (!name.empty()) return std::string(name);
    const std::string_view file = where.file_name();
    const size_t slash = file.find_last_of('/');
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1)) + ":" +
           std::to_string(where.line()) + " (in " + where.function_name() + ")";
}

void Scheduler::forEachRoutine(const std::function<void(const RoutineInfo&)>& visit) const {
    // Goes in slot order, which is not starting order once slots are reused. The name is a view
    // into the table, so a visitor that keeps it must copy it.
    for (size_t i = 1; i < hot_.size(); ++i)
        if (hot_[i].handle) visit(RoutineInfo{cold_[i].owner, cold_[i].name, cold_[i].where});
}

// ---- Awaitables ----------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() noexcept {
    // The scheduler is null until start() sets it. As the function is noexcept, an exception
    // escaping the report would terminate the program.
    if (scheduler) scheduler->reportException(slot);
}

bool RoutineHandle::running() const { return scheduler_ && scheduler_->running(*this); }

void RoutineHandle::Awaiter::await_suspend(Routine::Handle waiter) const {
    // Returning void leaves the waiter suspended in every case, until the target's finish() wakes
    // it.
    waiter.promise().scheduler->waitRoutine(waiter.promise().slot, *target);
}

bool Routine::ChildAwaiter::await_suspend(Routine::Handle waiter) {
    Scheduler* s = waiter.promise().scheduler;
    started = s->startChild(std::move(child), waiter.promise().slot, waiter.promise().slot);
    // False means the child ended without waiting, and the parent then carries on at once instead
    // of suspending.
    return started.running();
}

}  // namespace sc
