#pragma once
// The run-wide state: the play mode and the character chosen in the menu. Its object survives
// every scene load; a copy brought by a later load of the menu scene removes itself.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <cstdint>

namespace sc {
template <class T>
class TypeBinder;
}

class GlobalGame_Manager : public sc::Component {
public:
    enum class AllMode : int32_t {
        FreeMode = 0,
        CareerMode = 1,
    };

    // Chosen in the menu; only stored, so both modes lead to the same flow.
    AllMode Mode = AllMode::FreeMode;

    // The carousel index chosen at Play (0 until the first Play). When it is 1, the training
    // and gameplay scenes switch on the hero's cape.
    static int CharacterNo;
    // The one live run-wide state object.
    static sc::Ref<GlobalGame_Manager> Instance;

    void Start() override;

    static void bind(sc::TypeBinder<GlobalGame_Manager>& b);
};
