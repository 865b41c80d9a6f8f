/*
 * Runs the training as a chain of routines. Start launches the introduction, which ends by
 * launching TaskStart for the task at index. The chain then rests until TaskCompleted is called
 * from outside; its routine hides the old task, advances index and launches TaskStart again.
 * Tutorialcomplete launches the final sequence, which stores the completion and loads the gameplay
 * scene. Scene references are tested before use, so an unset one skips its own step and the
 * sequence goes on.
 */
#include "training/Tutorial_Manager.h"

#include "ads/AnalyticsEvents.h"
#include "flow/AdService.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/SceneIndex.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "missions/Audio_Manager.h"
#include "platform/analytics/Analytics.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/prefs/Prefs.h"

#include <string>

sc::Ref<Tutorial_Manager> Tutorial_Manager::Instance;

namespace {

constexpr const char* kCompletedKey = "TutorialCompleted";
constexpr const char* kExitCarTask = "Exit Car";  // the one task that keeps the camera's target
constexpr const char* kFadeState = "Fade In Out";
constexpr const char* kWellDone = "Well done! You have Successfully Completed your Training ";
constexpr double kBeforeIntroduction = 2;  // seconds
constexpr double kAfterIntroduction = 1;
constexpr double kFadeCovers = 1;  // seconds from the fade's start until the screen is covered
constexpr double kCongratulation = 4;
constexpr double kLoadingScreen = 4;
constexpr double kBeforeGameplay = 1;

// An unset reference is passed over, so callers need no test of their own.
void setActive(const sc::Ref<sc::GameObject>& object, bool active) {
    if (object) object->setActive(active);
}

}  // namespace

void Tutorial_Manager::Start() {
    world().setTimeScale(1);
    // The first controller to start takes the slot; a later one leaves it alone while the
    // reference still holds.
    if (!Instance) Instance = this;
    if (GlobalGame_Manager::CharacterNo == 1) setActive(heroCape, true);
    // The stored 1 comes from Complete. Loading does not end this method: the start event below is
    // logged on this path too.
    if (world().prefs().getInt(kCompletedKey) == 1) world().loadScene(SceneIndex::Gameplay);
    else startRoutine(Starts());
    world().analytics().logEvent(sc::analyticsevents::kTutorialStart);
}

sc::Routine Tutorial_Manager::Starts() {
    Audio_Manager* audio = Audio_Manager::Instance.get();
    if (audio) audio->PlayBGMusic();
    else world().log().error("training: no audio player in this run (it lives in the menu scene); no music or voice-overs");
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Show_Loading_BannerAd();
    co_await sc::WaitForSeconds(kBeforeIntroduction);

    setActive(Startpanel, true);
    if (starttxt) starttxt->setText(instruction);
    double introduction = 0;
    // Looked up again, because the pointer taken before the wait may no longer hold.
    if ((audio = Audio_Manager::Instance.get())) {
        startRoutine(audio->PlayVoiceOver(audio->TrainingInfo_Clip));
        if (audio->TrainingInfo_Clip) introduction = audio->TrainingInfo_Clip->length();
        else world().log().error("training: the audio player has no TrainingInfo_Clip; the introduction closes at once");
    }
    // The voice-over plays in its own routine, so the panel is timed by the clip's length: a 12 s
    // clip keeps it open for 12 s. Without an audio player or a clip the wait is 0.
    co_await sc::WaitForSeconds(introduction);

    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Destroy_Loading_BannerAd();
    setActive(Startpanel, false);
    co_await sc::WaitForSeconds(kAfterIntroduction);
    startRoutine(TaskStart());
}

sc::Routine Tutorial_Manager::TaskStart() {
    // The index comes from scene data and is raised by Com without a limit. With 5 tasks,
    // completing the one at index 4 leads here with 5, which is refused before the list is read.
    if (index < 0 || index >= int(AllTasks.size())) {
        // The scene ends its last task with Tutorialcomplete; a TaskCompleted there has no next task.
        world().log().error("training " + gameObject().path() + ": no task " + std::to_string(index) + " to start (" +
                            std::to_string(AllTasks.size()) + " tasks)");
        co_return;
    }
    // A copy: the list is scene data the routine must not read half-changed after its wait.
    const Tasks task = AllTasks[size_t(index)];
    if (task.changePlayerPosition) {
        if (Player && task.Playerposition) {
            Player->transform().setPosition(task.Playerposition->position());
            Player->transform().setRotation(task.Playerposition->rotation());
        } else {
            world().log().error("training: task \"" + task.Name + "\" moves the hero but " +
                                (Player ? "has no Playerposition" : std::string("Player is not set")));
        }
    }
    if (task.Name != kExitCarTask) {
        if (ThirdPersonOrbitCamBasic* camera = world().findObjectOfType<ThirdPersonOrbitCamBasic>())
            camera->ResetCameraTarget();
        else
            world().log().error("training: no orbit camera (ThirdPersonOrbitCamBasic) to reset for task \"" + task.Name + "\"");
    }
    setActive(Taskinfo, true);
    for (const sc::Ref<sc::GameObject>& object : task.objToOn) setActive(object, true);
    if (Heading) Heading->setText(task.Name);
    if (Description) Description->setText(task.Instruction);
    if (Audio_Manager* audio = Audio_Manager::Instance.get()) startRoutine(audio->PlayVoiceOver(task.clip));
    if (!task.clip) world().log().error("training: task \"" + task.Name + "\" has no voice clip; it starts without a pause");
    // Completion does not depend on this pause: TaskCompleted can start the change to the next
    // task while it still runs.
    co_await sc::WaitForSeconds(task.clip ? task.clip->length() : 0.0);
}

// The flag makes several reports of one task count once; without it each would raise index and a
// task would be skipped.
void Tutorial_Manager::TaskCompleted(int Delay) {
    if (com) return;
    startRoutine(Com(Delay));
    // Setting this after the start is enough, since Com clears it only after its waits, one of
    // which lasts a full second.
    com = true;
}

sc::Routine Tutorial_Manager::Com(int Delay) {
    co_await sc::WaitForSeconds(Delay);
    sc::anim::Animator* fade = FadeInout ? FadeInout->getComponent<sc::anim::Animator>() : nullptr;
    if (fade) fade->play(kFadeState);
    else world().log().error("training: FadeInout has no animator; the task changes without a fade");
    // Objects are swapped only once the screen is covered. With a Delay of 3 the fade starts at 3
    // s and the swap comes at 4 s; without an animator the same second still passes.
    co_await sc::WaitForSeconds(kFadeCovers);
    // The old task's objects must be hidden before index moves on, as they are found through it.
    if (index >= 0 && index < int(AllTasks.size()))
        for (const sc::Ref<sc::GameObject>& object : AllTasks[size_t(index)].objToOn) setActive(object, false);
    ++index;
    startRoutine(TaskStart());
    // Cleared after index has advanced, so the next completion accepted applies to the new task.
    com = false;
}

void Tutorial_Manager::Tutorialcomplete(int Delay) { startRoutine(Complete(Delay)); }

// The waits add up to Delay plus 9 seconds. With a Delay of 2, the congratulation appears at 2 s,
// the loading screen at 6 s, the interstitial is requested at 10 s and the gameplay scene is
// loaded at 11 s.
sc::Routine Tutorial_Manager::Complete(int Delay) {
    setActive(Taskinfo, false);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Show_Loading_BannerAd();
    // Stored before the first wait: quitting during the final sequence still counts.
    world().prefs().setInt(kCompletedKey, 1);
    co_await sc::WaitForSeconds(Delay);

    // The introduction's panel and text are used again, so the instruction shown earlier is
    // overwritten.
    setActive(Startpanel, true);
    if (starttxt) starttxt->setText(kWellDone);
    if (Audio_Manager* audio = Audio_Manager::Instance.get()) startRoutine(audio->PlayVoiceOver(audio->TrainingComplete_Clip));
    // A fixed time, unlike the introduction's: the length of the closing voice-over does not
    // change it.
    co_await sc::WaitForSeconds(kCongratulation);

    setActive(LoadingScreen, true);
    co_await sc::WaitForSeconds(kLoadingScreen);

    if (Ad_Plugins* ads = sc::flow::adService(*this, "interstitial at the training's end"))
        if (ads->FailAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstdarvoatFAIL);
    co_await sc::WaitForSeconds(kBeforeGameplay);

    // Ends the banner requested at the start of this sequence, before the scene changes.
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Destroy_Loading_BannerAd();
    world().loadScene(SceneIndex::Gameplay);
    world().analytics().logEvent(sc::analyticsevents::kTutorialCompleted);
}

// Does nothing unless the ad service is there and its LoadLevelAd flag is set.
void Tutorial_Manager::showinterstial() {
    if (Ad_Plugins* ads = sc::flow::adService(*this, "interstitial at level loading"))
        if (ads->LoadLevelAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstDarvoatLEVEL);
}

void Tutorial_Manager::Zoom() { z = !z; }

// Scene data refers to these names, so renaming one means changing the scenes as well. The op
// entries can be called from event lists, which is how a trigger reports a task done; the com flag
// is not bound and starts false.
void Tutorial_Manager::bind(sc::TypeBinder<Tutorial_Manager>& b) {
    b.field("Player", &Tutorial_Manager::Player)
        .field("heroCape", &Tutorial_Manager::heroCape)
        .field("Startpanel", &Tutorial_Manager::Startpanel)
        .field("starttxt", &Tutorial_Manager::starttxt)
        .field("instruction", &Tutorial_Manager::instruction)
        .field("index", &Tutorial_Manager::index)
        .field("ShowCameraEffect", &Tutorial_Manager::ShowCameraEffect)
        .field("Taskinfo", &Tutorial_Manager::Taskinfo)
        .field("Heading", &Tutorial_Manager::Heading)
        .field("Description", &Tutorial_Manager::Description)
        .field("FadeInout", &Tutorial_Manager::FadeInout)
        .field("LoadingScreen", &Tutorial_Manager::LoadingScreen)
        .field("AllTasks", &Tutorial_Manager::AllTasks)
        .op("TaskCompleted", &Tutorial_Manager::TaskCompleted)
        .op("Tutorialcomplete", &Tutorial_Manager::Tutorialcomplete)
        .op("showinterstial", &Tutorial_Manager::showinterstial)
        .op("Zoom", &Tutorial_Manager::Zoom)
        .op("TaskStart", &Tutorial_Manager::TaskStart);
}
