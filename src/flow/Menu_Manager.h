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
    static sc::Ref<Menu_Manager> Instance;  // set when the controller is created

    sc::Ref<AllPanels> CurrentPanel;                // the panel last switched on
    sc::Ref<sc::GameObject> Backbtn;                // the back button
    std::vector<sc::Ref<sc::GameObject>> AllCharacters;  // carousel, in order
    int Indexch = 0;                                // current carousel index
    std::vector<sc::Ref<AllPanels>> p;              // every panel found at start

    void Awake() override;
    void Start() override;

    void SwitchPanel(Panels pa);
    void ButtonManager(buttons b);
    void Left();
    void Right();
    void Back();
    void GetAllPanels();
    sc::Routine StartLoading();
    sc::Routine FinalLoading();

    static void bind(sc::TypeBinder<Menu_Manager>& b);

private:
    void hideCharacters();
};
