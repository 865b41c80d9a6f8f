#pragma once
// Marks a menu panel object with its kind.

#include "flow/MenuTypes.h"
#include "platform/core/Object.h"

namespace sc {
template <class T>
class TypeBinder;
}

class AllPanels : public sc::Component {
public:
    Panels AllPanel = Panels::LoadingPanel;

    static void bind(sc::TypeBinder<AllPanels>& b);
};
