#pragma once
// Destroys its own object 4 s after each time it is enabled. Deactivating the object stops the
// pending wait; the next enabling starts a fresh 4 s.

#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/data/Registry.h"

class objectpulling : public sc::Component {
public:
    static constexpr float kLifetime = 4.0f;  // seconds from enabling to destruction

    void OnEnable() override;

    static void bind(sc::TypeBinder<objectpulling>& b);

private:
    sc::Routine destroyAfterLifetime();
};
