#pragma once
// The training scene's controller (build index 2): an introduction with a voice-over, then one
// scripted task at a time until the scene reports it done (objects of the scene call
// TaskCompleted and Tutorialcomplete; nothing here tests what the player did), then the
// congratulation, "TutorialCompleted" = 1 in the preferences and the gameplay scene. A player who
// completed the training once is sent on to the gameplay scene at once.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/ui/Ui.h"
#include "training/Tasks.h"

#include <string>
#include <vector>

class Tutorial_Manager : public sc::Component {
public:
    sc::Ref<sc::GameObject> Player;      // the hero; moved by tasks that change his position
    sc::Ref<sc::GameObject> heroCape;    // inactive at first; shown for character number 1
    sc::Ref<sc::GameObject> Startpanel;  // the introduction's and the congratulation's panel
    sc::Ref<sc::ui::Text> starttxt;
    std::string instruction;                // the introduction's text
    int index = 0;                          // the current task in AllTasks
    bool ShowCameraEffect = false;          // carried; the training does not use it
    sc::Ref<sc::GameObject> Taskinfo;       // the task panel
    sc::Ref<sc::ui::Text> Heading;          // the task's name on it
    sc::Ref<sc::ui::Text> Description;      // the task's instruction on it
    sc::Ref<sc::GameObject> FadeInout;      // full-screen fade; its animator has the state "Fade In Out"
    sc::Ref<sc::GameObject> LoadingScreen;  // shown before the gameplay scene loads
    std::vector<Tasks> AllTasks;

    // The registered controller.
    static sc::Ref<Tutorial_Manager> Instance;

    void Start() override;

    // Ends the current task after Delay seconds and presents the next; ignored while a completion
    // is under way.
    void TaskCompleted(int Delay);
    // Ends the training after Delay seconds; no guard against a second call.
    void Tutorialcomplete(int Delay);
    void showinterstial();
    void Zoom();
    sc::Routine TaskStart();  // presents AllTasks[index]

    static void bind(sc::TypeBinder<Tutorial_Manager>& b);

private:
    sc::Routine Starts();             // the introduction
    sc::Routine Com(int Delay);       // the change to the next task
    sc::Routine Complete(int Delay);  // the final sequence

    bool com = false;  // a task completion is under way; further requests are dropped
    bool z = false;    // flipped by Zoom; nothing reads it
};
