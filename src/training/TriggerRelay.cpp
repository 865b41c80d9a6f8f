/*
 * Turns trigger callbacks into event lists, filtered by tag. Entry and exit have separate latches,
 * so one does not use up the other.
 */
#include "training/TriggerRelay.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/physics/Collider.h"

void TriggerRelay::OnTriggerEnter(sc::physics::Collider& other) {
    if (!other.gameObject().compareTag(otherTag) || (once && entered_)) return;
    // Set before the list runs, so an operation that leads back here finds it latched.
    entered_ = true;
    onEnter.invoke(world());
}

void TriggerRelay::OnTriggerExit(sc::physics::Collider& other) {
    if (!other.gameObject().compareTag(otherTag) || (once && exited_)) return;
    exited_ = true;
    onExit.invoke(world());
}

void TriggerRelay::bind(sc::TypeBinder<TriggerRelay>& b) {
    b.field("otherTag", &TriggerRelay::otherTag)
        .field("once", &TriggerRelay::once)
        .field("onEnter", &TriggerRelay::onEnter)
        .field("onExit", &TriggerRelay::onExit);
}
