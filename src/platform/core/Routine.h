#pragma once
// Timed routines: C++20 coroutines resumed by the runtime's scheduler.
//
//   Routine Menu_Manager::StartLoading() {
//       SwitchPanel(Panels::LoadingPanel);
//       co_await WaitForSeconds(3);          // scaled game time
//       ...
//   }
//   startRoutine(StartLoading());            // runs at once up to the first wait
//
// A routine is owned by the component that started it (not the one whose method it is)
// and stops when that component's object is deactivated or destroyed. Awaitables:
//   WaitForSeconds(s)          resumes on the first later frame whose game time is >= start + s
//   WaitForSecondsUnscaled(s)  the same in unscaled time
//   NextFrame()                resumes next frame
//   co_await handle            waits until another started routine has ended (or was stopped)
//   co_await SomeRoutine()     starts it (same owner) and waits until it has ended
// A routine that runs a method of one component but is owned by another also stops when the
// component whose method it is gets destroyed (it would otherwise run on in freed memory).

#include <coroutine>
#include <cstdint>
#include <utility>

namespace sc {

class Scheduler;
class Component;

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;  // set when the routine is started
        union {
            // Until the routine is started: the component whose method it is (or the component
            // a free routine gets first), if any. The scheduler reads it once, at the start.
            Component* self = nullptr;
            uint32_t slot;  // once started: its entry in the scheduler's table
        };

        promise_type() = default;
        // A member coroutine of a component gets its object first (so do free ones whose
        // first parameter is a component). Lambdas get their closure: they are not covered.
        template <class Self, class... Args>
        requires requires(Self& s) { static_cast<const Component*>(&s); }
        explicit promise_type(Self& s, Args&&...) noexcept
            : self(const_cast<Component*>(static_cast<const Component*>(&s))) {}

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Starting a routine from inside another one and waiting for it.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    explicit Routine(Handle h) : handle_(h) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Names a started routine; stale once it has ended (then running() is false).
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(Scheduler* scheduler, uint32_t slot, uint32_t generation)
        : scheduler_(scheduler), slot_(slot), generation_(generation) {}

    bool running() const;
    explicit operator bool() const { return running(); }
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    Scheduler* scheduler() const { return scheduler_; }

    struct Awaiter {
        const RoutineHandle* target;
        bool await_ready() const { return !target->running(); }
        void await_suspend(Routine::Handle waiter) const;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter{this}; }

private:
    Scheduler* scheduler_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

struct Routine::ChildAwaiter {
    Routine child;
    RoutineHandle started;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle waiter);  // false: the child ended at once, go on
    void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this), {}}; }

struct WaitForSeconds {
    explicit WaitForSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsUnscaled {
    explicit WaitForSecondsUnscaled(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

}  // namespace sc

// The scheduler's inline parts (the awaitables' hot path) come with this header.
#include "platform/core/Scheduler.h"
