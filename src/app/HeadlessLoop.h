#pragma once
// The headless frame loop, one for the game and the tests: each frame's input phase clears the
// input, applies the scenario's due actions and runs the UI's pointer pass, then the rest of the
// frame follows in the runtime's order. The frame step comes from a function, so a run can use a
// fixed step, a seeded varying one or the real clock. After each frame the loop waits until the
// web client and the primary ad network's event thread are idle: a download or an ad event
// started in a frame is answered before the next, so a headless run repeats frame for frame
// (a server that never answers holds that frame until the download's time-out).

#include "app/Scenario.h"
#include "platform/ui/UiInput.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sc {

class Game;
namespace bot {
class CareerBot;
}  // namespace bot

// Seconds of the frame about to run; called once before each frame.
using FrameStep = std::function<double()>;

// Every frame `dt` seconds long.
FrameStep fixedStep(double dt);

// Frames of a varying length drawn uniformly from [shortest, longest] seconds by a generator
// seeded with `seed`: the same seed gives the same steps on every machine.
constexpr double kJitterShortest = 1.0 / 90.0;  // s
constexpr double kJitterLongest = 1.0 / 15.0;   // s
FrameStep jitteredStep(uint64_t seed, double shortest = kJitterShortest, double longest = kJitterLongest);

class HeadlessLoop {
public:
    // Drives `game` with `scenario` and the career bot `bot` (none: input from nobody; with both,
    // the scenario's actions come first each frame). They must outlive the loop; the input-phase
    // hook it adds does nothing once the loop is gone.
    HeadlessLoop(Game& game, Scenario* scenario, bot::CareerBot* bot = nullptr);
    ~HeadlessLoop();
    HeadlessLoop(const HeadlessLoop&) = delete;
    HeadlessLoop& operator=(const HeadlessLoop&) = delete;

    // One frame of `dt` seconds.
    void frame(double dt);

    // Frames of `step` until the scenario quits, the bot has won or given up, the unscaled clock
    // reaches `seconds` (0: no limit) or the world fails; at least one frame.
    void run(double seconds, const FrameStep& step);

    ui::UiInput& uiInput() { return uiInput_; }

private:
    void inputPhase();

    Game& game_;
    Scenario* scenario_;
    bot::CareerBot* bot_;
    ui::UiInput uiInput_;
    std::shared_ptr<HeadlessLoop*> self_;  // the hook's way back; expires with the loop
};

}  // namespace sc
