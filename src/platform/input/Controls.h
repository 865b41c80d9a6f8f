#pragma once
// The one table of what each physical control gives the game. SdlInput translates events with
// it, and controlsMarkdown() prints it for docs/controls.md (a test keeps the two equal).

#include "platform/core/Math.h"

#include <span>
#include <string>
#include <string_view>

namespace sc::input {

enum class Device { Keyboard,
                    Mouse,
                    Touch,
                    Gamepad };

enum class Source {
    Key,          // one keycode → `key`
    KeyRange,     // keycodes code..last → a name per key (see RangeNames)
    MouseButton,  // SDL mouse button `code`
    MouseDrag,    // motion while mouse button `code` is held
    MouseWheel,
    Finger,      // a finger on a touch screen: code 0 the first (the pointer), 1 the others
    PadButton,   // SDL game-controller button `code`
    PadTrigger,  // SDL game-controller trigger axis `code`, held past kTriggerThreshold
    PadStick,    // SDL game-controller stick whose x axis is `code` (y is code + 1)
};

enum class RangeNames {
    None,
    Character,  // the keycode's own character: 'a' → "a", '7' → "7"
    Numbered,   // `key` followed by the position in the range from 1: "f1" … "f12"
};

// What a stick or the right mouse button drives.
enum class Drives {
    Nothing,
    Pointer,  // the one pointer of the UI's pointer pass
    Joystick,
    Touchpad,
    Scroll,
    Touches,  // fingers beyond the pointer, each handed to the control under it
};

struct ControlBinding {
    Device device;
    Source source;
    int code;             // SDL keycode, mouse button, controller button or axis
    int last;             // last keycode of a KeyRange (else = code)
    RangeNames names;     // for a KeyRange
    const char* control;  // the control as the player knows it: "W", "Left stick"
    const char* key;      // the key name the game sees (Input::key), or "" for none
    Vec2 joystick;        // direction a held key or button adds to the joystick (+y up)
    Drives drives;        // what a pointer, stick, drag or wheel drives
};

// Dead zone of the gamepad sticks, a fraction of full deflection: smaller deflections read 0,
// larger ones are rescaled to start from 0 at its edge.
inline constexpr float kStickDeadZone = 0.2f;
// A trigger counts as a held key past this fraction of its travel.
inline constexpr float kTriggerThreshold = 0.5f;
// The right stick at full deflection sets the camera touch pad to this many pad units (the orbit
// camera turns at full speed from 1).
inline constexpr float kStickTouchpadUnits = 0.6f;

std::span<const ControlBinding> controlBindings();

// A named button of the game: an action the design names ("Jump", "Sprint", "Fly", "Aim"), held
// while any of its keys is. On screen the same action is a UI button; ui::ButtonShortcut
// presses that button when the named button goes down, so keys and gamepads do exactly what a
// thumb on the button does (and nothing while the button is hidden).
struct NamedButton {
    const char* name;      // as the game's design spells it
    const char* keys[4];   // Input key names; unused entries are null
    const char* onScreen;  // the on-screen button, as the player sees it
};

std::span<const NamedButton> namedButtons();
// The named button `name`, or null.
const NamedButton* namedButton(std::string_view name);

// The game's name for a keyboard keycode (SDL_Keycode), or "" when the game has none.
std::string keyName(int sdlKeycode);
// The game's name for a game-controller button (SDL_GameControllerButton), or "".
std::string padButtonName(int sdlButton);
// The key name a mouse button (SDL_BUTTON_*) holds, or "" (the left button is the pointer).
std::string mouseButtonName(int sdlButton);
// The joystick direction a held key adds (zero for most keys).
Vec2 keyJoystick(std::string_view keyName);

// The table as Markdown, as it stands in docs/controls.md.
std::string controlsMarkdown();

}  // namespace sc::input
