#pragma once
// The input model: touches, mouse and keys in one place. The window (or the scenario runner in
// headless runs) feeds it at the start of each frame; components read it during the frame.
//
// Fingers beyond the pointer: the pointer is the mouse or the first finger on a touch screen;
// every further finger is a touch of its own, handed at once (as it goes down, moves and lifts)
// to the touch handler, which gives it to the on-screen control under it (ui::TouchRouter).
// So a thumb can hold the joystick while the other one drags the camera or presses buttons.
//
// Named buttons ("Jump", "Sprint", ...) are the game's actions as its design names them; each is
// held while any of its keys is (Controls.h has the one table).
//
// The virtual controls are the joystick (horizontal and vertical in [-1, 1], +y up) and the
// camera touch pad (its value this frame in pad units, +x right, +y up: the orbit camera turns
// at full speed from 1, see ui::TouchPad). Each has two layers:
// the value set by keys, gamepads and scenarios, and the value of the on-screen control while a
// finger (or the mouse) holds it. The on-screen layer wins while it is held, so the two sources
// never fight; letting go falls back to whatever keys and gamepads say.

#include "platform/core/Math.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

// Window pixels along each edge that a notch, rounded corners or a gesture bar take from the screen.
struct EdgeInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const EdgeInsets&) const = default;
};

enum class PointerState { Down,
                          Up,
                          Move };

class Input {
public:
    // ---- Virtual controls -----------------------------------------------------------------
    // What the game reads: the on-screen control's value while it is held, else the device's.
    Vec2 joystick() const { return onScreenJoystick_ ? *onScreenJoystick_ : joystick_; }
    Vec2 touchpad() const { return onScreenTouchpad_ ? *onScreenTouchpad_ : touchpad_; }

    // Keys, gamepads and scenarios: held until changed. The joystick is clamped to [-1, 1].
    void setJoystick(Vec2 value) { joystick_ = glm::clamp(value, Vec2(-1), Vec2(1)); }
    void setTouchpad(Vec2 drag) { touchpad_ = drag; }
    Vec2 deviceJoystick() const { return joystick_; }
    Vec2 deviceTouchpad() const { return touchpad_; }

    // The on-screen joystick and touch pad while they are held; nullopt when let go.
    void setOnScreenJoystick(std::optional<Vec2> value);
    void setOnScreenTouchpad(std::optional<Vec2> drag) { onScreenTouchpad_ = drag; }
    bool onScreenJoystickHeld() const { return onScreenJoystick_.has_value(); }
    bool onScreenTouchpadHeld() const { return onScreenTouchpad_.has_value(); }
    // Window pixels the mouse moved this frame with its right button held (+y up), 0 otherwise:
    // the camera touch pad turns it into pad units as it does a finger's drag.
    void setMouseDrag(Vec2 pixels) { mouseDrag_ = pixels; }
    Vec2 mouseDrag() const { return mouseDrag_; }

    // ---- Keys, by lower-case name ("space", "escape", "w", "f1", "pad_a") -----------------
    // docs/controls.md lists every name the keyboard and gamepads produce.
    void keyDown(std::string_view key);
    void keyUp(std::string_view key);
    bool key(std::string_view key) const { return held_.count(key) > 0; }
    bool keyPressed(std::string_view key) const { return pressed_.count(key) > 0; }
    bool keyReleased(std::string_view key) const { return released_.count(key) > 0; }
    // Whether the player plays with a keyboard: true from a keyboard key's press (not a pad's or
    // the mouse's) until the next finger on the touch screen. The buttons show their keys while
    // it holds.
    bool keyboardInUse() const { return keyboardInUse_; }
    // A finger went down on the screen (the pointer's finger too; SdlInput tells).
    void screenTouched() { keyboardInUse_ = false; }

    // ---- Named buttons: held while any of their keys is (input::namedButtons()) ---------------
    bool button(std::string_view name) const;
    // Went down this frame: a key of it was pressed and none of its keys was held before.
    bool buttonPressed(std::string_view name) const;
    // Went up this frame: a key of it was released and none is held now.
    bool buttonReleased(std::string_view name) const;

    // ---- Pointer: the mouse or the first finger, in window pixels (y down) ------------------
    void pointerEvent(Vec2 position, PointerState state);
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    bool pointerPressed() const { return pointerPressed_; }    // went down this frame
    bool pointerReleased() const { return pointerReleased_; }  // went up this frame

    // Whether the pointer is over a user-interface element that receives touches. Answered by
    // the UI layer (ui::UiInput) when there is one; false otherwise.
    bool pointerOverUi() const { return overUi_ ? overUi_() : false; }
    void setPointerOverUiQuery(std::function<bool()> query) { overUi_ = std::move(query); }

    // ---- Fingers beyond the pointer, in window pixels (y down) --------------------------------
    struct Touch {
        int64_t id = 0;  // the touch screen's finger id
        Vec2 position{0, 0};
    };
    // Called at once for each finger event; the handler decides which control gets the finger.
    using TouchHandler = std::function<void(int64_t id, Vec2 position, PointerState state)>;
    void fingerDown(int64_t id, Vec2 position);
    void fingerMove(int64_t id, Vec2 position);  // ignored for a finger that is not down
    void fingerUp(int64_t id, Vec2 position);    // ignored for a finger that is not down
    // Lifts every finger (the window lost focus): each gets its up event.
    void releaseFingers();
    const std::vector<Touch>& touches() const { return touches_; }
    // One handler at a time, the last one set; `owner` names who set it, so that clearing it
    // takes away only one's own.
    void setTouchHandler(const void* owner, TouchHandler handler) {
        touchOwner_ = owner;
        touchHandler_ = std::move(handler);
    }
    void clearTouchHandler(const void* owner) {
        if (touchOwner_ != owner) return;
        touchOwner_ = nullptr;
        touchHandler_ = nullptr;
    }
    bool hasTouchHandler() const { return static_cast<bool>(touchHandler_); }

    // ---- Mouse wheel: notches this frame, + away from the player (0 on a phone) ---------------
    float scroll() const { return scroll_; }
    void addScroll(float notches) { scroll_ += notches; }

    // ---- The window the pointer lives in, in window pixels ----------------------------------
    // Headless runs keep the UI's reference size, so scenario pointer positions are canvas pixels.
    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 size) { screenSize_ = glm::max(size, Vec2(1)); }
    // What the platform reports its notch, corners and gesture bar take (window pixels); zero
    // where it reports nothing. The UI keeps its HUD inside (UiLayout's safeRect).
    EdgeInsets safeInsets() const { return safeInsets_; }
    void setSafeInsets(const EdgeInsets& insets) { safeInsets_ = insets; }

    // Clears what happened last frame (pressed, released, scroll); held state and controls stay.
    void newFrame();

private:
    void notifyTouch(int64_t id, Vec2 position, PointerState state);

    Vec2 joystick_{0, 0};
    Vec2 touchpad_{0, 0};
    Vec2 mouseDrag_{0, 0};  // window pixels this frame, +y up
    std::optional<Vec2> onScreenJoystick_;
    std::optional<Vec2> onScreenTouchpad_;
    std::set<std::string, std::less<>> held_, pressed_, released_;
    Vec2 pointer_{0, 0};
    bool pointerHeld_ = false, pointerPressed_ = false, pointerReleased_ = false;
    std::function<bool()> overUi_;
    std::vector<Touch> touches_;  // in the order they went down
    TouchHandler touchHandler_;
    const void* touchOwner_ = nullptr;
    float scroll_ = 0;
    bool keyboardInUse_ = false;
    Vec2 screenSize_{1280, 720};
    EdgeInsets safeInsets_;
};

}  // namespace sc
