#pragma once
// The gameplay scene's controller (build index 3): the briefing, the countdown before each
// mission, the ringing phone that opens it, the dialog box, switching the player's controls and
// camera, the completion check that saves the career's progress, pause, restart, Home and the
// timed ad break.
//
// Timed routines here are told step by step in the game's design; their waits count scaled game
// time, so a pause (time scale 0) holds every one of them. A routine belongs to the component
// that started it: ShowDialog and the first run of CheckforLevelComplete are also started by a
// mission and by the hero's arrival, and then stop with THOSE objects.

#include "missions/Mission_Data.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/render/Components.h"
#include "platform/ui/Ui.h"

#include <string>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
namespace physics {
class Rigidbody;
}
}  // namespace sc

class GamePlay_Manager : public sc::Component {
public:
    // Countdown seconds before a mission's phone call after each completed mission.
    static constexpr int kMissionStartTimeAfterCompletion = 20;

    sc::Ref<sc::GameObject> HeroCape;                // the hero's cape, shown at start for CharacterNo 1
    sc::Ref<sc::GameObject> AllControls;             // root of the on-screen controls
    sc::Ref<sc::GameObject> AimBtn;                  // the aim button (the weapons read it)
    sc::Ref<sc::GameObject> FlyControls;             // hidden by the fly button while flying
    std::vector<sc::Ref<sc::GameObject>> AllPanels;  // element 1: the mission-complete panel
    sc::Ref<sc::render::Camera> CurrentCamera;       // the main camera, taken when a phone call starts
    sc::Ref<sc::GameObject> PausePanel;
    sc::Ref<sc::GameObject> Startpanel;  // the briefing panel
    sc::Ref<sc::ui::Text> starttxt;      // its text
    std::string instruction;             // the briefing text
    sc::Ref<sc::GameObject> DialogPanel;
    sc::Ref<sc::ui::Text> Dialogtext;
    int MissionStartTime = 20;                       // seconds of countdown before the next phone call
    sc::Ref<sc::GameObject> MissionTimeimgobj;       // the countdown display
    sc::Ref<sc::ui::Text> MissionStartTimetxt;       // the countdown number
    std::vector<sc::Ref<Mission_Data>> AllMissions;  // the career, in order
    int Missionindex = 0;                            // the current mission; >= AllMissions.size(): career done
    sc::Ref<sc::GameObject> PhoneRingPanel;          // its answer button calls AnswerPhoneCall
    int TotalEnemiesKilled = 0;                      // squad size at which a mission is complete; never changed
    bool isMissionStarted = false;                   // set by a mission when it starts
    int TotalEnemiesRemaining = 0;                   // refreshed by each completion check
    sc::Ref<sc::GameObject> LoadingPanel;            // loading screen of a restart
    sc::Ref<sc::ui::Text> adtext;                    // text of the ad countdown panel; may be absent
    sc::Ref<sc::GameObject> AdsPanel;                // the ad countdown panel
    bool isPaused = false;
    bool isCompleted = false;  // set at the first completed mission, never cleared

    // The live gameplay controller, set when it starts.
    static sc::Ref<GamePlay_Manager> Instance;

    void Start() override;
    // Esc on a desktop (the Android back key arrives as Esc too) does what the pause button does,
    // or Resume while paused.
    void Update() override;

    // ---- Start side of the career ----
    sc::Routine StartInfo();             // 2 s, then the briefing for its voice-over's length
    sc::Routine StartMissionTimer();     // one tick of the countdown
    sc::Routine StartSpecificMission();  // the phone rings; the hero is frozen
    void TurnOnPlayerCameraandControls(bool Turnon);
    void AnswerPhoneCall();
    sc::Routine ShowDialog(std::string Dialogtxt);  // opens the dialog box 0.8 s later
    void DialogContinuebtn();
    sc::Routine ShowAdsPanel();  // the timed ad break; restarts itself while TimerAd is on

    // ---- Completion, pause, restart, Home ----
    sc::Routine CheckforLevelComplete();  // repeats every 2.5 s until the squad is gone
    void Pausebtn();
    void Resume();
    void Restart();
    sc::Routine RestartLoading();  // 4 s loading screen, then the scene again
    void Home();

    static void bind(sc::TypeBinder<GamePlay_Manager>& b);

private:
    // AllMissions[Missionindex], or null (with an error line naming `what`) when the index is
    // outside the list or the entry is gone.
    Mission_Data* currentMission(const char* what) const;
    // The hero's rigid body: the body of the object tagged "Player" (on it or an ancestor).
    sc::physics::Rigidbody* heroBody(const char* what) const;
    void setHeroConstraints(const char* what, int first, int second);
};
