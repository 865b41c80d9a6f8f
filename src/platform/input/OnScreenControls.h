#pragma once
// The on-screen controls of a phone: a floating movement joystick and touch pads. Each sits on a
// UI object whose UiRect is its touch area; the UI's pointer pass (ui::UiInput) hands them the
// pointer when it goes down inside that area and is not covered by another element.
//
// Both report what keys and gamepads say (Input's device layer) while nobody touches them, and
// their own value while touched, which they also write into Input's on-screen layer so that
// code reading Input directly sees the same thing.

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace sc {

template <class T>
class TypeBinder;
class Registry;

namespace input {

// Joystick value for a finger at `pointer` on a joystick centred at `centre` (window pixels,
// y down): +x right, +y up, length at most 1 (full deflection at `radius` pixels), and 0 while
// the deflection is below `deadZone` (a fraction of the radius).
Vec2 joystickValue(Vec2 centre, Vec2 pointer, float radius, float deadZone);

// A joystick that appears where the finger goes down inside its area; its knob follows the
// finger within `radius`, and it reads 0 again when the finger lifts.
class FloatingJoystick : public Component {
public:
    float radius = 80;          // reference pixels of knob travel for a full deflection
    float knobRadius = 34;      // reference pixels, drawn
    float deadZone = 0;         // fraction of the radius (0..1) that still reads 0
    Color color{1, 1, 1, 0.5f}; // drawn colour; faint at rest
    bool deviceInput = true;    // untouched, it reports the keys' / gamepads' / scenarios' joystick

    // Horizontal and vertical values in [-1, 1] (+ right, + up).
    float horizontal() const { return direction().x; }
    float vertical() const { return direction().y; }
    Vec2 direction() const;
    bool touched() const { return touched_; }

    // Driven by the UI's pointer pass, in window pixels (y down). `pixelsPerUnit` is the
    // canvas scale: window pixels per reference pixel.
    void beginTouch(Vec2 pointer, float pixelsPerUnit);
    void moveTouch(Vec2 pointer);
    void endTouch();
    // Where it is drawn while touched: its centre and knob in window pixels, radius in pixels.
    Vec2 touchCentre() const { return centre_; }
    Vec2 knobPosition() const;
    float radiusPixels() const { return radius * pixelsPerUnit_; }

    void OnDisable() override { endTouch(); }
    static void bind(TypeBinder<FloatingJoystick>& b);

private:
    bool touched_ = false;
    Vec2 centre_{0, 0};
    Vec2 pointer_{0, 0};
    Vec2 value_{0, 0};
    float pixelsPerUnit_ = 1;
};

// A touch area that reports the drag of the finger (or mouse) held in it: the pointer's motion
// since the previous frame, in window pixels (+x right, +y up); 0 when nothing drags it.
class TouchPad : public Component {
public:
    Vec2 touchPadInput{0, 0};     // this frame's drag, window pixels
    bool deviceInput = true;      // undragged, it carries the mouse's right-button drag, the
                                  // gamepad's right stick and scenarios' touchpad action
    Color color{1, 1, 1, 0.12f};  // drawn outline, faint

    bool dragging() const { return dragging_; }
    Vec2 pointer() const { return last_; }

    // Driven by the UI's pointer pass once per frame, in window pixels (y down).
    void beginDrag(Vec2 pointer);
    void moveDrag(Vec2 pointer);  // touchPadInput = motion since the last call
    void endDrag();
    void idle();                  // a frame without a drag: the devices' drag or 0

    void OnDisable() override { endDrag(); }
    static void bind(TypeBinder<TouchPad>& b);

private:
    bool dragging_ = false;
    Vec2 last_{0, 0};
};

void registerComponents(Registry& registry);

}  // namespace input
}  // namespace sc
