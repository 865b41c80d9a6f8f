#pragma once
// Draws the hero's laser along the way its bolts go: from the beam's object (at the hand the
// bolts leave from) to the point under the screen's centre, stopping at the wall it burns rather
// than passing through it. Each frame, after the camera has moved, the object turns to face the
// point and every strip in `beams` (world-space LineRenderers: a wide glow, a bright core) is
// laid from `startOffset` ahead of the object to the point, its width flickering; `hitGlow` sits
// on the point while the beam hits something and hides when it reaches into the empty sky.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"
#include "platform/render/Components.h"

#include <vector>

class BeamToAimPoint : public sc::Component {
public:
    std::vector<sc::Ref<sc::render::LineRenderer>> beams;  // laid along the beam; their widths as the scene gives them
    sc::Ref<sc::GameObject> hitGlow;                       // at the end of a beam that hits; may be null
    float maxLength = 60;                                  // metres shown at most (the empty sky)
    float startOffset = 0.1f;                              // metres from the object's origin to the beam's start
    float flicker = 0.3f;                                  // share of each strip's width that flickers away, 0..1
    float flickerRate = 30;                                // flicker changes a second of game time

    void Start() override;
    void LateUpdate() override;

    static void bind(sc::TypeBinder<BeamToAimPoint>& b);

private:
    std::vector<float> widths_;  // each strip's width from the scene, metres
};
