#pragma once
// The gameplay camera's orbit around the hero. It turns with the movement joystick's horizontal
// value and the camera touch pad's drag, keeps the hero in view at a pivot and a camera offset
// that the locomotion behaviours change (aiming over the shoulder, flying), pulls itself in when
// geometry blocks the view, and eases its field of view towards a target (wider while sprinting).
// Angles in degrees, offsets in metres.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <string>

namespace sc {
template <class T>
class TypeBinder;
namespace ui {
class FloatingJoystick;
class TouchPad;
}  // namespace ui
namespace render {
class Camera;
}
}  // namespace sc

class ThirdPersonOrbitCamBasic : public sc::Component {
public:
    // ---- Scene values ----
    sc::Ref<sc::Transform> player;     // the hero's root transform
    sc::Vec3 pivotOffset{0, 1.7f, 0};  // default pivot above the hero's origin
    sc::Vec3 camOffset{0, 0, -3};      // default camera offset from the pivot, camera frame
    float smooth = 10;                 // easing rate of the offsets, per second
    float horizontalAimingSpeed = 6;   // heading speed factor
    float verticalAimingSpeed = 6;     // pitch speed factor
    float maxVerticalAngle = 30;       // default upper pitch limit
    float minVerticalAngle = -60;      // lower pitch limit
    std::string XAxis = "Analog X";    // input axis names; not read
    std::string YAxis = "Analog Y";
    sc::Ref<sc::ui::FloatingJoystick> joystick;     // the movement joystick
    sc::Ref<sc::ui::TouchPad> TouchPad;             // the camera touch pad
    sc::Ref<sc::ui::TouchPad> TouchPadForMovement;  // a second pad that also turns it; may be absent

    // ---- State ----
    float angleH = 0;            // heading about the vertical axis (the hero's at start)
    float angleV = 0;            // pitch
    sc::Ref<sc::Transform> cam;  // own transform
    sc::Vec3 smoothPivotOffset{0, 1.7f, 0};
    sc::Vec3 smoothCamOffset{0, 0, -3};
    sc::Vec3 targetPivotOffset{0, 1.7f, 0};
    sc::Vec3 targetCamOffset{0, 0, -3};
    float defaultFOV = 60;  // the camera's field of view at start
    float targetFOV = 60;
    float targetMaxVerticalAngle = 30;  // the upper pitch limit in effect
    bool isCustomOffset = false;        // the targets were set by a behaviour (aiming)

    void Awake() override;
    void Update() override;

    float GetH() const { return angleH; }

    // The start-up step again; used after the hero is moved by a script.
    void ResetCameraTarget();
    void SetTargetOffsets(const sc::Vec3& newPivotOffset, const sc::Vec3& newCamOffset);
    void ResetTargetOffsets();
    void SetYCamOffset(float y) { targetCamOffset.y = y; }
    void ResetYCamOffset() { targetCamOffset.y = camOffset.y; }
    void SetXCamOffset(float x) { targetCamOffset.x = x; }
    void SetFOV(float customFOV) { targetFOV = customFOV; }
    void ResetFOV() { targetFOV = defaultFOV; }
    void SetMaxVerticalAngle(float angle) { targetMaxVerticalAngle = angle; }
    void ResetMaxVerticalAngle() { targetMaxVerticalAngle = maxVerticalAngle; }
    float GetCurrentPivotMagnitude(const sc::Vec3& finalPivotOffset) const {
        return glm::length(finalPivotOffset - smoothPivotOffset);
    }
    // Whether the camera at `checkPos` sees the pivot, tested both ways.
    bool DoubleViewingPosCheck(const sc::Vec3& checkPos) const {
        return ViewingPosCheck(checkPos) && ReverseViewingPosCheck(checkPos);
    }
    bool ViewingPosCheck(const sc::Vec3& checkPos) const;
    bool ReverseViewingPosCheck(const sc::Vec3& checkPos) const;

    static void bind(sc::TypeBinder<ThirdPersonOrbitCamBasic>& b);

    // The view checks' sphere radius and the step the offset is shortened by, metres.
    static constexpr float kCheckRadius = 0.2f;
    static constexpr float kPullInStep = 0.2f;

private:
    sc::render::Camera* camera() const;
    // The player's sensitivity and look inversion, when the game has settings.
    float sensitivity() const;
    bool invertLook() const;
};
