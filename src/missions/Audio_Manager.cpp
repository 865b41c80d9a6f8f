#include "missions/Audio_Manager.h"

#include "platform/core/World.h"

sc::Ref<Audio_Manager> Audio_Manager::Instance;

void Audio_Manager::Awake() {
    // Marked first on purpose: a copy's object stays for the rest of the run even though its
    // component goes away below.
    world().dontDestroyOnLoad(gameObject());
    if (Instance) {
        world().destroy(*this, true);
        return;
    }
    Instance = this;
}

void Audio_Manager::PlayBGMusic() {
    if (!BG) return;
    BG->setClip(BG_Clip);
    BG->setVolume(kMusicVolume);
    BG->play();
}

sc::Routine Audio_Manager::PlayVoiceOver(sc::AssetRef<sc::AudioClip> Clip) {
    if (!Clip) co_return;
    // The routine belongs to the caller and may outlive this component.
    const sc::Ref<Audio_Manager> self = this;
    if (Voiceovers) Voiceovers->setClip(Clip);
    if (BG) BG->setVolume(kMusicUnderVoiceVolume);
    if (Voiceovers) {
        Voiceovers->setVolume(kVoiceVolume);
        Voiceovers->play();
    }
    co_await sc::WaitForSeconds(Clip->length());
    if (self && self->BG) self->BG->setVolume(kMusicVolume);
}

void Audio_Manager::bind(sc::TypeBinder<Audio_Manager>& b) {
    b.field("BG_Clip", &Audio_Manager::BG_Clip)
        .field("TrainingInfo_Clip", &Audio_Manager::TrainingInfo_Clip)
        .field("TrainingComplete_Clip", &Audio_Manager::TrainingComplete_Clip)
        .field("MissionInfo_Clip", &Audio_Manager::MissionInfo_Clip)
        .field("BG", &Audio_Manager::BG)
        .field("Voiceovers", &Audio_Manager::Voiceovers)
        .op("PlayBGMusic", &Audio_Manager::PlayBGMusic);
}
