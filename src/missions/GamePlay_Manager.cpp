/*
 * Runs the career as a chain of routines and button calls: briefing, countdown, phone call,
 * dialog, completion check, then the countdown again for the next mission. Missionindex ties the
 * steps together: it picks the entry of AllMissions, is saved after a completed mission and is
 * read back in Start. When it reaches the size of AllMissions, no further countdown starts. The
 * hero is frozen when the phone rings and released when a dialog is continued. A timed ad break
 * runs beside this chain, and pausing stops the game through the world's time scale, which each
 * way out of the pause has to restore.
 */
#include "missions/GamePlay_Manager.h"

#include "ads/AnalyticsEvents.h"
#include "flow/AdService.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/SceneIndex.h"
#include "missions/Audio_Manager.h"
#include "missions/pathFinder.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"

#include <string>

sc::Ref<GamePlay_Manager> GamePlay_Manager::Instance;

namespace {

using sc::physics::RigidbodyConstraints;

constexpr double kBriefingDelay = 2;        // seconds from the scene's start to the briefing
constexpr double kPhoneFreezeWait = 0.5;    // seconds the phone-call routine waits at its end
constexpr double kDialogDelay = 0.8;        // seconds between ShowDialog and the dialog box
constexpr double kCompletionRecheck = 2.5;  // seconds between completion checks
// Seconds between hiding the controls and showing the mission-complete panel.
constexpr double kControlsOffBeforePanel = 0.5;
constexpr double kCompletePanelTime = 6;   // seconds the mission-complete panel shows
constexpr double kRestartLoadingTime = 4;  // seconds of the restart's loading screen
// Seconds between the end of the loading screen's ads and the scene's reload.
constexpr double kBeforeReload = 0.1;
constexpr size_t kMissionCompletePanel = 1;  // its index in AllPanels
// Saved progress is found by this key alone; under a changed key, progress already stored would no
// longer be read.
constexpr const char* kProgressKey = "MC";
constexpr const char* kPauseKey = "escape";   // Esc, and the Android back key
constexpr const char* kPadBackKey = "pad_b";  // a gamepad's B: back, as on the menus

// Takes unset references, so the steps below go on when a scene leaves a panel out.
void setActive(const sc::Ref<sc::GameObject>& object, bool active) {
    if (object) object->setActive(active);
}

}  // namespace

// ---- Scene start ----------------------------------------------------------------------------------

void GamePlay_Manager::Start() {
    // Set in Start, so code that runs before it does not get this controller from Instance.
    Instance = this;
    if (GlobalGame_Manager::CharacterNo == 1) setActive(HeroCape, true);
    // May start before the stored progress is read, because StartInfo uses Missionindex only after
    // its waits.
    startRoutine(StartInfo());
    // A stored 3 starts the career at AllMissions[3]. A stored 0 keeps the value Missionindex
    // already has, and a number at or past the end of AllMissions is kept and means a finished
    // career.
    const int stored = world().prefs().getInt(kProgressKey);
    if (stored < 0)
        // Never written by the game (progress only grows from 0); a damaged store must not send
        // the career before its first mission.
        world().log().error("gameplay " + gameObject().path() + ": the stored progress \"MC\" is " +
                            std::to_string(stored) + ", not a mission index; the career starts at mission " +
                            std::to_string(Missionindex));
    else if (stored != 0)
        Missionindex = stored;
    startRoutine(ShowAdsPanel());
    if (Ad_Plugins* ads = sc::flow::adService(*this, "top banner")) ads->Show_SMART_BannerAd();
}

void GamePlay_Manager::Update() {
    const sc::Input& input = world().input();
    if (!input.keyPressed(kPauseKey) && !input.keyPressed(kPadBackKey)) return;
    // The restart's loading screen covers the buttons, so the key does nothing under it either.
    if (LoadingPanel && LoadingPanel->activeInHierarchy()) return;
    // One key serves both ways, with isPaused choosing; both keys pressed in the same frame still
    // count as one press.
    if (isPaused) Resume();
    else Pausebtn();
}

// ---- Briefing and countdown ---------------------------------------------------------------------

sc::Routine GamePlay_Manager::StartInfo() {
    co_await sc::WaitForSeconds(kBriefingDelay);
    setActive(Startpanel, true);
    if (starttxt) starttxt->setText(instruction);
    double briefing = 0;
    if (Audio_Manager* audio = Audio_Manager::Instance.get()) {
        // The voice-over runs beside this routine and is not awaited, so the clip's length is
        // taken separately to time the panel. Without a clip `briefing` stays 0.
        startRoutine(audio->PlayVoiceOver(audio->MissionInfo_Clip));
        if (audio->MissionInfo_Clip) briefing = audio->MissionInfo_Clip->length();
        else world().log().error("gameplay: the audio player has no MissionInfo_Clip; the briefing closes at once");
    } else {
        world().log().error("gameplay: no audio player in this run (it lives in the menu scene); the briefing closes at once");
    }
    co_await sc::WaitForSeconds(briefing);
    setActive(Startpanel, false);
    // Otherwise the career is finished and the player roams freely.
    if (Missionindex < int(AllMissions.size())) startRoutine(StartMissionTimer());
}

// Each run handles one second and starts the next run. The number is lowered before it is shown,
// so a MissionStartTime of 3 shows 2, 1 and 0 for a second each, and the fourth run finds 0, hides
// the display and starts the phone call.
sc::Routine GamePlay_Manager::StartMissionTimer() {
    if (MissionStartTime <= 0) {
        startRoutine(StartSpecificMission());
        setActive(MissionTimeimgobj, false);
        co_await sc::NextFrame();
        co_return;
    }
    setActive(MissionTimeimgobj, true);
    --MissionStartTime;
    if (MissionStartTimetxt) MissionStartTimetxt->setText(std::to_string(MissionStartTime));
    co_await sc::WaitForSeconds(1);
    startRoutine(StartMissionTimer());
}

// ---- Phone call, dialogs, controls --------------------------------------------------------------

sc::Routine GamePlay_Manager::StartSpecificMission() {
    setActive(PhoneRingPanel, true);
    // Taken before the controls go off, because the next call switches off whatever camera
    // CurrentCamera holds, and the same one is switched on again below.
    CurrentCamera = sc::render::Camera::main(world());
    TurnOnPlayerCameraandControls(false);
    // The freeze outlasts this routine: it holds until DialogContinuebtn sets looser constraints.
    setHeroConstraints("the phone call", RigidbodyConstraints::FreezeAll, RigidbodyConstraints::FreezeAll);
    // Only the controls stay hidden: the player watches the frozen hero while the phone rings.
    if (CurrentCamera) CurrentCamera->setEnabled(true);
    co_await sc::WaitForSeconds(kPhoneFreezeWait);
}

// Before the first phone call CurrentCamera may be unset; then only the controls switch.
void GamePlay_Manager::TurnOnPlayerCameraandControls(bool Turnon) {
    setActive(AllControls, Turnon);
    if (CurrentCamera) CurrentCamera->setEnabled(Turnon);
}

void GamePlay_Manager::AnswerPhoneCall() {
    setActive(PhoneRingPanel, false);
    // Every mission is switched off before the current one goes on, so no other entry stays
    // active. With Missionindex out of range they all stay off and the error is logged.
    for (const sc::Ref<Mission_Data>& m : AllMissions)
        if (m) m->gameObject().setActive(false);
    if (Mission_Data* m = currentMission("answering the phone")) m->gameObject().setActive(true);
}

// The text is taken by value because the routine uses it after a wait, when a caller's string
// could already be gone. The controls hidden here come back in DialogContinuebtn.
sc::Routine GamePlay_Manager::ShowDialog(std::string Dialogtxt) {
    setActive(AllControls, false);
    co_await sc::WaitForSeconds(kDialogDelay);
    setActive(DialogPanel, true);
    if (Dialogtext) Dialogtext->setText(Dialogtxt);
}

void GamePlay_Manager::DialogContinuebtn() {
    // Serves a mission's later dialogs too: once isPlayerReached is set, the location and route
    // are left alone. A missing mission or route is only logged, and the panel still closes and
    // the controls still return, so the player is not left stuck in the dialog.
    Mission_Data* m = currentMission("continuing the dialog");
    if (m && !m->isPlayerReached) {
        // The mission's first dialog: reveal the location and lay the route to the hero.
        setActive(m->PlayerReachPosition, true);
        pathFinder* route = world().findObjectOfType<pathFinder>();
        sc::physics::Rigidbody* body = heroBody("the route line's end");
        // The route ends at the hero's box collider, which may sit on a child of the object with
        // the rigid body.
        sc::physics::BoxCollider* end = body ? body->gameObject().getComponentInChildren<sc::physics::BoxCollider>() : nullptr;
        if (!route)
            world().log().error("gameplay: no active route line (pathFinder) when the mission's first dialog was continued");
        else if (body && !end)
            world().log().error("gameplay: the hero '" + body->gameObject().path() +
                                "' has no active box collider to end the route line at");
        else if (end)
            route->EndPoint = &end->transform();
    }
    setActive(DialogPanel, false);
    TurnOnPlayerCameraandControls(true);
    // Physics may move the hero again but never turn him.
    setHeroConstraints("the dialog's continue", RigidbodyConstraints::None, RigidbodyConstraints::FreezeRotation);
}

// ---- Timed ad break -----------------------------------------------------------------------------

sc::Routine GamePlay_Manager::ShowAdsPanel() {
    // Held as a Ref and tested again after the waits, since the ad service may go away while the
    // routine sleeps.
    sc::Ref<Ad_Plugins> ads = sc::flow::adService(*this, "timed ad break");
    if (!ads) co_return;
    co_await sc::WaitForSeconds(ads->Adtime);
    // A break that falls due while the game is paused or isCompleted is set is dropped, not
    // postponed; the next one comes after another full Adtime.
    if (!isPaused && !isCompleted) {
        world().log().info("OK");
        setActive(AdsPanel, true);
        if (adtext) adtext->setText("Loading Advertisment    3");
        co_await sc::WaitForSeconds(1);
        if (adtext) adtext->setText("Loading Advertisment    2");
        co_await sc::WaitForSeconds(1);
        if (adtext) adtext->setText("Loading Advertisment    1");
        co_await sc::WaitForSeconds(1);
        if (ads && ads->TimerAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstdarvoatTimerAdd);
        setActive(AdsPanel, false);
    }
    // The routine renews itself only while TimerAd is set; once it is found off, the timed breaks
    // end.
    if (ads && ads->TimerAd) startRoutine(ShowAdsPanel());
}

// ---- Completion ---------------------------------------------------------------------------------

sc::Routine GamePlay_Manager::CheckforLevelComplete() {
    Mission_Data* mission = Mission_Data::Instance.get();
    if (!mission || !mission->AllEnemies) {
        world().log().error(mission ? "gameplay: the current mission '" + mission->gameObject().path() +
                                          "' has no AllEnemies; the completion check stops"
                                    : "gameplay: no mission has started; the completion check stops");
        co_return;
    }
    // Holds the number of children under AllEnemies, whatever its name says, and the mission is
    // complete when the kills equal it. With 5 children and 3 kills the check runs again after 2.5
    // s; with 5 kills it goes on to the panel. No children and no kills also count as complete.
    TotalEnemiesRemaining = int(mission->AllEnemies->transform().childCount());
    if (TotalEnemiesRemaining != TotalEnemiesKilled) {
        co_await sc::WaitForSeconds(kCompletionRecheck);
        // Every later run belongs to the controller, whoever started the first one.
        startRoutine(CheckforLevelComplete());
        co_return;
    }
    setActive(AllControls, false);
    co_await sc::WaitForSeconds(kControlsOffBeforePanel);

    sc::Ref<Ad_Plugins> ads = sc::flow::adService(*this, "mission-complete banner and interstitial");
    if (ads) ads->Show_Loading_BannerAd();
    // Kept in a Ref across the wait, so the panel that is hidden later is the one shown here. The
    // size check comes first because AllPanels may have fewer than two entries.
    const sc::Ref<sc::GameObject> panel =
        kMissionCompletePanel < AllPanels.size() ? AllPanels[kMissionCompletePanel] : sc::Ref<sc::GameObject>();
    if (!panel) world().log().error("gameplay: AllPanels has no mission-complete panel (element 1)");
    setActive(panel, true);
    // Keeps the timed ad break from opening over the panel.
    isCompleted = true;
    world().log().info("OK");
    if (ads && ads->CompleteAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstdarvoatCOM);
    co_await sc::WaitForSeconds(kCompletePanelTime);

    if (ads) ads->Destroy_Loading_BannerAd();
    setActive(panel, false);
    setActive(AllControls, true);
    // The last countdown ran this down to 0, so it must be set again before StartMissionTimer
    // starts below, or the phone would ring at once.
    MissionStartTime = kMissionStartTimeAfterCompletion;
    // Must come before the index moves on, or the next mission's object would be switched off
    // instead of the finished one.
    if (Mission_Data* m = currentMission("completing the mission")) m->gameObject().setActive(false);
    ++Missionindex;
    // What is saved is the mission to play next. Completing mission 4 of missions 0 to 4 stores 5,
    // so the next Start finds the career finished and no countdown begins.
    world().prefs().setInt(kProgressKey, Missionindex);
    if (Missionindex < int(AllMissions.size())) startRoutine(StartMissionTimer());
    // The index has already moved on, so one is taken off to report the mission just completed.
    world().analytics().logEvent(sc::analyticsevents::missionCompleted(Missionindex - 1));
    co_await sc::NextFrame();
}

// ---- Pause, restart, Home -----------------------------------------------------------------------

void GamePlay_Manager::Pausebtn() {
    // Resume undoes the flag, the controls, the time scale, the panel and the banner set here; a
    // step added to one belongs in the other as well.
    isPaused = true;
    setActive(AllControls, false);
    world().setTimeScale(0);
    setActive(PausePanel, true);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "pause banner and interstitial")) {
        ads->Show_Loading_BannerAd();
        if (ads->PauseAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstDarvoatPAUSE);
    }
}

void GamePlay_Manager::Resume() {
    isPaused = false;
    setActive(PausePanel, false);
    setActive(AllControls, true);
    world().setTimeScale(1);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "pause banner")) ads->Destroy_Loading_BannerAd();
}

void GamePlay_Manager::Restart() {
    // Undoes the time scale of 0 from Pausebtn before the loading routine starts its waits, as
    // Resume is not called on this way out.
    world().setTimeScale(1);
    startRoutine(RestartLoading());
}

sc::Routine GamePlay_Manager::RestartLoading() {
    setActive(LoadingPanel, true);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Show_Loading_BannerAd();
    co_await sc::WaitForSeconds(kRestartLoadingTime);
    // The service is looked up again after the wait, so no pointer from before it is used.
    if (Ad_Plugins* ads = sc::flow::adService(*this, "interstitial at level loading")) {
        if (ads->LoadLevelAd) ads->ShowAdmob_Darvo_Interstitial(ads->FirstDarvoatLEVEL);
        ads->Destroy_Loading_BannerAd();
    }
    co_await sc::WaitForSeconds(kBeforeReload);
    // The new scene's Start reads the saved progress, so an unfinished mission begins again while
    // completed ones stay completed.
    world().loadScene(world().activeSceneIndex());
}

void GamePlay_Manager::Home() {
    // As in Restart, the pause's time scale is undone here because Resume is passed over.
    world().setTimeScale(1);
    world().loadScene(SceneIndex::MainMenu);
    if (Ad_Plugins* ads = sc::flow::adService(*this, "loading banner")) ads->Destroy_Loading_BannerAd();
}

// ---- Helpers ------------------------------------------------------------------------------------

Mission_Data* GamePlay_Manager::currentMission(const char* what) const {
    // Gives null, with `what` naming the step in the log, when the index is out of range or the
    // entry is unset. An index equal to the list's size is normal after the last mission, so
    // callers must be ready for null.
    Mission_Data* m = Missionindex >= 0 && Missionindex < int(AllMissions.size())
                          ? AllMissions[size_t(Missionindex)].get()
                          : nullptr;
    if (!m)
        world().log().error("gameplay " + gameObject().path() + ": " + what + ": no mission at Missionindex " +
                            std::to_string(Missionindex) + " (AllMissions has " + std::to_string(AllMissions.size()) +
                            ")");
    return m;
}

sc::physics::Rigidbody* GamePlay_Manager::heroBody(const char* what) const {
    sc::GameObject* hero = world().findWithTag("Player");
    // The tagged object need not carry the body itself; it may be on a parent.
    sc::physics::Rigidbody* body = hero ? hero->getComponentInParent<sc::physics::Rigidbody>() : nullptr;
    if (!body)
        world().log().error(std::string("gameplay: ") + what + ": " +
                            (hero ? "the hero '" + hero->path() + "' has no rigid body"
                                  : std::string("no active object tagged \"Player\"")));
    return body;
}

// The second value is the one that stays. DialogContinuebtn passes None and then FreezeRotation,
// which ends with movement free and rotation locked; the phone call passes FreezeAll twice, so it
// is set once.
void GamePlay_Manager::setHeroConstraints(const char* what, int first, int second) {
    sc::physics::Rigidbody* body = heroBody(what);
    if (!body) return;
    body->setConstraints(first);
    if (second != first) body->setConstraints(second);
}

// The names are separate strings, so renaming a member does not change the name it is bound under.
// Routines are bound as ops in the same way as plain methods.
void GamePlay_Manager::bind(sc::TypeBinder<GamePlay_Manager>& b) {
    b.field("HeroCape", &GamePlay_Manager::HeroCape)
        .field("AllControls", &GamePlay_Manager::AllControls)
        .field("AimBtn", &GamePlay_Manager::AimBtn)
        .field("FlyControls", &GamePlay_Manager::FlyControls)
        .field("AllPanels", &GamePlay_Manager::AllPanels)
        .field("CurrentCamera", &GamePlay_Manager::CurrentCamera)
        .field("PausePanel", &GamePlay_Manager::PausePanel)
        .field("Startpanel", &GamePlay_Manager::Startpanel)
        .field("starttxt", &GamePlay_Manager::starttxt)
        .field("instruction", &GamePlay_Manager::instruction)
        .field("DialogPanel", &GamePlay_Manager::DialogPanel)
        .field("Dialogtext", &GamePlay_Manager::Dialogtext)
        .field("MissionStartTime", &GamePlay_Manager::MissionStartTime)
        .field("MissionTimeimgobj", &GamePlay_Manager::MissionTimeimgobj)
        .field("MissionStartTimetxt", &GamePlay_Manager::MissionStartTimetxt)
        .field("AllMissions", &GamePlay_Manager::AllMissions)
        .field("Missionindex", &GamePlay_Manager::Missionindex)
        .field("PhoneRingPanel", &GamePlay_Manager::PhoneRingPanel)
        .field("TotalEnemiesKilled", &GamePlay_Manager::TotalEnemiesKilled)
        .field("isMissionStarted", &GamePlay_Manager::isMissionStarted)
        .field("TotalEnemiesRemaining", &GamePlay_Manager::TotalEnemiesRemaining)
        .field("LoadingPanel", &GamePlay_Manager::LoadingPanel)
        .field("adtext", &GamePlay_Manager::adtext)
        .field("AdsPanel", &GamePlay_Manager::AdsPanel)
        .field("isPaused", &GamePlay_Manager::isPaused)
        .field("isCompleted", &GamePlay_Manager::isCompleted)
        .op("StartInfo", &GamePlay_Manager::StartInfo)
        .op("StartMissionTimer", &GamePlay_Manager::StartMissionTimer)
        .op("StartSpecificMission", &GamePlay_Manager::StartSpecificMission)
        .op("TurnOnPlayerCameraandControls", &GamePlay_Manager::TurnOnPlayerCameraandControls)
        .op("AnswerPhoneCall", &GamePlay_Manager::AnswerPhoneCall)
        .op("ShowDialog", &GamePlay_Manager::ShowDialog)
        .op("DialogContinuebtn", &GamePlay_Manager::DialogContinuebtn)
        .op("ShowAdsPanel", &GamePlay_Manager::ShowAdsPanel)
        .op("CheckforLevelComplete", &GamePlay_Manager::CheckforLevelComplete)
        .op("Pausebtn", &GamePlay_Manager::Pausebtn)
        .op("Resume", &GamePlay_Manager::Resume)
        .op("Restart", &GamePlay_Manager::Restart)
        .op("RestartLoading", &GamePlay_Manager::RestartLoading)
        .op("Home", &GamePlay_Manager::Home);
}
