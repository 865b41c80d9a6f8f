/*
 * Answers the questions "what is this key or button called", "which way does it push the joystick"
 * and "what does each control do" from two constant tables, one row per physical control and one
 * per named hero action. The lookups scan the binding table from the top and return the first row
 * that fits, so the order of rows matters where a key appears both alone and inside a range. SDL
 * codes go in and short key names such as "w" or "pad_a" come out; the named buttons refer to
 * their keys by those same strings, so a key renamed in one table must be renamed in the other.
 * The Markdown writer walks both tables, which keeps its rows in step with the bindings, while the
 * prose around them is fixed text. Nothing here changes after start-up, and no call depends on an
 * earlier one.
 */
#include "platform/input/Controls.h"

#include <SDL.h>

#include <cstdio>

namespace sc::input {

namespace {

// Up is positive y and right is positive x. The table rows and joystickText share these constants,
// so a direction that is not one of the four gets no text in the controls page.
constexpr Vec2 kNone{0, 0}, kUp{0, 1}, kDown{0, -1}, kLeft{-1, 0}, kRight{1, 0};

using D = Device;
using S = Source;
using R = RangeNames;

// clang-format off
const ControlBinding kBindings[] = {
    // device       source          code                              last       names         control                 key            joystick drives
    {D::Keyboard, S::Key,         SDLK_w,                           SDLK_w,    R::None,      "W",                    "w",           kUp,     Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_a,                           SDLK_a,    R::None,      "A",                    "a",           kLeft,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_s,                           SDLK_s,    R::None,      "S",                    "s",           kDown,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_d,                           SDLK_d,    R::None,      "D",                    "d",           kRight,  Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_UP,                          SDLK_UP,   R::None,      "Up arrow",             "up",          kUp,     Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_DOWN,                        SDLK_DOWN, R::None,      "Down arrow",           "down",        kDown,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_LEFT,                        SDLK_LEFT, R::None,      "Left arrow",           "left",        kLeft,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_RIGHT,                       SDLK_RIGHT,R::None,      "Right arrow",          "right",       kRight,  Drives::Nothing},
    {D::Keyboard, S::KeyRange,    SDLK_a,                           SDLK_z,    R::Character, "A to Z",               "a",           kNone,   Drives::Nothing},
    {D::Keyboard, S::KeyRange,    SDLK_0,                           SDLK_9,    R::Character, "0 to 9",               "0",           kNone,   Drives::Nothing},
    {D::Keyboard, S::KeyRange,    SDLK_F1,                          SDLK_F12,  R::Numbered,  "F1 to F12",            "f",           kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_SPACE,                       SDLK_SPACE,R::None,      "Space",                "space",       kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_ESCAPE,                      SDLK_ESCAPE,R::None,     "Escape",               "escape",      kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_AC_BACK,                     SDLK_AC_BACK,R::None,    "Android back",         "escape",      kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_RETURN,                      SDLK_RETURN,R::None,     "Return",               "return",      kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_TAB,                         SDLK_TAB,  R::None,      "Tab",                  "tab",         kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_BACKSPACE,                   SDLK_BACKSPACE,R::None,  "Backspace",            "backspace",   kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_DELETE,                      SDLK_DELETE,R::None,     "Delete",               "delete",      kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_LSHIFT,                      SDLK_LSHIFT,R::None,     "Left Shift",           "lshift",      kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_RSHIFT,                      SDLK_RSHIFT,R::None,     "Right Shift",          "rshift",      kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_LCTRL,                       SDLK_LCTRL,R::None,      "Left Ctrl",            "lctrl",       kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_RCTRL,                       SDLK_RCTRL,R::None,      "Right Ctrl",           "rctrl",       kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_LALT,                        SDLK_LALT, R::None,      "Left Alt",             "lalt",        kNone,   Drives::Nothing},
    {D::Keyboard, S::Key,         SDLK_RALT,                        SDLK_RALT, R::None,      "Right Alt",            "ralt",        kNone,   Drives::Nothing},
    {D::Mouse,    S::MouseButton, SDL_BUTTON_LEFT,                  0,         R::None,      "Left button",          "",            kNone,   Drives::Pointer},
    {D::Mouse,    S::MouseButton, SDL_BUTTON_RIGHT,                 0,         R::None,      "Right button",         "mouse_right", kNone,   Drives::Nothing},
    {D::Mouse,    S::MouseDrag,   SDL_BUTTON_RIGHT,                 0,         R::None,      "Right button drag",    "",            kNone,   Drives::Touchpad},
    {D::Mouse,    S::MouseWheel,  0,                                0,         R::None,      "Wheel",                "",            kNone,   Drives::Scroll},
    {D::Touch,    S::Finger,      0,                                0,         R::None,      "First finger",         "",            kNone,   Drives::Pointer},
    {D::Touch,    S::Finger,      1,                                0,         R::None,      "Further fingers",      "",            kNone,   Drives::Touches},
    {D::Gamepad,  S::PadStick,    SDL_CONTROLLER_AXIS_LEFTX,        0,         R::None,      "Left stick",           "",            kNone,   Drives::Joystick},
    {D::Gamepad,  S::PadStick,    SDL_CONTROLLER_AXIS_RIGHTX,       0,         R::None,      "Right stick",          "",            kNone,   Drives::Touchpad},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_DPAD_UP,    0,         R::None,      "D-pad up",             "pad_up",      kUp,     Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_DPAD_DOWN,  0,         R::None,      "D-pad down",           "pad_down",    kDown,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_DPAD_LEFT,  0,         R::None,      "D-pad left",           "pad_left",    kLeft,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0,         R::None,      "D-pad right",          "pad_right",   kRight,  Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_A,          0,         R::None,      "A (bottom)",           "pad_a",       kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_B,          0,         R::None,      "B (right)",            "pad_b",       kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_X,          0,         R::None,      "X (left)",             "pad_x",       kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_Y,          0,         R::None,      "Y (top)",              "pad_y",       kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_LEFTSHOULDER,0,        R::None,      "Left bumper",          "pad_lb",      kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,0,       R::None,      "Right bumper",         "pad_rb",      kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadTrigger,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,  0,         R::None,      "Left trigger",         "pad_lt",      kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadTrigger,  SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0,         R::None,      "Right trigger",        "pad_rt",      kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_LEFTSTICK,  0,         R::None,      "Left stick press",     "pad_lstick",  kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0,         R::None,      "Right stick press",    "pad_rstick",  kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_BACK,       0,         R::None,      "Back / View",          "pad_back",    kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_START,      0,         R::None,      "Start / Menu",         "pad_start",   kNone,   Drives::Nothing},
    {D::Gamepad,  S::PadButton,   SDL_CONTROLLER_BUTTON_GUIDE,      0,         R::None,      "Guide / Home",         "pad_guide",   kNone,   Drives::Nothing},
};
// The named buttons of the hero: his movement (sprint, jump, fly, aim), then his powers and
// weapons. Keys are kept clear of the direction keys (W A S D, arrows) that drive the joystick,
// of Escape (pause) and of the gamepad's B (back) and D-pad. The powers sit on the number row in
// the order of their buttons; the held weapons take the triggers and bumpers a shooter's pad
// player expects (left trigger aims, right trigger fires).
const NamedButton kNamedButtons[] = {
    {"Sprint",           {"lshift", "rshift", "pad_lstick", nullptr}, "SPRINT (hold)"},
    {"Jump",             {"space", "pad_a", nullptr, nullptr},        "JUMP"},
    {"Fly",              {"f", "pad_y", nullptr, nullptr},            "FLY"},
    {"Aim",              {"mouse_right", "q", "pad_lt", nullptr},     "AIM (hold)"},
    {"Kick",             {"e", "pad_x", nullptr, nullptr},            "KICK"},
    {"ThrowLightning",   {"1", nullptr, nullptr, nullptr},            "BOLT"},
    {"LightningFromSky", {"2", nullptr, nullptr, nullptr},            "SKY STRIKE"},
    {"LightningWave",    {"3", nullptr, nullptr, nullptr},            "WAVE"},
    {"Shield",           {"4", nullptr, nullptr, nullptr},            "SHIELD"},
    {"LaserBeam",        {"x", "pad_lb", nullptr, nullptr},           "LASER (hold)"},
    {"EnterCar",         {"c", nullptr, nullptr, nullptr},            "ENTER CAR"},
    {"ExitCar",          {"v", nullptr, nullptr, nullptr},            "EXIT CAR"},
    {"ChangeWeapon",     {"tab", "pad_back", nullptr, nullptr},       "SWAP"},
    {"Hammer",           {"g", "pad_rb", nullptr, nullptr},           "HAMMER"},
    {"Rifle",            {"r", "pad_rt", nullptr, nullptr},           "RIFLE (hold)"},
    {"Missile",          {"t", "pad_rstick", nullptr, nullptr},       "MISSILE"},
};
// clang-format on

std::string rangeName(const ControlBinding& b, int code) {
    // SDL's keycodes for letters and digits are their ASCII values, so the code is itself the
    // name: SDLK_b is 98 and gives "b". A Character range must therefore stay within printable
    // ASCII, or the cast to char would yield a wrong name.
    if (b.names == RangeNames::Character) return std::string(1, char(code));
    // Counts from 1 at the start of the range, with the row's key as prefix: for SDLK_F5 the
    // difference from SDLK_F1 is 4, so the name is "f5". This relies on the codes of the range
    // being consecutive, as SDL's are from F1 to F12.
    return b.key + std::to_string(code - b.code + 1);
}

std::string fmt(float v) {
    // %g writes at most six significant digits, with an exponent if needed, so any float fits in
    // 32 characters with its terminator.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

// Words for a row's joystick direction. Zero and diagonals give an empty string, which effect()
// leaves out of its list.
std::string joystickText(Vec2 j) {
    if (j == kUp) return "joystick up";
    if (j == kDown) return "joystick down";
    if (j == kLeft) return "joystick left";
    if (j == kRight) return "joystick right";
    return "";
}

const char* deviceName(Device d) {
    switch (d) {
        case Device::Keyboard: return "Keyboard";
        case Device::Mouse: return "Mouse";
        case Device::Touch: return "Touch screen";
        case Device::Gamepad: return "Gamepad";
    }
    // Reached when the value is none of the enumerators above. A new Device needs its own case, or
    // its rows get an empty device cell.
    return "";
}

// Builds the last cell of a binding's row from up to three parts, in a fixed order: the key name,
// the joystick direction, then what the control drives. The W row gives "key `w`; joystick up",
// and the wheel, having neither key nor direction, gives just its scroll text.
std::string effect(const ControlBinding& b) {
    std::string out;
    auto add = [&](const std::string& s) {
        // Skipping empty parts before the separator is written keeps a stray "; " out of the cell,
        // so callers can pass joystickText's result without testing it.
        if (s.empty()) return;
        if (!out.empty()) out += "; ";
        out += s;
    };
    // Ranges are tested before single keys because their key field is not a full name: for the
    // function keys it is the prefix "f". Naming both ends through rangeName gives "keys `f1` to
    // `f12`", the same names keyName returns.
    if (b.source == Source::KeyRange) {
        add("keys `" + rangeName(b, b.code) + "` to `" + rangeName(b, b.last) + "`");
    } else if (*b.key) {
        // Triggers are analogue but have a key name like a button, so the text adds how far they
        // must be pulled. The figure comes from the constant, so the page follows when it is
        // tuned.
        add(std::string("key `") + b.key + "`" +
            (b.source == Source::PadTrigger ? " while pulled past " + fmt(kTriggerThreshold) + " of its travel" : ""));
    }
    add(joystickText(b.joystick));
    // Each value has a case and there is no default, so a compiler that warns about unhandled
    // enumerators can point here when a Drives value is added.
    switch (b.drives) {
        case Drives::Pointer: add("pointer (press, drag, release): buttons, on-screen joystick, touch pads"); break;
        case Drives::Joystick: add("joystick (dead zone " + fmt(kStickDeadZone) + ")"); break;
        case Drives::Touchpad:
            // Two controls share this drive but feed it differently: the mouse by dragging, the
            // gamepad by a stick's deflection. The device picks the wording, and any device other
            // than the mouse gets the stick's text.
            add(b.device == Device::Mouse ? "camera touch pad: the drag, as a finger's on the pad"
                                          : "camera touch pad: up to " + fmt(kStickTouchpadUnits) +
                                                " of full speed (dead zone " + fmt(kStickDeadZone) + ")");
            break;
        case Drives::Scroll: add("scroll, notches per frame"); break;
        case Drives::Touches: add("each its own on-screen control (joystick, touch pad or button) where it goes down"); break;
        case Drives::Nothing: break;
    }
    return out;
}

}  // namespace

// The span views a constant array with static lifetime, so it can be kept for the whole run and
// nothing needs freeing.
std::span<const ControlBinding> controlBindings() { return kBindings; }

// Name of a keyboard key, or an empty string for a key without a row. Several codes may share a
// name: SDLK_AC_BACK returns "escape", so Android's back button and the Escape key look the same
// to whoever uses the name.
std::string keyName(int sdlKeycode) {
    for (const ControlBinding& b : kBindings) {
        // W, A, S and D have rows of their own above the "A to Z" range and match here first. The
        // range would give the same names, so the earlier rows matter for their joystick
        // direction, not for the name.
        if (b.source == Source::Key && b.code == sdlKeycode) return b.key;
        // Both ends are included: SDLK_z and SDLK_F12 still belong to their ranges.
        if (b.source == Source::KeyRange && sdlKeycode >= b.code && sdlKeycode <= b.last) return rangeName(b, sdlKeycode);
    }
    return "";
}

// An empty result has two meanings: the button has no row, or it has one with no key name, as the
// left button does because it acts as the pointer. The right button gives "mouse_right"; its drag
// row has the same code but another source, so the source test passes over it.
std::string mouseButtonName(int sdlButton) {
    for (const ControlBinding& b : kBindings)
        if (b.source == Source::MouseButton && b.code == sdlButton) return b.key;
    return "";
}

std::span<const NamedButton> namedButtons() { return kNamedButtons; }

// Finds an action by its exact, case-sensitive name: "Jump" is found, "jump" is not. The result is
// null for an unknown name and otherwise points into the static table, so it stays valid.
const NamedButton* namedButton(std::string_view name) {
    for (const NamedButton& b : kNamedButtons)
        if (name == b.name) return &b;
    return nullptr;
}

// The source test is needed because SDL numbers buttons and axes separately from 0: button A and
// the left stick's x axis are both 0. Triggers are axes, so "pad_lt" and "pad_rt" do not come from
// here.
std::string padButtonName(int sdlButton) {
    for (const ControlBinding& b : kBindings)
        if (b.source == Source::PadButton && b.code == sdlButton) return b.key;
    return "";
}

// Direction one held key or D-pad button adds to the joystick: "w" and "pad_up" both give {0, 1}.
// Combining several keys is left to the caller.
Vec2 keyJoystick(std::string_view name) {
    // Range rows are passed over, since their key field is a first name or a prefix. A letter
    // without its own row, such as "b", matches nothing and ends at zero, the same result as a key
    // that has a row but no direction.
    for (const ControlBinding& b : kBindings)
        if ((b.source == Source::Key || b.source == Source::PadButton) && name == b.key) return b.joystick;
    return {0, 0};
}

// Produces the whole controls page as one string: the bindings table, the named buttons table,
// then closing notes. Cell texts go in unescaped, so a '|' in a table string would split its cell.
std::string controlsMarkdown() {
    std::string out =
        "| Device | Control | What the game gets |\n"
        "|---|---|---|\n";
    for (const ControlBinding& b : kBindings)
        out += std::string("| ") + deviceName(b.device) + " | " + b.control + " | " + effect(b) + " |\n";
    out +=
        "\nNamed buttons: the hero's actions. A key or gamepad button presses the on-screen button of\n"
        "the same action (and does nothing while that button is hidden).\n\n"
        "| Button | Keys | On screen |\n"
        "|---|---|---|\n";
    for (const NamedButton& b : kNamedButtons) {
        // Unused key slots are null and are skipped; the separator goes in front of every key but
        // the first. Sprint gives "`lshift`, `rshift`, `pad_lstick`".
        std::string keys;
        for (const char* k : b.keys)
            if (k) keys += std::string(keys.empty() ? "" : ", ") + "`" + k + "`";
        out += std::string("| ") + b.name + " | " + keys + " | " + b.onScreen + " |\n";
    }
    // These notes are written by hand and describe behaviour that lives outside the tables, so a
    // change to that behaviour must be repeated here. The 0.71 is W {0, 1} plus D {1, 0}, which is
    // {1, 1}, divided by its length of about 1.414.
    out +=
        "\nKeys held together add up on the joystick and a diagonal is normalised (W + D gives 0.71, 0.71).\n"
        "While a finger or the mouse holds the on-screen joystick or a touch pad, that control wins over\n"
        "keys and gamepads; letting go hands the value back to them. On a touch screen each finger holds the\n"
        "control it went down on (the joystick under one thumb, the camera pad or a button under the other)\n"
        "where the controls' canvas has a TouchRouter, as the gameplay's does. Gamepads plugged in while playing are\n"
        "taken up at once. F1 opens the developer inspector and F11 switches full screen (both keys still\n"
        "reach the game).\n";
    return out;
}

}  // namespace sc::input
