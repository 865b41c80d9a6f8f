#include "missions/Mission_Data.h"

#include "ads/AnalyticsEvents.h"
#include "missions/Audio_Manager.h"
#include "missions/GamePlay_Manager.h"
#include "platform/analytics/Analytics.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Components.h"

sc::Ref<Mission_Data> Mission_Data::Instance;

namespace {
constexpr double kShortenedCutscene = 2;  // seconds a cut-scene lasts with quickyEndtheCutscene
constexpr double kAfterVoiceOver = 1;     // seconds the opening routine waits at its end
}  // namespace

void Mission_Data::Start() {
    Instance = this;
    startRoutine(StartMission());
    if (GamePlay_Manager* game = GamePlay_Manager::Instance.get()) game->isMissionStarted = true;
    else world().log().error("mission " + gameObject().path() + ": no gameplay controller in the scene");
}

sc::Routine Mission_Data::StartMission() {
    if (MissionStartCutScene) {
        MissionStartCutScene->setActive(true);
        world().analytics().logEvent(sc::analyticsevents::kMissionCutSceneStart);
        TurnONOFFCameras(false);
        if (quickyEndtheCutscene) {
            co_await sc::WaitForSeconds(kShortenedCutscene);
        } else {
            co_await sc::WaitForSeconds(CutsceneTime);
            world().analytics().logEvent(sc::analyticsevents::kMissionCutSceneEnd);
        }
        TurnONOFFCameras(true);
        if (MissionStartCutScene) MissionStartCutScene->setActive(false);
    }
    // The dialog and the voice-over belong to this mission: they stop if its object goes.
    if (!GotoLocationSentence.empty()) {
        if (GamePlay_Manager* game = GamePlay_Manager::Instance.get()) startRoutine(game->ShowDialog(GotoLocationSentence));
        else world().log().error("mission " + gameObject().path() + ": no gameplay controller to show its dialog");
    }
    if (Audio_Manager* audio = Audio_Manager::Instance.get())
        startRoutine(audio->PlayVoiceOver(GotoGangsterLocationVoiceover));
    else if (GotoGangsterLocationVoiceover)
        world().log().error("mission " + gameObject().path() +
                            ": no audio player in this run (it lives in the menu scene); its voice-over is not played");
    co_await sc::WaitForSeconds(kAfterVoiceOver);
}

void Mission_Data::TurnONOFFCameras(bool ON) {
    // The gameplay camera (the hero's orbit camera) is the scene's main camera: found by its tag,
    // so that the missions need not know the hero's camera code.
    sc::GameObject* orbit = world().findWithTag("MainCamera");
    if (!orbit) {
        world().log().error("mission " + gameObject().path() + ": no main camera (tag MainCamera) to switch " +
                            (ON ? "on" : "off"));
        return;
    }
    // While the cut-scene plays, its own camera and listener take over.
    if (auto* camera = orbit->getComponent<sc::render::Camera>()) camera->setEnabled(ON);
    if (auto* listener = orbit->getComponent<sc::AudioListener>()) listener->setEnabled(ON);
}

void Mission_Data::bind(sc::TypeBinder<Mission_Data>& b) {
    b.field("MissionStartCutScene", &Mission_Data::MissionStartCutScene)
        .field("CutsceneTime", &Mission_Data::CutsceneTime)
        .field("PlayerReachPosition", &Mission_Data::PlayerReachPosition)
        .field("GotoLocationSentence", &Mission_Data::GotoLocationSentence)
        .field("GotoGangsterLocationVoiceover", &Mission_Data::GotoGangsterLocationVoiceover)
        .field("AllEnemies", &Mission_Data::AllEnemies)
        .field("isPlayerReached", &Mission_Data::isPlayerReached)
        .field("quickyEndtheCutscene", &Mission_Data::quickyEndtheCutscene)
        .op("StartMission", &Mission_Data::StartMission)
        .op("TurnONOFFCameras", &Mission_Data::TurnONOFFCameras);
}
