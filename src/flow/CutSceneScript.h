#pragma once
// Times the story cut-scene: offers the skip button after 5 s, reports how long the player
// watched, and when the cut-scene ends or is skipped sends the player on: to the training
// (build index 2) the first time, else behind a 5.1-s loading screen to the gameplay scene (3).

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <string_view>

namespace sc {
template <class T>
class TypeBinder;
}

class CutSceneScript : public sc::Component {
public:
    sc::Ref<sc::GameObject> SkipBtn;       // inactive at first; its click calls Skip
    float cutscenetime = 0;                // seconds; the scene ends by itself after this time
    sc::Ref<sc::GameObject> LoadingPanel;  // shown before the gameplay scene

    void Start() override;

    void ShowSkipButton();              // scheduled 5 s after the start
    void StartNextScene();              // scheduled cutscenetime s after the start
    void Skip();                        // the skip button
    sc::Routine RestartLoading();       // loading screen before the gameplay scene
    sc::Routine UserWatchedCutscene();  // watch-time events at 40, 90 and 140 s

    static void bind(sc::TypeBinder<CutSceneScript>& b);

private:
    // The three steps shared by the automatic end and the skip; `event` is what is logged.
    void leave(std::string_view event);
};
