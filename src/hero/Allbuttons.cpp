#include "hero/Allbuttons.h"

#include "flow/Menu_Manager.h"
#include "hero/AllPowers.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

void Allbuttons::Start() {
    btn = getComponent<sc::ui::Button>();
    // The listener holds a reference, not the pointer: the button may outlive this component.
    if (btn) btn->onClick.addListener([self = sc::Ref<Allbuttons>(this)] {
        if (self) self->OnClick();
    });
}

void Allbuttons::OnClick() {
    if (usePower) {
        // Started on this button's component: deactivating the button stops the press routine
        // (and so its clearing of the cooldown); the power's own routines belong to the hero.
        if (AllPowers* powers = world().findObjectOfType<AllPowers>()) startRoutine(powers->Power(SelectYourPower));
        else world().log().warning("power button " + gameObject().path() + ": no power controller in this scene");
        return;
    }
    // Menu buttons never touch the power cooldown; outside the menu there is no controller and
    // the click does nothing.
    if (Menu_Manager* menu = world().findObjectOfType<Menu_Manager>()) menu->ButtonManager(AllButtons);
}

void Allbuttons::bind(sc::TypeBinder<Allbuttons>& b) {
    b.field("AllButtons", &Allbuttons::AllButtons)
        .field("SelectYourPower", &Allbuttons::SelectYourPower)
        .field("usePower", &Allbuttons::usePower);
}
