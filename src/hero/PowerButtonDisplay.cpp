#include "hero/PowerButtonDisplay.h"

#include "hero/AllPowers.h"
#include "hero/Weapons.h"
#include "platform/core/World.h"
#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/ui/OnScreenControls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Keys whose game name is not what the keyboard has printed on it.
struct KeyCap {
    std::string_view key;
    std::string_view cap;
};
constexpr KeyCap kKeyCaps[] = {
    {"lshift", "SHIFT"},
    {"rshift", "SHIFT"},
    {"lctrl", "CTRL"},
    {"rctrl", "CTRL"},
    {"lalt", "ALT"},
    {"ralt", "ALT"},
    {"escape", "ESC"},
    {"return", "ENTER"},
    {"backspace", "BKSP"},
    {"delete", "DEL"},
    {"mouse_right", "RMB"},
};

bool isDeviceKey(std::string_view key) { return key.starts_with("pad_") || key.starts_with("mouse_"); }

std::string capOf(std::string_view key) {
    for (const KeyCap& c : kKeyCaps)
        if (c.key == key) return std::string(c.cap);
    std::string out(key);
    for (char& ch : out) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

void setActive(const sc::Ref<sc::GameObject>& object, bool active) {
    if (object && object->activeSelf() != active) object->setActive(active);
}

void setText(const sc::Ref<sc::ui::Text>& text, std::string value) {
    if (text) text->setText(std::move(value));
}

}  // namespace

std::string PowerButtonDisplay::keyLabel(const sc::input::NamedButton& button) {
    for (const char* key : button.keys)
        if (key && !isDeviceKey(key)) return capOf(key);
    for (const char* key : button.keys)
        if (key) return capOf(key);
    return "";
}

std::string PowerButtonDisplay::secondsText(float remaining) {
    if (!(remaining > 0)) return "";
    // A hair above a whole second still reads as that second: 2.0000001 s of float rounding is "2".
    return std::to_string(int(std::ceil(remaining - 1e-4f)));
}

std::string PowerButtonDisplay::hammerText(const Weapons& w) {
    // What the next press of the hammer button does (Weapons::HammerThrowandReturn): with the
    // rifle in hand it only switches back to the hammer; otherwise it flips the toggle `H` and
    // recalls (H was set) or throws (H was clear), and a throw needs the hammer in the hand.
    if (w.SelectedWeapon != Weapons::Weapon::Hammer) return "EQUIP";
    if (w.StartReturningHammer) return "RETURNING";
    if (w.H) return w.IsHammerinHand ? "READY" : "RECALL";  // H set in hand: the press only flips it
    return w.IsHammerinHand ? "THROW" : "FLYING";           // H clear while away: the press only flips it
}

void PowerButtonDisplay::Start() {
    // The key comes from the one table of named buttons, so the button always shows the key
    // that actually presses it.
    if (!keyHint) return;
    const auto* shortcut = getComponent<sc::ui::ButtonShortcut>();
    const sc::input::NamedButton* named = shortcut ? sc::input::namedButton(shortcut->inputButton) : nullptr;
    setText(keyHint, named ? keyLabel(*named) : "");
    // The hint sits on a badge (its parent) that grows with the key's name: "E" is square,
    // "SHIFT" is wide. Width in reference pixels at the hint's font size.
    const sc::Transform* parent = keyHint->gameObject().transform().parent();
    if (sc::GameObject* badge = parent ? &parent->gameObject() : nullptr; badge && badge != &gameObject()) {
        if (auto* rect = badge->getComponent<sc::ui::UiRect>(); rect && rect->anchorMin == rect->anchorMax) {
            const float glyph = keyHint->fontSize * 0.68f;  // DejaVu Sans capitals are about this wide
            rect->size.x = std::max(rect->size.y, glyph * float(keyHint->text.size()) + 10.0f);
        }
        keyBadge_ = sc::Ref<sc::GameObject>(badge);
    }
    showKeyBadge();
}

void PowerButtonDisplay::showKeyBadge() {
    // Shown while a keyboard is in use, hidden again at the next touch of the screen.
    if (keyBadge_) setActive(keyBadge_, keyHint && !keyHint->text.empty() && world().input().keyboardInUse());
}

AllPowers* PowerButtonDisplay::powers() {
    if (!powers_) powers_ = world().findObjectOfType<AllPowers>();
    return powers_.get();
}

Weapons* PowerButtonDisplay::weapons() {
    if (!weapons_) weapons_ = world().findObjectOfType<Weapons>();
    return weapons_.get();
}

void PowerButtonDisplay::Update() {
    showKeyBadge();
    switch (shows) {
        case Shows::Key: return;
        case Shows::Power:
        case Shows::Laser: {
            const AllPowers* p = powers();
            if (!p) return show(0, 0, "");
            // `cooltime` is the flag the press routine tests; the remaining time is only for show.
            const float remaining = p->cooltime != 0 ? p->cooldownRemaining() : 0.0f;
            const float fraction = p->cooltime != 0 ? std::clamp(remaining / AllPowers::kCooldown, 0.0f, 1.0f) : 0.0f;
            return show(fraction, remaining, shows == Shows::Laser && p->laserOn() ? "ON" : "");
        }
        case Shows::Hammer: {
            const Weapons* w = weapons();
            return show(0, 0, w ? hammerText(*w) : "");
        }
        case Shows::Rifle:
        case Shows::Missile: {
            const Weapons* w = weapons();
            if (!w) return show(0, 0, "");
            // A spent magazine is final for the scene: the button stays dark.
            if (w->IsReloading) return show(1, 0, "EMPTY");
            const std::string rounds = std::to_string(std::max(0, w->ClipSize));
            if (shows == Shows::Rifle) return show(0, 0, rounds);
            const float remaining = w->missileCooldownRemaining();
            const float fraction = w->MfireRate > 0 ? std::clamp(remaining / w->MfireRate, 0.0f, 1.0f) : 0.0f;
            return show(fraction, remaining, rounds);
        }
    }
}

void PowerButtonDisplay::show(float fraction, float remaining, std::string_view statusText) {
    if (overlay && fraction != shownFraction_) {
        shownFraction_ = fraction;
        setActive(overlay, fraction > 0);
        // The dark wedge ends at 12 o'clock; its leading edge goes round clockwise as the
        // cooldown passes.
        if (auto* image = overlay->getComponent<sc::ui::Image>(); image && fraction > 0) image->radialFill = fraction;
    }
    std::string left = secondsText(remaining);
    // The seconds stand on a badge of their own (their parent), shown only while they count.
    if (seconds) {
        const sc::Transform* parent = seconds->gameObject().transform().parent();
        if (sc::GameObject* badge = parent ? &parent->gameObject() : nullptr; badge && badge != &gameObject())
            if (badge->activeSelf() == left.empty()) badge->setActive(!left.empty());
    }
    setText(seconds, std::move(left));
    setText(status, std::string(statusText));
}

void PowerButtonDisplay::bind(sc::TypeBinder<PowerButtonDisplay>& b) {
    b.field("shows", &PowerButtonDisplay::shows)
        .field("overlay", &PowerButtonDisplay::overlay)
        .field("seconds", &PowerButtonDisplay::seconds)
        .field("status", &PowerButtonDisplay::status)
        .field("keyHint", &PowerButtonDisplay::keyHint)
        .field("label", &PowerButtonDisplay::label);
}
