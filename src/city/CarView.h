#pragma once
// The showcase's orbiting view, on the pivot whose first child is the camera. Dragging (a finger
// on a handheld, the mouse button held elsewhere) turns the pivot and brings the camera closer;
// letting go eases both back to rest. Pointer positions are screen pixels with y up (from the
// bottom edge), so a drag upwards raises the pitch. All easing is per frame, not per second, as
// the showcase was tuned: its speed follows the frame rate.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace sc {
template <class T>
class TypeBinder;
}

class CarView : public sc::Component {
public:
    static constexpr float kMinPitch = -25.0f, kMaxPitch = 45.0f;  // degrees of drag offset
    static constexpr float kEase = 0.075f;                         // of the way, per frame

    void OnEnable() override;

    static void bind(sc::TypeBinder<CarView>& b);

private:
    friend class CarViewAccess;  // tests
    void Update() override;
    void release(float k);
    void drag(sc::Vec2 p, float pitchPerPixel, float yawPerPixel);
    void ScaleUp();
    void ScaleDown();

    sc::Vec3 basePosition{-0.15f, 2.16f, -6.57f};  // the camera's resting local position, m
    bool isPhone = false;                          // touches rather than the mouse
    bool isFirst = true;                           // the next input frame starts a drag
    float zRot = 0;                                // pitch offset of the drag, degrees, in [-25, 45]
    float yRot = 0;                                // yaw offset of the drag, degrees
    sc::Vec3 startPos{0, 0, 0};                    // pointer of the previous drag frame, px
    sc::Ref<sc::Transform> camTrans;               // the camera, first child of the pivot
};
