#pragma once
// The game's one player of background music and voice-overs. Its object survives scene loads,
// so the music started in the training keeps playing into the gameplay scene. A copy that a
// later scene load brings removes its own component at once; its object stays.
//
// While a voice-over plays the music is lowered to 0.2; it goes back to 0.4 when that clip's
// length has passed. PlayVoiceOver is a routine its CALLERS start on their own component:
// when the caller's object is deactivated mid-clip the routine stops and the music stays low.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

class Audio_Manager : public sc::Component {
public:
    static constexpr float kMusicVolume = 0.4f;            // music on its own
    static constexpr float kMusicUnderVoiceVolume = 0.2f;  // music while a voice-over plays
    static constexpr float kVoiceVolume = 1.0f;

    sc::AssetRef<sc::AudioClip> BG_Clip;                // the background music
    sc::AssetRef<sc::AudioClip> TrainingInfo_Clip;      // the training's introduction
    sc::AssetRef<sc::AudioClip> TrainingComplete_Clip;  // the training's congratulation
    sc::AssetRef<sc::AudioClip> MissionInfo_Clip;       // the gameplay briefing; its length is the briefing's
    sc::Ref<sc::AudioSource> BG;                        // plays the music
    sc::Ref<sc::AudioSource> Voiceovers;                // plays the voice-overs

    // The one live audio player.
    static sc::Ref<Audio_Manager> Instance;

    void Awake() override;

    // Starts BG_Clip from the beginning at 0.4.
    void PlayBGMusic();
    // Plays Clip on the voice source with the music lowered, for Clip's length. A missing clip
    // ends at once and changes nothing. Start it with the caller's own startRoutine().
    sc::Routine PlayVoiceOver(sc::AssetRef<sc::AudioClip> Clip);

    static void bind(sc::TypeBinder<Audio_Manager>& b);
};
