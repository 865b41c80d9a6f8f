#pragma once
// The on-screen controls of a phone: a floating movement joystick and touch pads. Each sits on a
// UI object whose UiRect is its touch area; the UI's pointer pass (ui::UiInput) hands them the
// pointer when it goes down inside that area and is not covered by another element, and a
// TouchRouter hands them the further fingers of a touch screen the same way, so that each control
// follows a finger of its own (the joystick under the left thumb, the camera pad under the right).
// A control held by one finger ignores the others; the pointer, going down on it, takes it over.
//
// Both report what keys and gamepads say (Input's device layer) while nobody touches them, and
// their own value while touched, which they also write into Input's on-screen layer so that
// code reading Input directly sees the same thing.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sc {

template <class T>
class TypeBinder;
class Registry;
enum class PointerState;

namespace ui {

// Joystick value for a finger at `pointer` on a joystick centred at `centre` (window pixels,
// y down): +x right, +y up, length at most 1 (full deflection at `radius` pixels), and 0 while
// the deflection is below `deadZone` (a fraction of the radius).
Vec2 joystickValue(Vec2 centre, Vec2 pointer, float radius, float deadZone);

// A joystick that appears where the finger goes down inside its area; its knob follows the
// finger within `radius`, and it reads 0 again when the finger lifts.
class FloatingJoystick : public Component {
public:
    float radius = 80;           // reference pixels of knob travel for a full deflection
    float knobRadius = 34;       // reference pixels, drawn
    float deadZone = 0;          // fraction of the radius (0..1) that still reads 0
    Color color{1, 1, 1, 0.5f};  // drawn colour; faint at rest
    bool deviceInput = true;     // untouched, it reports the keys' / gamepads' / scenarios' joystick

    // Horizontal and vertical values in [-1, 1] (+ right, + up); 0 while it is hidden.
    float horizontal() const { return direction().x; }
    float vertical() const { return direction().y; }
    Vec2 direction() const;
    bool touched() const { return touched_; }

    // Driven by the UI's pointer pass, in window pixels (y down). `pixelsPerUnit` is the
    // canvas scale: window pixels per reference pixel.
    void beginTouch(Vec2 pointer, float pixelsPerUnit);
    void moveTouch(Vec2 pointer);
    void endTouch();
    // The same for a finger beyond the pointer (TouchRouter). beginFinger is false, and changes
    // nothing, while the joystick is held; moves and lifts of other fingers are ignored.
    bool beginFinger(int64_t finger, Vec2 position, float pixelsPerUnit);
    void moveFinger(int64_t finger, Vec2 position);
    void endFinger(int64_t finger);
    // Where it is drawn while touched: its centre and knob in window pixels, radius in pixels.
    Vec2 touchCentre() const { return centre_; }
    Vec2 knobPosition() const;
    float radiusPixels() const { return radius * pixelsPerUnit_; }

    void OnDisable() override { endTouch(); }
    static void bind(TypeBinder<FloatingJoystick>& b);

private:
    bool touched_ = false;
    std::optional<int64_t> finger_;  // the finger holding it; none: the pointer (or nobody)
    Vec2 centre_{0, 0};
    Vec2 pointer_{0, 0};
    Vec2 value_{0, 0};
    float pixelsPerUnit_ = 1;
};

// The pad value for a drag of `pixels` (window pixels, +y up) in a frame of `frameTime` s of
// game time on a screen `screenWidth` pixels wide. The orbit camera turns by its pad value (clamped
// to [-1, 1]) x 60 x frame time x its aiming speed each frame, so a value of the travel over
// 60 x frame time makes the turn follow how far the finger went, whatever the frame step and
// however fast it went while it stays within the clamp: `unitsPerScreenWidth` pad-unit frames of
// 1/60 s per screen width of travel. 0 in a frame without game time (paused).
Vec2 touchPadValue(Vec2 pixels, float screenWidth, float frameTime, float unitsPerScreenWidth);

// A touch area that reports the drag of the finger (or mouse) held in it: the pointer's motion
// since the previous frame, scaled by touchPadValue (+x right, +y up); 0 when nothing drags it.
class TouchPad : public Component {
public:
    Vec2 touchPadInput{0, 0};  // this frame's drag, pad units (the camera's full speed at 1)
    // Pad units x (60 x frame time) summed over a drag across the whole screen width. 45 turns
    // the orbit camera (6 degrees per unit at full speed, sensitivity 1) by 270 degrees a screen
    // width: a third of the screen is a quarter turn.
    float unitsPerScreenWidth = 45;
    bool deviceInput = true;      // undragged, it carries the mouse's right-button drag, the
                                  // gamepad's right stick and scenarios' touchpad action
    Color color{1, 1, 1, 0.12f};  // drawn outline, faint

    bool dragging() const { return dragging_; }
    Vec2 pointer() const { return last_; }

    // Driven by the UI's pointer pass once per frame, in window pixels (y down).
    void beginDrag(Vec2 pointer);
    void moveDrag(Vec2 pointer);  // touchPadInput = motion since the last call
    void endDrag();
    // Called once a frame by the pointer pass when the pointer does not drag it: a finger's drag
    // gathered since the last call, else the devices' drag or 0.
    void idle();
    // A finger beyond the pointer (TouchRouter): its moves are gathered as they come and become
    // touchPadInput at the next idle(). beginFingerDrag is false while the pad is dragged.
    bool beginFingerDrag(int64_t finger, Vec2 position);
    void moveFingerDrag(int64_t finger, Vec2 position);
    void endFingerDrag(int64_t finger);

    void OnEnable() override;  // joins the pointer pass's pads (World::registered)
    // Hidden, it lets go and reports no drag (not the last one it carried).
    void OnDisable() override {
        endDrag();
        touchPadInput = {0, 0};
        leavePointerPass();
    }
    static void bind(TypeBinder<TouchPad>& b);

private:
    void leavePointerPass();
    bool dragging_ = false;
    std::optional<int64_t> finger_;  // the finger dragging it; none: the pointer (or nobody)
    Vec2 last_{0, 0};
    Vec2 gathered_{0, 0};  // a finger's drag since the last idle(), window pixels, +y up

    Vec2 padValue(Vec2 pixels) const;
};

// Lets a key or gamepad button press the UI Button on its object: when the named button
// `inputButton` (Controls.h) goes down the Button is pressed (onDown), and when it goes up the
// Button is released (onUp) and clicked (onClick), exactly as a thumb would. A hidden or
// switched-off button ignores its keys.
class ButtonShortcut : public Component {
public:
    std::string inputButton;  // a named button of the controls table ("Jump", "Kick", "Rifle"...)

    void Awake() override;
    void Update() override;
    void OnDisable() override;  // a button hidden while its key is held is released, not clicked
    static void bind(TypeBinder<ButtonShortcut>& b);

private:
    bool holding_ = false;
};

// Hands the fingers of a touch screen beyond the first (which is the UI's pointer) to the
// on-screen control under each as it goes down: a Button is pressed, and released and clicked
// when the finger lifts on it; a FloatingJoystick or TouchPad follows that finger. Put one on the
// canvas whose controls are meant to be held together (the gameplay controls); while it is
// enabled it is Input's touch handler.
class TouchRouter : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;  // lets go of every finger's control
    static void bind(TypeBinder<TouchRouter>& b);

    // Which control each finger now holds (for tests and the inspector).
    Component* heldBy(int64_t finger) const;

private:
    void route(int64_t finger, Vec2 position, PointerState state);
    void letGo(int64_t finger, Vec2 position, bool click);
    std::vector<std::pair<int64_t, Ref<Component>>> held_;
};

void registerOnScreenControls(Registry& registry);

}  // namespace ui
}  // namespace sc
