/*
 * Enabling and disabling each invoke their own event list with the current world, and ondi() fires
 * `disable` without disabling the component.
 */
#include "hero/OnEnableDisable.h"

void OnEnableDisable::OnEnable() { Enable.invoke(world()); }

void OnEnableDisable::OnDisable() { disable.invoke(world()); }

void OnEnableDisable::ondi() { disable.invoke(world()); }

void OnEnableDisable::bind(sc::TypeBinder<OnEnableDisable>& b) {
    b.field("Enable", &OnEnableDisable::Enable).field("disable", &OnEnableDisable::disable).op("ondi", &OnEnableDisable::ondi);
}
