#pragma once
// A button's way to another scene: Load() loads the scene with `buildIndex` at the end of the
// frame (the menu's settings panel opens the vehicle showcase with one, the showcase's back
// button returns to the menu with another).

#include "platform/core/Object.h"

namespace sc {
template <class T>
class TypeBinder;
}

class SceneSwitch : public sc::Component {
public:
    int buildIndex = 0;  // the scene to load

    void Load();

    static void bind(sc::TypeBinder<SceneSwitch>& b);
};
