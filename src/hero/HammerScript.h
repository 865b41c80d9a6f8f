#pragma once
// On the thrown hammer. Once the weapon controller recalls it, it stops being a physics body and
// flies back to the hand point, each frame covering the share frame time / `duration` of the
// distance left (fast while far, slow as it nears), and is caught at Weapons::kCatchDistance.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

class HammerScript : public sc::Component {
public:
    sc::Ref<sc::Transform> target;  // the hand point, taken when it starts
    float duration = 1;             // s, time constant of the return flight (above 0)
    float distance = 0;             // m from the hammer to the hand point, kept every frame

    void Start() override;
    void Update() override;

    static void bind(sc::TypeBinder<HammerScript>& b);

private:
    bool once = false;  // the return sound has been played
};
