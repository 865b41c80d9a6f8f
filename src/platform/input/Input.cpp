/*
 * Keeps two kinds of state for keys and the pointer: what is held, which lasts until its release,
 * and what changed this frame, which newFrame() wipes. Events must therefore arrive after
 * newFrame() and before the game reads them. Named buttons store nothing; each query works them
 * out from the key sets. Further fingers are tracked in touches_ and passed to the handler at
 * once.
 */
#include "platform/input/Input.h"

#include "platform/input/Controls.h"

#include <algorithm>

namespace sc {

void Input::setOnScreenJoystick(std::optional<Vec2> value) {
    // Each axis is clamped on its own, so a diagonal of (1, 1) stays as it is, with a length of
    // about 1.41.
    if (value) value = glm::clamp(*value, Vec2(-1), Vec2(1));
    onScreenJoystick_ = value;
}

void Input::keyDown(std::string_view key) {
    std::string k(key);
    // A down for a key already held inserts nothing and so makes no second press.
    if (held_.insert(k).second) pressed_.insert(k);
    if (!k.starts_with("pad_") && !k.starts_with("mouse_")) keyboardInUse_ = true;
}

void Input::keyUp(std::string_view key) {
    std::string k(key);
    // A key that was not held leaves no release. One tapped within a single frame ends up in both
    // pressed_ and released_, but not in held_.
    if (held_.erase(k)) released_.insert(k);
}

bool Input::button(std::string_view name) const {
    const input::NamedButton* b = input::namedButton(name);
    if (!b) return false;
    for (const char* k : b->keys)
        if (k && key(k)) return true;
    return false;
}

bool Input::buttonPressed(std::string_view name) const {
    const input::NamedButton* b = input::namedButton(name);
    if (!b) return false;
    bool pressedNow = false;
    for (const char* k : b->keys) {
        if (!k) continue;
        // A key held now that was not pressed this frame was held before: no new press.
        if (key(k) && !keyPressed(k)) return false;
        pressedNow = pressedNow || keyPressed(k);
    }
    return pressedNow;
}

bool Input::buttonReleased(std::string_view name) const {
    const input::NamedButton* b = input::namedButton(name);
    // Going from one of its keys to another within a frame is no release, since button() is still
    // true.
    if (!b || button(name)) return false;
    for (const char* k : b->keys)
        if (k && keyReleased(k)) return true;
    return false;
}

void Input::pointerEvent(Vec2 position, PointerState state) {
    pointer_ = position;
    if (state == PointerState::Down && !pointerHeld_) {
        pointerHeld_ = true;
        pointerPressed_ = true;
    } else if (state == PointerState::Up && pointerHeld_) {
        pointerHeld_ = false;
        pointerReleased_ = true;
    }
}

void Input::notifyTouch(int64_t id, Vec2 position, PointerState state) {
    // A copy: what the handler does (a button that hides its canvas) may replace or clear it.
    if (TouchHandler handler = touchHandler_) handler(id, position, state);
}

void Input::fingerDown(int64_t id, Vec2 position) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    if (it != touches_.end()) return;  // already down: a repeated event
    // Stored before the handler runs, so touches() already includes the new finger; fingerUp()
    // likewise erases first.
    touches_.push_back(Touch{id, position});
    screenTouched();
    notifyTouch(id, position, PointerState::Down);
}

void Input::fingerMove(int64_t id, Vec2 position) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    if (it == touches_.end()) return;
    it->position = position;
    notifyTouch(id, position, PointerState::Move);
}

void Input::fingerUp(int64_t id, Vec2 position) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    if (it == touches_.end()) return;
    touches_.erase(it);
    notifyTouch(id, position, PointerState::Up);
}

void Input::releaseFingers() {
    // Copied first: the handler may look at touches() while each one lifts.
    const std::vector<Touch> lifting = touches_;
    for (const Touch& t : lifting) fingerUp(t.id, t.position);
}

void Input::newFrame() {
    pressed_.clear();
    released_.clear();
    pointerPressed_ = pointerReleased_ = false;
    scroll_ = 0;
    mouseDrag_ = {0, 0};
}

}  // namespace sc
