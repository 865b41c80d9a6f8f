#pragma once
// Moments of the game's start, for the start-up benchmark (--bench-startup): each mark is the
// steady clock (CLOCK_MONOTONIC on Linux, shared by every process) when a step of the start
// ended, so a parent that spawned the game can set them against its own clock.

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace sc {

class StartupMarks {
public:
    using Clock = std::chrono::steady_clock;

    void mark(std::string step) { marks_.emplace_back(std::move(step), Clock::now()); }
    const std::vector<std::pair<std::string, Clock::time_point>>& marks() const { return marks_; }

    // One line per mark: "startup <step> <nanoseconds of the steady clock>".
    void print(std::FILE* out) const {
        for (const auto& [step, at] : marks_)
            std::fprintf(out, "startup %s %lld\n", step.c_str(),
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count()));
        std::fflush(out);
    }

private:
    std::vector<std::pair<std::string, Clock::time_point>> marks_;
};

}  // namespace sc
