#pragma once
// Turns its object to face the way it travels: each frame, after everything has moved, its
// forward (+z) is turned onto the direction its position moved since the frame before. For the
// looks of a projectile that keeps the rotation it was spawned with while flying elsewhere (a
// missile launched towards the screen's centre from a point facing the hero's way), put on the
// model below the projectile's root, so colliders and the game's own rotation stay as they are.
// A frame in which it moved less than `minStep` keeps the last heading.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/data/Registry.h"

class FaceTravel : public sc::Component {
public:
    float minStep = 0.001f;  // metres moved in a frame below which it keeps its heading

    void OnEnable() override;

    static void bind(sc::TypeBinder<FaceTravel>& b);

private:
    void LateUpdate() override;

    sc::Vec3 last_{0};
    bool haveLast_ = false;
};
