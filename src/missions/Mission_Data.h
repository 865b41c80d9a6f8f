#pragma once
// One mission of the career: its opening cut-scene, the sentence and voice-over that send the
// hero to a location, the location marker and the squad of enemies. A mission's object is
// inactive in the scene as saved; answering the phone activates it, and its first activation
// starts the mission (Start runs once per component, so a mission plays once per visit).

#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

#include <string>

class Mission_Data : public sc::Component {
public:
    sc::Ref<sc::GameObject> MissionStartCutScene;               // may be absent; plays while active, with its own camera
    float CutsceneTime = 0;                                     // seconds the cut-scene stays on
    sc::Ref<sc::GameObject> PlayerReachPosition;                // the location marker with its "MissionReachLocation" trigger
    std::string GotoLocationSentence;                           // the go-to-location dialog's text
    sc::AssetRef<sc::AudioClip> GotoGangsterLocationVoiceover;  // may be absent
    sc::Ref<sc::GameObject> AllEnemies;                         // parent of the squad, one child per enemy
    bool isPlayerReached = false;                               // set when the hero reaches the location
    bool quickyEndtheCutscene = false;                          // cut the cut-scene to 2 s, without its end event

    // The mission that started last.
    static sc::Ref<Mission_Data> Instance;

    void Start() override;

    sc::Routine StartMission();
    // Switches the camera (and its audio listener) of the hero's orbit camera on or off.
    void TurnONOFFCameras(bool ON);

    static void bind(sc::TypeBinder<Mission_Data>& b);
};
