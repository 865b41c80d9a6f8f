#pragma once
// On a mission's AllEnemies object while its enemies are stand-in figures that do not fight:
// DefeatAll removes every enemy of the squad at once, as dead enemies remove themselves, so a
// scenario, a test or the sandbox can finish the fight. The completion check sees the squad
// gone at its next run.

#include "platform/core/Object.h"

namespace sc {
template <class T>
class TypeBinder;
}

class StandInSquad : public sc::Component {
public:
    void DefeatAll();

    static void bind(sc::TypeBinder<StandInSquad>& b);
};
