#pragma once
// Relays its object's enabling and disabling to two lists of listeners bound in the scene.

#include "platform/core/EventList.h"
#include "platform/core/Object.h"
#include "platform/data/Registry.h"

class OnEnableDisable : public sc::Component {
public:
    sc::EventList Enable;   // invoked, in order, when the component is enabled
    sc::EventList disable;  // invoked, in order, when it is disabled (and by ondi())

    void OnEnable() override;
    void OnDisable() override;
    // Invokes the `disable` list.
    void ondi();

    static void bind(sc::TypeBinder<OnEnableDisable>& b);
};
