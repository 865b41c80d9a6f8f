#pragma once
// The game's clocks for one frame. All values in seconds.

#include <cstdint>

namespace sc {

struct Clock {
    static constexpr double kFixedStep = 0.02;  // physics step, seconds of game time

    double time = 0;          // scaled game time at this frame
    double deltaTime = 0;     // this frame's scaled step
    double unscaledTime = 0;  // real (or headless) run time, ignores the scale
    double unscaledDeltaTime = 0;
    double timeScale = 1;    // 0 holds everything that counts game time
    double fixedTime = 0;    // game time of the last physics step
    int64_t frameCount = 0;  // frames started so far; the first frame is frame 0
};

}  // namespace sc
