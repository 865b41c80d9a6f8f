#include "app/AppLifecycle.h"

#include "ads/Ad_Plugins.h"
#include "app/Game.h"
#include "missions/GamePlay_Manager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Trace.h"

namespace sc {

namespace {

// The gameplay controller whose pause button the player could press now: its controls (the
// pause button among them) are shown and no restart's loading screen covers them. Under the
// phone call, a cut-scene or the completion panel its Resume would bring the controls back
// too early, so the game is only held there.
GamePlay_Manager* pausableGameplay() {
    GamePlay_Manager* gameplay = GamePlay_Manager::Instance.get();
    if (!gameplay || !gameplay->gameObject().activeInHierarchy() || gameplay->isPaused) return nullptr;
    if (!gameplay->AllControls || !gameplay->AllControls->activeInHierarchy()) return nullptr;
    if (gameplay->LoadingPanel && gameplay->LoadingPanel->activeInHierarchy()) return nullptr;
    return gameplay;
}

}  // namespace

void AppLifecycle::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    World& world = game_.world();
    world.trace().record("lifecycle", Json{{"state", "background"}});
    if (Ad_Plugins* ads = Ad_Plugins::Instance.get()) ads->OnApplicationPause(true);
    timeScaleBefore_ = world.timeScale();
    pausedGameplay_ = false;
    if (GamePlay_Manager* gameplay = pausableGameplay()) {
        gameplay->Pausebtn();
        pausedGameplay_ = true;
    }
    world.setTimeScale(0);
    game_.audio().setSuspended(true);
}

void AppLifecycle::enterForeground() {
    if (!inBackground_) return;
    inBackground_ = false;
    World& world = game_.world();
    world.trace().record("lifecycle", Json{{"state", "foreground"}});
    if (pausedGameplay_) {
        // The same controller, still paused by us (a scene load in between takes it away).
        GamePlay_Manager* gameplay = GamePlay_Manager::Instance.get();
        if (gameplay && gameplay->isPaused) gameplay->Resume();
        pausedGameplay_ = false;
    }
    // Only a clock we stopped is started again: a pause of the player's own stays.
    if (world.timeScale() == 0) world.setTimeScale(timeScaleBefore_);
    game_.audio().setSuspended(false);
    if (Ad_Plugins* ads = Ad_Plugins::Instance.get()) ads->OnApplicationPause(false);
}

}  // namespace sc
