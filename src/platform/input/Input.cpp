#include "platform/input/Input.h"

namespace sc {

void Input::setOnScreenJoystick(std::optional<Vec2> value) {
    if (value) value = glm::clamp(*value, Vec2(-1), Vec2(1));
    onScreenJoystick_ = value;
}

void Input::keyDown(std::string_view key) {
    std::string k(key);
    if (held_.insert(k).second) pressed_.insert(k);
}

void Input::keyUp(std::string_view key) {
    std::string k(key);
    if (held_.erase(k)) released_.insert(k);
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

void Input::newFrame() {
    pressed_.clear();
    released_.clear();
    pointerPressed_ = pointerReleased_ = false;
    scroll_ = 0;
}

}  // namespace sc
