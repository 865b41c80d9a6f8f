#pragma once
// One event of an ad handle, for implementations of the ad interfaces: handlers are added from the
// main thread while the event may be raised on an SDK thread, so the list is guarded by a lock.

#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace sc::ads {

template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    // Adds one more handler; an empty one is ignored.
    void add(Handler handler) {
        if (!handler) return;
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::move(handler));
    }

    // Runs, on the calling thread and in the order they were added, the handlers added before this
    // call. They run outside the lock, so a handler may add handlers or call back into the SDK.
    void raise(Args... args) const {
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(mutex_);
            handlers = handlers_;
        }
        for (const auto& handler : handlers) handler(args...);
    }

    std::size_t handlerCount() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Handler> handlers_;
};

}  // namespace sc::ads
