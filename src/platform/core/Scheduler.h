#pragma once
// The scheduler of timed routines and delayed calls.
//
// Waiting entries sit in a timer wheel of 1/1024-s buckets (64 s ahead, later ones in an
// overflow heap), so a frame costs what is due in it, not what is waiting. Routines due in
// the same frame resume in order of their due time to the bucket, then in the order they
// began waiting. A wait never ends in the frame in which it began: a wait of (about) zero
// seconds ends next frame, like a frame wait.

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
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
    // and runs it up to its first wait. `name` is shown in the inspector.
    RoutineHandle start(Routine routine, Component* owner, std::string_view name = {});
    void stop(const RoutineHandle& handle);
    void stopAll(Component& owner);
    bool running(const RoutineHandle& handle) const;

    // Delayed call of operation `op` on `target` after `delay` seconds of game time.
    void scheduleCall(Component& target, std::string op, double delay);

    // Resumes everything due at these clock values (seconds). Called once per frame.
    void runDue(double gameTime, double unscaledTime);

    // The clock values of the frame being run; waits count from them.
    void setNow(double gameTime, double unscaledTime) {
        gameNow_ = gameTime;
        unscaledNow_ = unscaledTime;
    }

    size_t routineCount() const { return live_; }
    size_t waitingCount() const { return game_.size() + unscaled_.size() + frameWaiters_.size(); }
    struct RoutineInfo {
        const Component* owner;
        std::string_view name;
    };
    void forEachRoutine(const std::function<void(const RoutineInfo&)>& visit) const;

    // ---- used by the awaitables ----
    void waitGame(uint32_t slot, double seconds);
    void waitUnscaled(uint32_t slot, double seconds);
    void waitFrame(uint32_t slot);
    void waitRoutine(uint32_t slot, const RoutineHandle& target);
    RoutineHandle startChild(Routine routine, uint32_t parentSlot, uint32_t waiterSlot);
    void reportException(uint32_t slot);

private:
    enum class Kind : uint8_t { Resume, Call };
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
    struct EntryLater {
        bool operator()(const Entry& a, const Entry& b) const { return a.due > b.due; }
    };

    class TimerWheel {
    public:
        static constexpr double kTicksPerSecond = 1024.0;
        static constexpr uint32_t kBuckets = 1u << 16;
        void insert(const Entry& e);
        // Moves every entry due by `now` into `out`, in order.
        void collectDue(double now, std::vector<Entry>& out);
        size_t size() const { return size_; }
        void clear();

    private:
        int64_t tickOf(double t) const;
        std::vector<std::vector<Entry>> buckets_ = std::vector<std::vector<Entry>>(kBuckets);
        std::priority_queue<Entry, std::vector<Entry>, EntryLater> overflow_;
        int64_t cursor_ = 0;  // first tick not yet emptied
        size_t size_ = 0;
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
        uint32_t prev = 0, next = 0;    // siblings in the owner's list
        std::vector<uint64_t> waiters;  // (slot << 32 | generation) of routines waiting for this one
        std::string name;
    };
    struct Call {
        Ref<Component> target;
        std::string op;
    };

    uint32_t allocSlot();
    void link(uint32_t slot, Component* owner);
    void unlink(uint32_t slot);
    void resume(uint32_t slot);
    void finish(uint32_t slot, bool resumeWaitersNow);
    void release(uint32_t slot);
    void push(TimerWheel& wheel, double now, double seconds, uint32_t slot, Kind kind);
    void dispatch(const Entry& e);
    bool current(uint32_t slot, uint32_t generation) const {
        return slot < hot_.size() && hot_[slot].generation == generation && hot_[slot].handle;
    }

    Log* log_;
    CallHandler callHandler_;
    std::vector<Hot> hot_{1};    // slot 0 is "none"
    std::vector<Cold> cold_{1};
    std::vector<uint32_t> freeSlots_;
    std::vector<Call> calls_{1};
    std::vector<uint32_t> callGenerations_{0};
    std::vector<uint32_t> freeCalls_;
    TimerWheel game_, unscaled_;
    std::vector<Entry> frameWaiters_, frameBatch_, due_;
    double gameNow_ = 0, unscaledNow_ = 0;
    size_t live_ = 0;
};

}  // namespace sc
