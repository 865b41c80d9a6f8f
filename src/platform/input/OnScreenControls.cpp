/*
 * Turns pointer positions into joystick and touch pad values and copies them into Input's
 * on-screen layer while a control is held. A touch runs begin, move, end; a move or end without a
 * begin does nothing. Begin writes a zero, which already overrides the devices, and end writes
 * nullopt, which hands control back to them.
 */
#include "platform/input/OnScreenControls.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"

namespace sc::input {

Vec2 joystickValue(Vec2 centre, Vec2 pointer, float radius, float deadZone) {
    if (radius <= 0) return {0, 0};
    Vec2 v = (pointer - centre) / radius;
    v.y = -v.y;  // window pixels grow downwards; the joystick's +y is up
    const float length = glm::length(v);
    if (length < deadZone || length <= 0) return {0, 0};
    // With a radius of 80 and a finger 60 right and 80 above the centre, v is (0.75, 1) with
    // length 1.25, so the result is (0.6, 0.8). Shorter vectors pass unscaled, even just past the
    // dead zone.
    return length > 1 ? v / length : v;
}

// ---- FloatingJoystick ----------------------------------------------------------------------------

Vec2 FloatingJoystick::direction() const {
    if (touched_) return value_;
    return deviceInput ? world().input().deviceJoystick() : Vec2(0, 0);
}

void FloatingJoystick::beginTouch(Vec2 pointer, float pixelsPerUnit) {
    touched_ = true;
    pixelsPerUnit_ = pixelsPerUnit;
    centre_ = pointer_ = pointer;
    value_ = {0, 0};
    world().input().setOnScreenJoystick(value_);
}

void FloatingJoystick::moveTouch(Vec2 pointer) {
    if (!touched_) return;
    pointer_ = pointer;
    value_ = joystickValue(centre_, pointer_, radiusPixels(), deadZone);
    world().input().setOnScreenJoystick(value_);
}

void FloatingJoystick::endTouch() {
    // OnDisable() also lands here; without this check, disabling an untouched joystick would clear
    // a value another one is writing.
    if (!touched_) return;
    touched_ = false;
    value_ = {0, 0};
    world().input().setOnScreenJoystick(std::nullopt);
}

Vec2 FloatingJoystick::knobPosition() const {
    const Vec2 d = pointer_ - centre_;
    const float r = radiusPixels();
    const float length = glm::length(d);
    // A finger 100 pixels out on an 80 pixel radius puts the knob at 0.8 of the way, on the rim.
    return length > r && length > 0 ? centre_ + d * (r / length) : pointer_;
}

void FloatingJoystick::bind(TypeBinder<FloatingJoystick>& b) {
    b.field("radius", &FloatingJoystick::radius)
        .field("knobRadius", &FloatingJoystick::knobRadius)
        .field("deadZone", &FloatingJoystick::deadZone)
        .field("color", &FloatingJoystick::color)
        .field("deviceInput", &FloatingJoystick::deviceInput);
}

// ---- TouchPad ------------------------------------------------------------------------------------

void TouchPad::beginDrag(Vec2 pointer) {
    dragging_ = true;
    last_ = pointer;
    touchPadInput = {0, 0};
    world().input().setOnScreenTouchpad(touchPadInput);
}

void TouchPad::moveDrag(Vec2 pointer) {
    if (!dragging_) return;
    touchPadInput = {pointer.x - last_.x, last_.y - pointer.y};
    // Each call measures from the previous one, so a finger at rest needs a call too: that is what
    // brings the value back to 0.
    last_ = pointer;
    world().input().setOnScreenTouchpad(touchPadInput);
}

void TouchPad::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    touchPadInput = {0, 0};
    world().input().setOnScreenTouchpad(std::nullopt);
}

void TouchPad::idle() {
    if (dragging_) return;
    touchPadInput = deviceInput ? world().input().deviceTouchpad() : Vec2(0, 0);
}

void TouchPad::bind(TypeBinder<TouchPad>& b) {
    b.field("touchPadInput", &TouchPad::touchPadInput)
        .field("deviceInput", &TouchPad::deviceInput)
        .field("color", &TouchPad::color);
}

void registerComponents(Registry& registry) {
    registry.component<FloatingJoystick>("FloatingJoystick");
    registry.component<TouchPad>("TouchPad");
}

}  // namespace sc::input
