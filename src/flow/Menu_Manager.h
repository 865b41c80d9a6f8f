#pragma once
// The main menu's controller: the timed loading screen, the panels, the character carousel,
// the mode choice, and the final loading that leads to the story cut-scene.

#include "flow/AllPanels.h"
#include "flow/MenuTypes.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

class Menu_Manager : public sc::Component {
public:
    // Set when the controller is created. Other components find the controller by searching
    // the scene, not through this field.
    static sc::Ref<Menu_Manager> Instance;

    sc::Ref<AllPanels> CurrentPanel;                     // the panel last switched on
    sc::Ref<sc::GameObject> Backbtn;                     // the back button
    std::vector<sc::Ref<sc::GameObject>> AllCharacters;  // one display object per character, in carousel order
    int Indexch = 0;                                     // current carousel index, 0 <= Indexch < AllCharacters.size()
    std::vector<sc::Ref<AllPanels>> p;                   // every panel active when the menu started

    void Awake() override;
    void Start() override;

    // Shows the panels of kind `pa` and hides all others. With no panel of that kind every
    // panel is hidden and CurrentPanel keeps its value.
    void SwitchPanel(Panels pa);
    // What menu button `b` stands for.
    void ButtonManager(buttons b);
    void Left();
    void Right();
    void Back();
    void GetAllPanels();
    sc::Routine StartLoading();  // 3 s loading, banner, 4 s more, main panel
    sc::Routine FinalLoading();  // 7 s loading with banner, then the cut-scene 0.1 s later

    static void bind(sc::TypeBinder<Menu_Manager>& b);

private:
    void hideCharacters();
    // Activates AllCharacters[Indexch]; an index outside the list (a scene fault) is logged.
    void showCurrentCharacter();
};
