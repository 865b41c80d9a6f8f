#include "hero/Allbuttons.h"

#include "flow/Menu_Manager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

void Allbuttons::Start() {
    btn = getComponent<sc::ui::Button>();
    if (btn) btn->onClick.addListener([this] { OnClick(); });
}

void Allbuttons::OnClick() {
    if (usePower) {
        // The hero's power controller joins the scenes with the powers; until then a power
        // button has nothing to press.
        world().log().warning("power button " + gameObject().path() + ": no power controller in this scene");
        return;
    }
    if (Menu_Manager* menu = world().findObjectOfType<Menu_Manager>()) menu->ButtonManager(AllButtons);
}

void Allbuttons::bind(sc::TypeBinder<Allbuttons>& b) {
    b.field("AllButtons", &Allbuttons::AllButtons)
        .field("SelectYourPower", &Allbuttons::SelectYourPower)
        .field("usePower", &Allbuttons::usePower);
}
