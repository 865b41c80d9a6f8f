#pragma once
// The UI's pointer pass: once per frame it hands the pointer (mouse or first finger, from
// Input) to the element under it. It runs headless as well as in a window, so scenarios and
// tests press buttons and drag on-screen controls exactly as a player does.
//
//   pointer goes down on a Button        → Button::press()   (onDown)
//   pointer goes up, on the same Button  → Button::release() (onUp), then Button::click() (onClick)
//   pointer goes up anywhere else        → Button::release() (onUp) only
//   down on a FloatingJoystick's area    → the joystick appears there and follows the pointer
//   down on a TouchPad's area            → the pad reports the pointer's drag every frame
//
// The element under the pointer is the topmost one that receives touches (UiLayout.h); a press
// on an element without a handler is swallowed. Where it is called in the frame: after Input has
// received this frame's events (SdlInput::newFrame, the scenario) and before Update.
//
// After the pointer it runs the gamepad and keyboard focus (UiFocus.h) over the same buttons.

#include "platform/core/Ref.h"
#include "platform/ui/UiFocus.h"

namespace sc {

class World;
class Component;

namespace ui {

class UiInput {
public:
    // Answers Input::pointerOverUi() for `world`'s input while it lives.
    explicit UiInput(World& world);
    ~UiInput();
    UiInput(const UiInput&) = delete;
    UiInput& operator=(const UiInput&) = delete;

    void update();

    // Whether the pointer is over an element that receives touches, now.
    bool pointerOverUi() const;
    // The handler the pointer went down on and still holds (a Button, FloatingJoystick or TouchPad).
    Component* held() const { return held_.get(); }
    UiFocus& focus() { return focus_; }

private:
    void press();
    void release();
    void drag();

    World& world_;
    Ref<Component> held_;
    UiFocus focus_;
};

}  // namespace ui
}  // namespace sc
