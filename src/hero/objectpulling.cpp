/*
 * Runs the object's lifetime as a routine that ends by destroying the whole object, not just this
 * component.
 */
#include "hero/objectpulling.h"

#include "platform/core/World.h"

void objectpulling::OnEnable() { startRoutine(destroyAfterLifetime()); }

sc::Routine objectpulling::destroyAfterLifetime() {
    co_await sc::WaitForSeconds(kLifetime);
    world().destroy(gameObject());
}

void objectpulling::bind(sc::TypeBinder<objectpulling>&) {}
