#pragma once
// A key switch: the space bar shows or hides a set of scene objects. They are forced to the
// switch's state every frame (anything else that switches them is overridden next frame), and
// they are all hidden until the first press.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

#include <vector>

class test : public sc::Component {
public:
    std::vector<sc::Ref<sc::GameObject>> objects;

    void Update() override;

    static void bind(sc::TypeBinder<test>& b);

private:
    bool enabled = false;  // whether the objects are shown
};
