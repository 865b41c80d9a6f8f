#pragma once
// The scheduler of timed routines and delayed calls.
//
// Waiting entries sit in a timer wheel of 1/1024-s buckets (later ones in an overflow heap), so
// a frame costs what is due in it, not what is waiting. The wheel reaches 1/4 s ahead while a
// handful of routines wait (the gameplay's case: 6 KB a clock) and grows, up to 64 s ahead
// (1.5 MB), when more wait beyond its reach than it has buckets. Each bucket is
// kept in order of due time, so routines due in the same frame resume in order of their due
// time, and those due at the same time in the order they began waiting. A wait never ends in
// the frame in which it began: a wait of (about) zero seconds ends next frame, like a frame
// wait, wherever in the frame it began. A wait that can never end (infinite or not a number)
// holds its routine until it is stopped.
//
// The hot path (a routine resumed, running to its next WaitForSeconds, queued again) is
// inline in the routine's own body and only appends the new wait to a short list; the wheel
// sorts that list into its buckets once per frame, in a tight loop. Measured in
// bench/SchedulerBench.cpp against a loop that resumes the same number of coroutines directly.

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/SourceLocation.h"

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sc {

class Component;
class Log;

class Scheduler {
public:
    // Runs a delayed call: the component and its registered operation's name.
    using CallHandler = std::function<void(Component&, const std::string&)>;

    explicit Scheduler(Log* log = nullptr);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void setLog(Log* log) { log_ = log; }
    void setCallHandler(CallHandler handler) { callHandler_ = std::move(handler); }

    // Starts `routine` owned by `owner` (null: owned by nobody, never stopped by the runtime)
    // and runs it up to its first wait. The inspector shows `name`, or else `where` it was started.
    RoutineHandle start(Routine routine, Component* owner, std::string_view name = {},
                        SourceLocation where = SourceLocation::current());
    void stop(const RoutineHandle& handle);
    // Stops every routine `owner` owns (its object was deactivated or destroyed).
    void stopAll(Component& owner);
    // Stops every routine running a method of `component` that another component owns: called
    // when `component` is destroyed, since such a routine would go on in freed memory.
    void stopRoutinesUsing(Component& component);
    bool running(const RoutineHandle& handle) const;

    // Delayed call of operation `op` on `target` after `delay` seconds of game time.
    void scheduleCall(Component& target, std::string op, double delay);

    // Marks the start of a frame at these clock values (seconds): frame waits begun before
    // this call end in this frame's runDue, those begun after it in the next frame's.
    void beginFrame(double gameTime, double unscaledTime);
    // Resumes everything due at these clock values (seconds). Called once per frame; a frame
    // that did not call beginFrame() begins here.
    void runDue(double gameTime, double unscaledTime);

    // The clock values of the frame being run; waits count from them.
    void setNow(double gameTime, double unscaledTime) {
        gameNow_ = gameTime;
        unscaledNow_ = unscaledTime;
    }

    size_t routineCount() const { return live_; }
    size_t waitingCount() const {
        return game_.size() + unscaled_.size() + frameWaiters_.size() + frameBatch_.size();
    }
    // Buckets of the two timer wheels (game and unscaled time): what the wheels take in memory.
    size_t wheelBuckets() const { return game_.bucketCount() + unscaled_.bucketCount(); }
    struct RoutineInfo {
        const Component* owner;
        std::string_view name;
        SourceLocation where;  // the call that started it (a child: its parent's)
        // The name, or "File.cpp:42 (in function)" of where it was started.
        std::string label() const;
    };
    void forEachRoutine(const std::function<void(const RoutineInfo&)>& visit) const;

    // ---- used by the awaitables ----
    [[gnu::always_inline]] void waitGame(uint32_t slot, double seconds) { push(game_, gameNow_, seconds, slot); }
    void waitUnscaled(uint32_t slot, double seconds) { push(unscaled_, unscaledNow_, seconds, slot); }
    void waitFrame(uint32_t slot) { frameWaiters_.push_back(Entry::make(0, slot, hot_[slot].generation, Kind::Resume)); }
    void waitRoutine(uint32_t slot, const RoutineHandle& target);
    RoutineHandle startChild(Routine routine, uint32_t parentSlot, uint32_t waiterSlot);
    // Called from inside the routine's exception handler: logs the exception's message.
    void reportException(uint32_t slot);

private:
    // Waits end when the clock is within a microsecond of their due time, so that a wait of
    // 2 s started at 0 ends at the 120th 1/60-s frame despite the rounding of the running sum.
    static constexpr double kEpsilon = 1e-6;
    // Due times from here on (seconds; also infinity and NaN) never come.
    static constexpr double kEndless = 1e15;

    enum class Kind : uint8_t { Resume,
                                Call };
    // 16 bytes: a frame's due entries are read and written in bulk.
    struct Entry {
        double due;
        uint32_t slotAndKind;  // slot, with the top bit set for a delayed call
        uint32_t generation;
        uint32_t slot() const { return slotAndKind & 0x7fffffffu; }
        Kind kind() const { return (slotAndKind >> 31) ? Kind::Call : Kind::Resume; }
        static Entry make(double due, uint32_t slot, uint32_t generation, Kind kind) {
            return Entry{due, slot | (kind == Kind::Call ? 0x80000000u : 0u), generation};
        }
    };

    class TimerWheel {
    public:
        static constexpr double kTicksPerSecond = 1024.0;
        static constexpr uint32_t kMinBuckets = 1u << 8;   // 1/4 s ahead
        static constexpr uint32_t kMaxBuckets = 1u << 16;  // 64 s ahead

        // Queues an entry, due (seconds, finite, positive, below kEndless) after the frame
        // being run. The routine's own hot path: the entry is written in place to a short
        // list that the next flush() sorts into the buckets, in a tight loop of its own.
        [[gnu::always_inline]] void add(double due, uint32_t slotAndKind, uint32_t generation) {
            if (added_.size < added_.capacity) [[likely]] {
                Entry& e = added_.data[added_.size++];
                e.due = due;
                e.slotAndKind = slotAndKind;
                e.generation = generation;
                return;
            }
            addSlow(Entry{due, slotAndKind, generation});
        }
        // Puts every queued entry into its bucket, in the order they were queued.
        void flush();
        // Whether `due` (seconds) falls within the wheel's reach (false for infinity and NaN).
        bool near(double due) const { return due < horizon_; }
        // `due` (seconds) is finite, positive and below kEndless.
        void insert(double due, uint32_t slotAndKind, uint32_t generation) {
            if (near(due)) [[likely]]
                insertNear(due, slotAndKind, generation);
            else insertOverflow(Entry{due, slotAndKind, generation});
        }
        // `due` is near(). Fields are written in place: an Entry built first and copied costs
        // a stalled store-to-load forward.
        [[gnu::always_inline]] void insertNear(double due, uint32_t slotAndKind, uint32_t generation) {
            int64_t tick = static_cast<int64_t>(due * kTicksPerSecond);
            if (tick < cursor_) tick = cursor_;
            ++size_;
            Bucket& b = buckets_[size_t(tick) & mask_];
            if (due >= b.lastDue && b.size < b.capacity) [[likely]] {
                Entry& e = b.data[b.size++];
                e.due = due;
                e.slotAndKind = slotAndKind;
                e.generation = generation;
                b.lastDue = due;
                return;
            }
            insertSlow(b, Entry{due, slotAndKind, generation});
        }
        // Hands every entry due by `limit` (seconds) to `dispatch`, in order of due time. The
        // dispatcher may insert new entries (due after `limit`) while it runs.
        template <class Dispatch>
        void runDue(double limit, Dispatch&& dispatch);
        size_t size() const { return size_ + overflow_.size() + added_.size; }
        size_t bucketCount() const { return buckets_.size(); }

    private:
        // The entries of one tick, in order of due time (equal ones first come, first served).
        struct Bucket {
            std::unique_ptr<Entry[]> data;
            uint32_t size = 0;
            uint32_t capacity = 0;
            double lastDue = -kEndless;  // of the last entry; below any due time when empty
        };
        struct Late {  // an overflow entry; `order` keeps equal due times first come, first served
            Entry entry;
            uint64_t order;
        };
        static bool later(const Late& a, const Late& b) {
            return a.entry.due > b.entry.due || (a.entry.due == b.entry.due && a.order > b.order);
        }
        static int64_t tickOf(double t) { return t > 0 ? static_cast<int64_t>(t * kTicksPerSecond) : 0; }
        void insertSlow(Bucket& b, const Entry& e);
        void addSlow(const Entry& e);
        void append(Bucket& b, const Entry* from, size_t count);
        // Storage for an empty bucket: the one run last (still in the cache), if any.
        void takeSpare(Bucket& b) {
            if (spare_.empty()) return;
            b = std::move(spare_.back());
            spare_.pop_back();
        }
        void setCursor(int64_t tick) {
            cursor_ = tick;
            horizon_ = double(cursor_ + int64_t(buckets_.size())) / kTicksPerSecond;
        }
        // More wait beyond the wheel's reach than it has buckets: a wider wheel takes them in.
        void fitToWaiting() {
            if (overflow_.size() > buckets_.size() && buckets_.size() < kMaxBuckets) [[unlikely]]
                grow();
        }
        void grow();
        void giveSpare(Bucket&& b);
        void insertOverflow(const Entry& e);
        void migrateOverflow();
        template <class Dispatch>
        void runAll(double limit, int64_t nowTick, Dispatch& dispatch);

        std::vector<Bucket> buckets_ = std::vector<Bucket>(kMinBuckets);
        size_t mask_ = kMinBuckets - 1;
        std::vector<Late> overflow_;                              // a heap by `later`
        std::vector<Bucket> spare_;                               // emptied bucket storage, the last emptied at the back
        Bucket added_;                                            // queued for flush(), in the order added (not sorted)
        int64_t cursor_ = 0;                                      // first tick not yet run
        double horizon_ = double(kMinBuckets) / kTicksPerSecond;  // seconds: the end of the wheel's reach
        size_t size_ = 0;                                         // entries in buckets
        uint64_t lateOrder_ = 0;
    };

    // What a due entry touches, kept small and apart from the rest (one cache line holds four).
    struct Hot {
        Routine::Handle handle;
        uint32_t generation = 1;
        bool executing = false;      // inside resume() right now
        bool stopRequested = false;  // stop once it next suspends
    };
    struct Cold {
        Component* owner = nullptr;
        uint32_t prev = 0, next = 0;  // siblings in the owner's list
        Component* user = nullptr;    // the component whose method it runs, when not the owner
        uint32_t userPrev = 0, userNext = 0;
        std::vector<uint64_t> waiters;  // (slot << 32 | generation) of routines waiting for this one
        std::string name;
        SourceLocation where;
    };
    struct Call {
        Ref<Component> target;
        std::string op;
    };

    uint32_t allocSlot();
    void link(uint32_t slot, Component* owner, Component* user);
    void unlink(uint32_t slot);
    void resume(uint32_t slot) {
        const Routine::Handle h = hot_[slot].handle;
        hot_[slot].executing = true;
        h.resume();
        Hot& s = hot_[slot];  // the table may have grown meanwhile
        s.executing = false;
        if (h.done()) [[unlikely]]
            finish(slot, true);
        else if (s.stopRequested) [[unlikely]] finish(slot, false);
    }
    void finish(uint32_t slot, bool resumeWaitersNow);
    void release(uint32_t slot);
    [[gnu::always_inline]] void push(TimerWheel& wheel, double now, double seconds, uint32_t slot) {
        const double due = now + seconds;
        if (seconds > kEpsilon && due < kEndless) [[likely]]
            wheel.add(due, slot, hot_[slot].generation);
        else pushSlow(wheel, due, seconds, slot);
    }
    void pushSlow(TimerWheel& wheel, double due, double seconds, uint32_t slot);
    void dispatch(const Entry& e) {
        if (e.kind() == Kind::Resume) [[likely]] {
            const uint32_t slot = e.slot();
            if (const Hot& h = hot_[slot]; h.generation == e.generation && !h.executing) resume(slot);
            return;
        }
        dispatchCall(e);
    }
    void dispatchCall(const Entry& e);
    bool current(uint32_t slot, uint32_t generation) const {
        return slot < hot_.size() && hot_[slot].generation == generation && hot_[slot].handle;
    }

    Log* log_;
    CallHandler callHandler_;
    std::vector<Hot> hot_{1};  // slot 0 is "none"
    std::vector<Cold> cold_{1};
    std::vector<uint32_t> freeSlots_;
    std::vector<Call> calls_{1};
    std::vector<uint32_t> callGenerations_{0};
    std::vector<uint32_t> freeCalls_;
    TimerWheel game_, unscaled_;
    std::vector<Entry> frameWaiters_;  // frame waits for the next frame
    std::vector<Entry> frameBatch_;    // frame waits for this frame (begun before beginFrame)
    bool frameBegun_ = false;
    double gameNow_ = 0, unscaledNow_ = 0;
    size_t live_ = 0;
};

// ---- The wheel's frame pass ------------------------------------------------------------------

template <class Dispatch>
void Scheduler::TimerWheel::runDue(double limit, Dispatch&& dispatch) {
    flush();  // waits begun since the last frame
    fitToWaiting();
    const int64_t nowTick = std::max(tickOf(limit), cursor_);
    if (nowTick - cursor_ >= int64_t(buckets_.size())) [[unlikely]] {
        runAll(limit, nowTick, dispatch);  // a frame longer than the wheel
        return;
    }
    for (int64_t t = cursor_; t <= nowTick; ++t) {
        Bucket& bucket = buckets_[size_t(t) & mask_];
        if (bucket.size == 0 || bucket.data[0].due > limit) continue;
        // Run the bucket from storage of its own: what the dispatcher adds goes into the (now
        // empty) bucket. A bucket before nowTick is due as a whole; of the current one a
        // prefix is, and the rest goes back before anything new.
        Bucket run = std::exchange(bucket, Bucket{});  // the bucket is left empty, without storage
        uint32_t due = run.size;
        if (t == nowTick && run.data[run.size - 1].due > limit) {
            const Entry* first = run.data.get();
            due = uint32_t(std::upper_bound(first, first + run.size, limit,
                                            [](double l, const Entry& x) { return l < x.due; }) -
                           first);
            append(bucket, first + due, run.size - due);
        }
        size_ -= due;
        for (uint32_t i = 0; i < due; ++i) dispatch(run.data[i]);
        giveSpare(std::move(run));
    }
    setCursor(nowTick);
    migrateOverflow();  // (older than what was queued meanwhile)
    flush();
    fitToWaiting();
}

template <class Dispatch>
void Scheduler::TimerWheel::runAll(double limit, int64_t nowTick, Dispatch& dispatch) {
    // Every entry of the wheel is due (the wheel spans less than this frame); of the overflow,
    // those up to `limit`. Equal due times: the overflow's entries began waiting first.
    std::vector<Entry> due;
    while (!overflow_.empty() && overflow_.front().entry.due <= limit) {
        std::pop_heap(overflow_.begin(), overflow_.end(), later);
        due.push_back(overflow_.back().entry);
        overflow_.pop_back();
    }
    for (int64_t t = cursor_; t < cursor_ + int64_t(buckets_.size()); ++t) {
        Bucket& bucket = buckets_[size_t(t) & mask_];
        due.insert(due.end(), bucket.data.get(), bucket.data.get() + bucket.size);
        bucket.size = 0;
        bucket.lastDue = -kEndless;
    }
    size_ = 0;
    std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
    setCursor(nowTick);
    migrateOverflow();
    for (const Entry& e : due) dispatch(e);
    flush();
    fitToWaiting();
}

}  // namespace sc

// ---- Awaitables (inline: they are the routine's hot path) -------------------------------------

namespace sc {

[[gnu::always_inline]] inline void WaitForSeconds::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->waitGame(h.promise().slot, seconds);
}
inline void WaitForSecondsUnscaled::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->waitUnscaled(h.promise().slot, seconds);
}
inline void NextFrame::await_suspend(Routine::Handle h) const { h.promise().scheduler->waitFrame(h.promise().slot); }

}  // namespace sc
