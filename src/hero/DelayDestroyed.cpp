/*
 * Removes a whole object from the world, not just this component, through a routine that Start
 * launches and `Delay` times.
 */
#include "hero/DelayDestroyed.h"

#include "platform/core/World.h"

void DelayDestroyed::Start() { startRoutine(destroyAfterDelay()); }

sc::Routine DelayDestroyed::destroyAfterDelay() {
    co_await sc::WaitForSeconds(Delay);
    world().destroy(gameObject());
}

void DelayDestroyed::bind(sc::TypeBinder<DelayDestroyed>& b) { b.field("Delay", &DelayDestroyed::Delay); }
