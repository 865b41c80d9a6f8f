#pragma once
// Shows on the mode-selection panel which mode is chosen: the chosen mode's button is lit and
// carries its "SELECTED" mark, the other is dimmed. It follows the run-wide state's Mode every
// frame while the panel shows, so it also holds after a Back and a return, and on a second visit
// to the menu (the state object survives scene loads).

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

namespace sc {
template <class T>
class TypeBinder;
}

class ModeHighlight : public sc::Component {
public:
    sc::Ref<sc::ui::Image> FreeModeButton;
    sc::Ref<sc::ui::Image> CareerModeButton;
    sc::Ref<sc::GameObject> FreeModeMark;    // shown while free mode is chosen
    sc::Ref<sc::GameObject> CareerModeMark;  // shown while career mode is chosen
    sc::Color chosenColor{0.24f, 0.55f, 1.0f, 1};
    sc::Color otherColor{0.14f, 0.20f, 0.33f, 1};

    void OnEnable() override { show(); }
    void Update() override { show(); }

    static void bind(sc::TypeBinder<ModeHighlight>& b);

private:
    void show();
};
