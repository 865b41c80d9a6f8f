#pragma once
// The app going to the background and coming back (a phone's home button, a call, the screen
// switched off). Going: the `lifecycle` trace record, `Ad_Plugins::OnApplicationPause(true)`,
// the game paused as its pause button pauses it (in the gameplay scene, when the player could
// press it; elsewhere, and under the gameplay's own hidden controls, game time simply stops),
// and the sound held. Coming back: the record, only what the player had running resumed (a game
// the player had paused stays paused), the sound goes on, then `OnApplicationPause(false)`,
// which offers the app-open ad.
//
// The window loop feeds it SDL's app events; scenario actions `background` and `foreground`
// simulate them in headless runs.

namespace sc {

class Game;

class AppLifecycle {
public:
    explicit AppLifecycle(Game& game) : game_(game) {}

    // Each is done once: a second background before a foreground (SDL sends "will enter" and
    // "did enter") changes nothing.
    void enterBackground();
    void enterForeground();
    bool inBackground() const { return inBackground_; }

private:
    Game& game_;
    bool inBackground_ = false;
    bool pausedGameplay_ = false;  // the gameplay's pause was ours, to be resumed
    double timeScaleBefore_ = 1;   // the time scale when the app left
};

}  // namespace sc
