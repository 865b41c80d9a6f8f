#include "app/HeadlessLoop.h"

#include "app/Game.h"
#include "bot/CareerBot.h"

namespace sc {

FrameStep fixedStep(double dt) {
    return [dt] { return dt; };
}

FrameStep jitteredStep(uint64_t seed, double shortest, double longest) {
    // splitmix64: tiny, and the same sequence everywhere (the standard distributions are not).
    return [state = seed, shortest, longest]() mutable {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const double unit = double(z >> 11) * 0x1.0p-53;  // [0, 1)
        return shortest + (longest - shortest) * unit;
    };
}

HeadlessLoop::HeadlessLoop(Game& game, Scenario* scenario, bot::CareerBot* bot)
    : game_(game), scenario_(scenario), bot_(bot), uiInput_(game.world()), self_(std::make_shared<HeadlessLoop*>(this)) {
    game_.world().addHook(FramePhase::Input, [weak = std::weak_ptr<HeadlessLoop*>(self_)] {
        if (auto self = weak.lock()) (*self)->inputPhase();
    });
}

HeadlessLoop::~HeadlessLoop() = default;

void HeadlessLoop::inputPhase() {
    game_.input().newFrame();
    if (scenario_) scenario_->apply(game_);
    if (bot_) bot_->frame();
    uiInput_.update();
}

void HeadlessLoop::frame(double dt) {
    game_.world().step(dt);
    // What the web client and the primary ad network's event thread were given this frame ends
    // before the next one, so their answers reach the main thread in the same frame every run.
    game_.waitForAdsAndWeb();
}

void HeadlessLoop::run(double seconds, const FrameStep& step) {
    World& world = game_.world();
    do {
        frame(step());
    } while (!world.failure() && !(scenario_ && scenario_->quitRequested()) && !(bot_ && bot_->finished()) &&
             !(seconds > 0 && world.clock().unscaledTime + 1e-9 >= seconds));
}

}  // namespace sc
