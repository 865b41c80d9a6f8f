/*
 * Reduces the run-wide Mode to one flag and derives both button colours and both marks from it, so
 * the two modes get opposite treatment. The state is only read here.
 */
#include "flow/ModeHighlight.h"

#include "flow/GlobalGame_Manager.h"
#include "platform/data/Registry.h"

void ModeHighlight::show() {
    // Without the run-wide state (a scene started on its own) the mode is the state's default.
    const bool career = GlobalGame_Manager::Instance && GlobalGame_Manager::Instance->Mode == GlobalGame_Manager::AllMode::CareerMode;
    // Each reference is tested by itself, so a panel that lacks one button or mark still updates
    // the others.
    if (FreeModeButton) FreeModeButton->color = career ? otherColor : chosenColor;
    if (CareerModeButton) CareerModeButton->color = career ? chosenColor : otherColor;
    if (FreeModeMark) FreeModeMark->setActive(!career);
    if (CareerModeMark) CareerModeMark->setActive(career);
}

void ModeHighlight::bind(sc::TypeBinder<ModeHighlight>& b) {
    b.field("FreeModeButton", &ModeHighlight::FreeModeButton)
        .field("CareerModeButton", &ModeHighlight::CareerModeButton)
        .field("FreeModeMark", &ModeHighlight::FreeModeMark)
        .field("CareerModeMark", &ModeHighlight::CareerModeMark)
        .field("chosenColor", &ModeHighlight::chosenColor)
        .field("otherColor", &ModeHighlight::otherColor);
}
