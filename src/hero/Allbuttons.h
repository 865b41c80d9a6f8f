#pragma once
// The shared button component: a menu button hands its `buttons` value to the menu controller;
// a power button (usePower) starts the hero's press routine for its power.

#include "flow/MenuTypes.h"
#include "hero/Powers.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

namespace sc {
template <class T>
class TypeBinder;
}

class Allbuttons : public sc::Component {
public:
    buttons AllButtons = buttons::Start;    // the menu action, when usePower is false
    Powers SelectYourPower = Powers::Kick;  // the power, when usePower is true
    bool usePower = false;

    void Start() override;
    static void bind(sc::TypeBinder<Allbuttons>& b);

private:
    void OnClick();
    sc::Ref<sc::ui::Button> btn;  // the button on the same object, found at Start
};
