#pragma once
// The input model: touches, mouse and keys in one place. The window (or the scenario runner in
// headless runs) feeds it at the start of each frame; components read it during the frame.
//
// The virtual controls are the on-screen joystick (horizontal and vertical in [-1, 1]) and
// the camera touch pad (drag in pixels this frame); keys and gamepads feed them too.

#include "platform/core/Math.h"

#include <set>
#include <string>
#include <string_view>

namespace sc {

enum class PointerState { Down, Up, Move };

class Input {
public:
    // ---- Virtual controls -----------------------------------------------------------------
    Vec2 joystick() const { return joystick_; }
    void setJoystick(Vec2 value) { joystick_ = glm::clamp(value, Vec2(-1), Vec2(1)); }
    Vec2 touchpad() const { return touchpad_; }
    void setTouchpad(Vec2 drag) { touchpad_ = drag; }

    // ---- Keys, by lower-case name ("space", "escape", "w", "f1") ---------------------------
    void keyDown(std::string_view key);
    void keyUp(std::string_view key);
    bool key(std::string_view key) const { return held_.count(std::string(key)) > 0; }
    bool keyPressed(std::string_view key) const { return pressed_.count(std::string(key)) > 0; }
    bool keyReleased(std::string_view key) const { return released_.count(std::string(key)) > 0; }

    // ---- Pointer: the mouse or the first finger, in window pixels ----------------------------
    void pointerEvent(Vec2 position, PointerState state);
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerPressed() const { return pointerPressed_; }    // went down this frame
    bool pointerReleased() const { return pointerReleased_; }  // went up this frame

    // Clears what happened last frame (pressed, released); held state and controls stay.
    void newFrame();

private:
    Vec2 joystick_{0, 0};
    Vec2 touchpad_{0, 0};
    std::set<std::string, std::less<>> held_, pressed_, released_;
    Vec2 pointer_{0, 0};
    bool pointerHeld_ = false, pointerPressed_ = false, pointerReleased_ = false;
};

}  // namespace sc
