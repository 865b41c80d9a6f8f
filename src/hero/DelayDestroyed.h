#pragma once
// Destroys its own object `Delay` seconds after it starts. The wait is started once in the
// component's life: an object deactivated during it stops the wait and is never destroyed by it.

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

class DelayDestroyed : public sc::Component {
public:
    float Delay = 0;  // seconds

    void Start() override;

    static void bind(sc::TypeBinder<DelayDestroyed>& b);

private:
    sc::Routine destroyAfterDelay();
};
