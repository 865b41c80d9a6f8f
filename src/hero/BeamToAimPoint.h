#pragma once
// Keeps a beam visual (the hero's laser) pointed at the point under the screen's centre, where
// the laser's bolts go, and as long as the way to it: a beam that stops at the wall it burns
// rather than passing through it. The object faces the point each frame after the camera has
// moved; `beam` is a cylinder child lying along the object's +z, its length on its local y.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"

class BeamToAimPoint : public sc::Component {
public:
    sc::Ref<sc::Transform> beam;  // the cylinder; its scale y is half the length shown, metres
    float maxLength = 60;         // metres shown at most (the empty sky)
    float startOffset = 0.1f;     // metres from the object's origin to the beam's start

    void LateUpdate() override;

    static void bind(sc::TypeBinder<BeamToAimPoint>& b);
};
