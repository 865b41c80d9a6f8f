#pragma once
// Work handed to the main thread from other threads (SDK callbacks, finished downloads).
// The runtime drains the queue once per frame, just before the components' Update pass;
// the only lock in the game lives here, so game code itself never needs one.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace sc {

class MainThreadQueue {
public:
    // Safe from any thread. The action runs on the main thread during the next frame's update.
    void post(std::function<void()> action) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(action));
    }

    // Main thread only: runs everything posted before this call, in posting order.
    // Actions posted while draining wait for the next frame.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
        }
        for (auto& action : batch) action();
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return pending_.empty();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace sc
