/*
 * Turns touches into joystick values, pad drags and button presses. Two sources drive the same
 * controls: the UI's pointer calls the touch and drag methods, while further fingers come from
 * Input through TouchRouter::route, which remembers the control each one took until it lifts. In
 * the joystick and the pad, an empty finger_ while held means that the pointer has it, and this
 * decides whose moves and lifts count. Values are published to Input while held and withdrawn on
 * release.
 */
#include "platform/ui/OnScreenControls.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiLayout.h"

#include <algorithm>

namespace sc::ui {

// With a radius of 80, a pointer 40 pixels above the centre gives (0, 0.5). Beyond the radius only
// the direction is kept, at length 1.
Vec2 joystickValue(Vec2 centre, Vec2 pointer, float radius, float deadZone) {
    if (radius <= 0) return {0, 0};
    Vec2 v = (pointer - centre) / radius;
    v.y = -v.y;  // window pixels grow downwards; the joystick's +y is up
    const float length = glm::length(v);
    // The rest of the range is not stretched: with a dead zone of 0.2 the value jumps from 0 to
    // 0.2 at its edge.
    if (length < deadZone || length <= 0) return {0, 0};
    return length > 1 ? v / length : v;
}

// ---- FloatingJoystick ----------------------------------------------------------------------------

Vec2 FloatingJoystick::direction() const {
    // Hidden (the controls put away for a dialog), it reads 0: keys do not steer through it.
    if (!isActiveAndEnabled()) return {0, 0};
    // A touch wins over the devices even while it reads 0 at the centre or in the dead zone.
    if (touched_) return value_;
    return deviceInput ? world().input().deviceJoystick() : Vec2(0, 0);
}

// The centre is placed under the pointer, so a touch starts at 0 wherever it lands in the area.
void FloatingJoystick::beginTouch(Vec2 pointer, float pixelsPerUnit) {
    touched_ = true;
    finger_.reset();  // the pointer takes it, even from a finger
    pixelsPerUnit_ = pixelsPerUnit;
    centre_ = pointer_ = pointer;
    value_ = {0, 0};
    world().input().setOnScreenJoystick(value_);
}

void FloatingJoystick::moveTouch(Vec2 pointer) {
    // While a finger holds the joystick, the pointer's moves are ignored.
    if (!touched_ || finger_) return;
    pointer_ = pointer;
    value_ = joystickValue(centre_, pointer_, radiusPixels(), deadZone);
    world().input().setOnScreenJoystick(value_);
}

// Does nothing when untouched, so OnDisable can call it at any time. Input receives nullopt and
// not a zero, which would still be an on-screen value.
void FloatingJoystick::endTouch() {
    if (!touched_) return;
    touched_ = false;
    finger_.reset();
    value_ = {0, 0};
    world().input().setOnScreenJoystick(std::nullopt);
}

bool FloatingJoystick::beginFinger(int64_t finger, Vec2 position, float pixelsPerUnit) {
    if (touched_) return false;
    beginTouch(position, pixelsPerUnit);
    // Must come after beginTouch, which resets finger_.
    finger_ = finger;
    return true;
}

void FloatingJoystick::moveFinger(int64_t finger, Vec2 position) {
    // An empty finger_ differs from every id, so this also ignores a finger whose joystick the
    // pointer has taken over.
    if (!touched_ || finger_ != finger) return;
    pointer_ = position;
    value_ = joystickValue(centre_, pointer_, radiusPixels(), deadZone);
    world().input().setOnScreenJoystick(value_);
}

void FloatingJoystick::endFinger(int64_t finger) {
    if (touched_ && finger_ == finger) endTouch();
}

Vec2 FloatingJoystick::knobPosition() const {
    const Vec2 d = pointer_ - centre_;
    const float r = radiusPixels();
    const float length = glm::length(d);
    // The drawn knob stops at the rim: a pointer 160 pixels away with a radius of 80 puts it
    // halfway between the centre and the pointer.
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

Vec2 touchPadValue(Vec2 pixels, float screenWidth, float frameTime, float unitsPerScreenWidth) {
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (!(frameTime > 0) || !(screenWidth > 0)) return {0, 0};
    // At 45 units and a width of 1000, 10 pixels in 1/60 s gives 0.45, and so does 20 pixels in
    // 1/30 s: the same finger speed gives the same value.
    return pixels * (unitsPerScreenWidth / (screenWidth * 60.0f * frameTime));
}

Vec2 TouchPad::padValue(Vec2 pixels) const {
    // The frame time the orbit camera multiplies by in this same frame: scaled game time.
    return touchPadValue(pixels, world().input().screenSize().x, deltaTime(), unitsPerScreenWidth);
}

void TouchPad::beginDrag(Vec2 pointer) {
    dragging_ = true;
    finger_.reset();  // the pointer takes it, even from a finger
    gathered_ = {0, 0};
    last_ = pointer;
    touchPadInput = {0, 0};
    world().input().setOnScreenTouchpad(touchPadInput);
}

void TouchPad::moveDrag(Vec2 pointer) {
    if (!dragging_ || finger_) return;
    // The y difference is taken the other way round because window pixels grow downwards and the
    // pad's +y is up.
    touchPadInput = padValue({pointer.x - last_.x, last_.y - pointer.y});
    last_ = pointer;
    world().input().setOnScreenTouchpad(touchPadInput);
}

void TouchPad::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    finger_.reset();
    gathered_ = {0, 0};
    touchPadInput = {0, 0};
    world().input().setOnScreenTouchpad(std::nullopt);
}

// Covers three cases: a finger's gathered drag is turned into this frame's value, a pointer's drag
// is left as moveDrag set it, and an undragged pad takes the devices' value.
void TouchPad::idle() {
    if (dragging_ && finger_) {
        touchPadInput = padValue(gathered_);
        // Emptied after use, so a finger that rests reads 0 at the next call.
        gathered_ = {0, 0};
        world().input().setOnScreenTouchpad(touchPadInput);
        return;
    }
    if (dragging_) return;
    const Input& in = world().input();
    // Only the mouse drag is in pixels and needs padValue. The sum stays in touchPadInput and is
    // not written to Input's on-screen layer.
    touchPadInput = deviceInput ? in.deviceTouchpad() + padValue(in.mouseDrag()) : Vec2(0, 0);
}

bool TouchPad::beginFingerDrag(int64_t finger, Vec2 position) {
    if (dragging_) return false;
    beginDrag(position);
    finger_ = finger;
    return true;
}

// Several moves can arrive between two idle calls, so they are added up: 3 and then 4 pixels count
// as 7. last_ advances each time so that no motion is counted twice.
void TouchPad::moveFingerDrag(int64_t finger, Vec2 position) {
    if (!dragging_ || finger_ != finger) return;
    gathered_ += Vec2(position.x - last_.x, last_.y - position.y);
    last_ = position;
}

void TouchPad::endFingerDrag(int64_t finger) {
    if (dragging_ && finger_ == finger) endDrag();
}

void TouchPad::OnEnable() { world().registered<TouchPad>().add(*this); }
void TouchPad::leavePointerPass() { world().registered<TouchPad>().remove(*this); }

void TouchPad::bind(TypeBinder<TouchPad>& b) {
    b.field("touchPadInput", &TouchPad::touchPadInput)
        .field("unitsPerScreenWidth", &TouchPad::unitsPerScreenWidth)
        .field("deviceInput", &TouchPad::deviceInput)
        .field("color", &TouchPad::color);
}

// ---- ButtonShortcut ------------------------------------------------------------------------------

void ButtonShortcut::Awake() {
    if (!input::namedButton(inputButton))
        world().log().warning("ButtonShortcut on " + gameObject().path() + ": no named button '" + inputButton +
                              "' (docs/controls.md lists them)");
}

void ButtonShortcut::Update() {
    const Input& in = world().input();
    const bool pressed = !holding_ && in.buttonPressed(inputButton);
    if (!pressed && !(holding_ && !in.button(inputButton))) return;  // most frames: nothing to do, no search
    ui::Button* button = getComponent<ui::Button>();
    if (!button) return;
    // A press the button refuses leaves holding_ false, so the key's later release neither
    // releases nor clicks it.
    if (pressed) holding_ = button->press();
    // Checked in the same Update as the press, so a key that went down and up within one frame
    // still clicks.
    if (holding_ && !in.button(inputButton)) {
        holding_ = false;
        // Releasing can run handlers that destroy the button, so the Ref is tested after release
        // and before the click.
        Ref<ui::Button> alive = button;
        if (button->release() && alive) alive->click();
    }
}

void ButtonShortcut::OnDisable() {
    if (!holding_) return;
    holding_ = false;
    if (ui::Button* button = getComponent<ui::Button>()) button->release();
}

void ButtonShortcut::bind(TypeBinder<ButtonShortcut>& b) { b.field("inputButton", &ButtonShortcut::inputButton); }

// ---- TouchRouter ---------------------------------------------------------------------------------

namespace {

// The control under `point` (window pixels) and its canvas scale, or null.
Component* controlAt(const World& world, Vec2 point, float* scale) {
    const std::vector<ui::UiElement> elements = ui::collectElements(world, world.input().screenSize());
    const int hit = ui::hitTest(elements, point);
    if (hit < 0) return nullptr;
    if (scale) *scale = elements[size_t(hit)].scale;
    return ui::pointerHandler(*elements[size_t(hit)].object);
}

}  // namespace

void TouchRouter::OnEnable() {
    // The handler holds a Ref and not a bare this, so a call after the router is gone does
    // nothing.
    world().input().setTouchHandler(this, [self = Ref<TouchRouter>(this)](int64_t finger, Vec2 p, PointerState s) {
        if (self) self->route(finger, p, s);
    });
}

// Each letGo removes its entry, which is what ends the loop. With click false the position is not
// looked at.
void TouchRouter::OnDisable() {
    while (!held_.empty()) letGo(held_.back().first, {0, 0}, false);
    world().input().clearTouchHandler(this);
}

Component* TouchRouter::heldBy(int64_t finger) const {
    for (const auto& [id, control] : held_)
        if (id == finger) return control.get();
    return nullptr;
}

void TouchRouter::route(int64_t finger, Vec2 position, PointerState state) {
    if (state == PointerState::Down) {
        if (heldBy(finger)) return;
        float scale = 1;
        Component* target = controlAt(world(), position, &scale);
        bool taken = false;
        // A dynamic_cast of null gives null, so a finger on empty space falls through all three
        // tests and is not taken.
        if (auto* button = dynamic_cast<ui::Button*>(target)) taken = button->press();
        else if (auto* joystick = dynamic_cast<FloatingJoystick*>(target)) taken = joystick->beginFinger(finger, position, scale);
        else if (auto* pad = dynamic_cast<TouchPad*>(target)) taken = pad->beginFingerDrag(finger, position);
        // A finger on an element without a control, or on a control another finger holds, is
        // swallowed: it does nothing until it lifts.
        if (taken) held_.emplace_back(finger, Ref<Component>(target));
        return;
    }
    Component* control = heldBy(finger);
    if (!control) return;
    if (state == PointerState::Move) {
        // Buttons have no case here: sliding off one does not release it, and where the finger
        // lifts decides about the click.
        if (auto* joystick = dynamic_cast<FloatingJoystick*>(control)) joystick->moveFinger(finger, position);
        else if (auto* pad = dynamic_cast<TouchPad*>(control)) pad->moveFingerDrag(finger, position);
        return;
    }
    // Every state other than Down and Move ends the hold.
    letGo(finger, position, true);
}

void TouchRouter::letGo(int64_t finger, Vec2 position, bool click) {
    auto it = std::find_if(held_.begin(), held_.end(), [finger](const auto& h) { return h.first == finger; });
    if (it == held_.end()) return;
    Component* control = it->second.get();
    // Removed before the control is called, so a handler that disables the router does not make
    // OnDisable let go of this finger a second time.
    held_.erase(it);
    if (!control) return;  // its object went away meanwhile
    if (auto* button = dynamic_cast<ui::Button*>(control)) {
        // A click when the finger lifts on the button it went down on, as with the pointer.
        const bool onIt = click && controlAt(world(), position, nullptr) == button;
        Ref<ui::Button> alive = button;
        if (button->release() && onIt && alive) alive->click();
    } else if (auto* joystick = dynamic_cast<FloatingJoystick*>(control)) {
        joystick->endFinger(finger);
    } else if (auto* pad = dynamic_cast<TouchPad*>(control)) {
        pad->endFingerDrag(finger);
    }
}

void TouchRouter::bind(TypeBinder<TouchRouter>&) {}

void registerOnScreenControls(Registry& registry) {
    registry.component<FloatingJoystick>("FloatingJoystick");
    registry.component<TouchPad>("TouchPad");
    registry.component<ButtonShortcut>("ButtonShortcut");
    registry.component<TouchRouter>("TouchRouter");
}

}  // namespace sc::ui
