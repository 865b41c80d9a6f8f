#pragma once
// What a hero button tells the player besides its name: the key that presses it (on a badge shown
// while a keyboard is in use, Input::keyboardInUse), and, for the power and weapon buttons,
// whether a press would do anything right now. While the shared power cooldown (or the missile's
// own) runs, a dark wedge covers the share of the button still to cool and its edge goes round
// clockwise as the cooldown passes; the seconds left stand on a badge of their own beside the name. The rifle and missile buttons
// show the rounds left in the shared magazine ("EMPTY" once it is spent), the hammer button what
// its next press does, and the laser button "ON" while the laser fires.
//
// It reads the hero's controllers and writes only its own button's children; it never presses
// anything. The controllers are found by scene search and kept in Refs.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/data/Registry.h"
#include "platform/ui/Ui.h"

#include <cstdint>
#include <string>
#include <string_view>

class AllPowers;
class Weapons;

namespace sc::input {
struct NamedButton;
}

class PowerButtonDisplay : public sc::Component {
public:
    // Which state of the hero the button shows.
    enum class Shows : int32_t {
        Key = 0,      // only the key hint (movement buttons)
        Power = 1,    // the shared power cooldown (a button with Allbuttons)
        Laser = 2,    // the power cooldown (its click is a LaserBeam press) and "ON" while firing
        Hammer = 3,   // the hammer button's next action
        Rifle = 4,    // rounds left, "EMPTY"
        Missile = 5,  // the missile cooldown, rounds left, "EMPTY"
    };

    Shows shows = Shows::Key;
    // The sweep: a child whose Image covers the share of a turn still to cool (its radialFill,
    // written here), hidden while ready.
    sc::Ref<sc::GameObject> overlay;
    sc::Ref<sc::ui::Text> seconds;  // whole seconds left, rounded up; empty while ready
    sc::Ref<sc::ui::Text> status;   // rounds, "EMPTY", "THROW", "RECALL", "ON"...
    sc::Ref<sc::ui::Text> keyHint;  // the desktop key, from the ButtonShortcut on this object
    sc::Ref<sc::GameObject> label;  // the button's name; stays shown beside the seconds

    void Start() override;
    void Update() override;

    // The key printed on a button that a named button presses: its first keyboard key as written
    // on a keyboard ("E", "SPACE", "SHIFT", "TAB"), or its first key of any kind when it has no
    // keyboard key. Empty for none.
    static std::string keyLabel(const sc::input::NamedButton& button);
    // Seconds shown for `remaining` seconds of cooldown: rounded up, "" at 0.
    static std::string secondsText(float remaining);
    // The hammer button's state: what its next press does.
    static std::string hammerText(const Weapons& weapons);

    static void bind(sc::TypeBinder<PowerButtonDisplay>& b);

private:
    void show(float fraction, float remaining, std::string_view statusText);
    void showKeyBadge();
    AllPowers* powers();
    Weapons* weapons();

    sc::Ref<AllPowers> powers_;
    sc::Ref<Weapons> weapons_;
    sc::Ref<sc::GameObject> keyBadge_;  // the key hint's parent, grown to the key's name
    float shownFraction_ = -1;  // the overlay's last fraction, so that unchanged frames write nothing
};
