/*
 * Queues SDL events as they arrive and replays them into Input at the start of the next frame.
 * newFrame() first clears the old edges, then applies the queue, then derives the joystick, touch
 * pad and mouse drag from what is held. The mouse and the first finger share one pointer through
 * owner_: whichever goes down first keeps it until it lifts. Keys and buttons pass through a count
 * per name in holds_, so several sources can hold the same name.
 */
#include "platform/input/SdlInput.h"

#include "platform/core/Log.h"
#include "platform/input/Controls.h"
#include "platform/input/Input.h"
#include "platform/input/SafeArea.h"

#include <SDL.h>

#include <algorithm>

namespace sc {

namespace {

// The raw range is lopsided: -32768 / 32767 is slightly below -1, hence the lower clamp.
float axisValue(Sint16 raw) { return std::max(-1.0f, float(raw) / 32767.0f); }

// Radial dead zone: 0 inside, then rescaled so the edge of the dead zone reads 0.
Vec2 deadZoned(Vec2 raw) {
    const float length = glm::length(raw);
    if (length <= input::kStickDeadZone) return {0, 0};
    // A deflection of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The cap matters in the corners, where the
    // two axes together can exceed length 1. The direction is kept.
    const float scaled = std::min(1.0f, (length - input::kStickDeadZone) / (1 - input::kStickDeadZone));
    return raw * (scaled / length);
}

}  // namespace

SdlInput::SdlInput(Input& input, glm::ivec2 windowSize, Log* log) : input_(input), log_(log), window_(windowSize) {
    input_.setScreenSize(window_);
}

SdlInput::~SdlInput() {
    // After the Window is gone SDL has closed every controller itself.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [id, pad] : pads_)
            if (pad.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
}

// The event is copied, as the caller's own may be reused before the next frame takes it from the
// queue.
void SdlInput::processEvent(const SDL_Event& event) { queue_.push_back(std::make_unique<SDL_Event>(event)); }

void SdlInput::newFrame() {
    input_.newFrame();
    rightDrag_ = {0, 0};
    bool wentDown = false;
    // A press and release that arrive together are split over two frames: the loop stops before
    // the release, which stays at the front with everything behind it in order. Otherwise
    // pointerHeld() would never be true for a quick tap.
    while (!queue_.empty()) {
        const SDL_Event& e = *queue_.front();
        if (wentDown && releasesPointer(e)) break;  // the press gets a frame of its own
        // apply() stands first because || would skip it once wentDown is true, and the event would
        // be lost.
        wentDown = apply(e) || wentDown;
        // e refers into the queue, so it is popped only after its last use.
        queue_.pop_front();
    }
    updateVirtualControls();
    input_.setSafeInsets(platformSafeInsets());
}

// Looks ahead without changing anything. It must agree with the cases in apply() that send
// PointerState::Up, and it relies on owner_ being current, so it is asked only after the earlier
// events have been applied.
bool SdlInput::releasesPointer(const SDL_Event& e) const {
    if (e.type == SDL_MOUSEBUTTONUP)
        return owner_ == PointerOwner::Mouse && e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT;
    if (e.type == SDL_FINGERUP) return owner_ == PointerOwner::Finger && e.tfinger.fingerId == finger_;
    return false;
}

bool SdlInput::apply(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat sends many downs for one up; counting them in holds_ would leave the key
            // held after its release.
            if (e.key.repeat) return false;
            const std::string name = input::keyName(e.key.keysym.sym);
            if (name.empty()) return false;
            if (e.type == SDL_KEYDOWN) hold(name);
            else letGo(name);
            return false;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // SDL's copy of a touch
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (const std::string name = input::mouseButtonName(e.button.button); !name.empty()) {
                if (down) hold(name);
                else letGo(name);
            }
            if (e.button.button == SDL_BUTTON_RIGHT) {
                rightHeld_ = down;
                return false;
            }
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            const Vec2 p{float(e.button.x), float(e.button.y)};
            // A click while a finger has the pointer is ignored here, and so is its release,
            // because owner_ is not Mouse then.
            if (down && owner_ == PointerOwner::None) {
                owner_ = PointerOwner::Mouse;
                input_.pointerEvent(p, PointerState::Down);
                return true;
            }
            if (!down && owner_ == PointerOwner::Mouse) {
                owner_ = PointerOwner::None;
                input_.pointerEvent(p, PointerState::Up);
            }
            return false;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            // Summed, since one frame may bring several motion events; yrel grows downwards, so it
            // is negated to make +y up.
            if (rightHeld_) rightDrag_ += Vec2(float(e.motion.xrel), float(-e.motion.yrel));
            // With a finger as the pointer, mouse motion must not pull it away from that finger.
            if (owner_ != PointerOwner::Finger)
                input_.pointerEvent({float(e.motion.x), float(e.motion.y)}, PointerState::Move);
            return false;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            const float notches = float(e.wheel.y);
            input_.addScroll(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            return false;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window: 0.5 across a width of 1280 is
            // pixel 640.
            const Vec2 p{e.tfinger.x * window_.x, e.tfinger.y * window_.y};
            const bool pointerFinger = owner_ == PointerOwner::Finger && e.tfinger.fingerId == finger_;
            if (e.type == SDL_FINGERDOWN) {
                input_.screenTouched();
                if (owner_ != PointerOwner::None) {
                    // The pointer is taken: this finger is a touch of its own.
                    if (!pointerFinger) input_.fingerDown(e.tfinger.fingerId, p);
                    return false;
                }
                owner_ = PointerOwner::Finger;
                finger_ = e.tfinger.fingerId;
                input_.pointerEvent(p, PointerState::Down);
                return true;
            }
            if (!pointerFinger) {
                if (e.type == SDL_FINGERUP) input_.fingerUp(e.tfinger.fingerId, p);
                else input_.fingerMove(e.tfinger.fingerId, p);
                return false;
            }
            if (e.type == SDL_FINGERUP) {
                // Other fingers still down stay touches of their own and do not inherit the
                // pointer; the next finger to go down takes it.
                owner_ = PointerOwner::None;
                input_.pointerEvent(p, PointerState::Up);
            } else {
                input_.pointerEvent(p, PointerState::Move);
            }
            return false;
        }
        case SDL_CONTROLLERDEVICEADDED: addPad(e.cdevice.which); return false;
        case SDL_CONTROLLERDEVICEREMOVED: removePad(e.cdevice.which); return false;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const std::string name = input::padButtonName(e.cbutton.button);
            if (!name.empty()) padButton(e.cbutton.which, name, e.type == SDL_CONTROLLERBUTTONDOWN);
            return false;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad& pad = pads_[e.caxis.which];
            const float v = axisValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: pad.left.x = v; break;
                case SDL_CONTROLLER_AXIS_LEFTY: pad.left.y = -v; break;  // SDL's +y is down
                case SDL_CONTROLLER_AXIS_RIGHTX: pad.right.x = v; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: pad.right.y = -v; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
                    const int i = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
                    // Only crossing the threshold counts as a key event: going from 0.4 to 0.6
                    // presses the key, and on to 0.8 does nothing more.
                    const bool was = pad.triggers[i] > input::kTriggerThreshold;
                    pad.triggers[i] = std::max(0.0f, v);
                    const bool is = pad.triggers[i] > input::kTriggerThreshold;
                    if (was != is) padButton(e.caxis.which, i == 0 ? "pad_lt" : "pad_rt", is);
                    break;
                }
                default: break;
            }
            return false;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // Kept here as well because finger positions are scaled by it.
                window_ = {float(e.window.data1), float(e.window.data2)};
                input_.setScreenSize(window_);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                releaseAll();  // the key-up and button-up events will go to another window
            }
            return false;
        default: return false;
    }
}

// Only the first holder sends a key down, and only the last one to let go sends the key up. If two
// gamepads hold the same button, the count is 2, and releasing one leaves the key held.
void SdlInput::hold(const std::string& name) {
    if (holds_[name]++ == 0) input_.keyDown(name);
}

void SdlInput::letGo(const std::string& name) {
    auto it = holds_.find(name);
    if (it == holds_.end()) return;  // went down before we were listening
    if (--it->second == 0) {
        holds_.erase(it);
        input_.keyUp(name);
    }
}

// Input is told about each name once, whatever its count. The pads' lists are emptied along with
// holds_, so a button-up that still arrives later finds nothing to release.
void SdlInput::releaseAll() {
    for (auto& [name, count] : holds_) input_.keyUp(name);
    holds_.clear();
    for (auto& [id, pad] : pads_) pad.held.clear();
    // No event supplies a position here, so the pointer lifts where it last was.
    if (owner_ != PointerOwner::None) input_.pointerEvent(input_.pointerPosition(), PointerState::Up);
    input_.releaseFingers();
    owner_ = PointerOwner::None;
    rightHeld_ = false;
}

// Each pad lists the names it holds, so a repeated down or a stray up does not disturb the shared
// count, and removePad() knows what to release.
void SdlInput::padButton(int instance, const std::string& name, bool down) {
    Pad& pad = pads_[instance];
    auto it = std::find(pad.held.begin(), pad.held.end(), name);
    if (down && it == pad.held.end()) {
        pad.held.push_back(name);
        hold(name);
    } else if (!down && it != pad.held.end()) {
        pad.held.erase(it);
        letGo(name);
    }
}

void SdlInput::addPad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        if (log_) log_->warning(std::string("gamepad ") + std::to_string(deviceIndex) + " cannot be opened: " + SDL_GetError());
        return;
    }
    // The added event carries a device index, but later events name the pad by its instance id, so
    // pads_ is keyed by the latter.
    const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Pad& pad = pads_[instance];
    if (pad.controller) {  // announced twice (at start-up SDL may): keep one reference
        // SDL counts opens per controller; this close only drops the extra reference, and the
        // first one stays valid.
        SDL_GameControllerClose(controller);
        return;
    }
    pad.controller = controller;
    if (log_) {
        const char* name = SDL_GameControllerName(controller);
        log_->info(std::string("gamepad connected: ") + (name ? name : "unnamed"));
    }
}

void SdlInput::removePad(int instance) {
    auto it = pads_.find(instance);
    if (it == pads_.end()) return;
    // An unplugged pad sends no more button-ups that could be relied on, so its share of each
    // count is given back before the entry goes.
    for (const std::string& name : it->second.held) letGo(name);
    if (it->second.controller && SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
    pads_.erase(it);
    if (log_) log_->info("gamepad disconnected");
}

void SdlInput::updateVirtualControls() {
    // Joystick: held direction keys (and D-pads) first, else the first deflected left stick.
    Vec2 keys{0, 0};
    bool keysHeld = false;
    // Each held name adds its direction once, however many devices hold it.
    for (const auto& [name, count] : holds_) {
        const Vec2 d = input::keyJoystick(name);
        if (d != Vec2(0, 0)) {
            keys += d;
            keysHeld = true;
        }
    }
    // Two keys giving (1, 0) and (0, 1) sum to length 1.41 and become about (0.71, 0.71), so
    // diagonals are no faster. Opposite keys cancel to zero but still count as held, so they keep
    // the stick out.
    if (glm::length(keys) > 1) keys = glm::normalize(keys);
    Vec2 stick{0, 0}, look{0, 0};
    for (const auto& [id, pad] : pads_) {
        // The first pad with a deflected stick wins. The left and right sticks are chosen
        // separately, so they may come from different pads.
        if (stick == Vec2(0, 0)) stick = deadZoned(pad.left);
        if (look == Vec2(0, 0)) look = deadZoned(pad.right) * input::kStickTouchpadUnits;
    }
    // Written only while a device is in use (and once more when it stops), so values set by
    // a scenario hold until changed.
    const bool joystickActive = keysHeld || stick != Vec2(0, 0);
    // On the frame after the last key or stick is let go, both are zero, and this final write
    // stops the movement.
    if (joystickActive || joystickFromDevices_) input_.setJoystick(keysHeld ? keys : stick);
    joystickFromDevices_ = joystickActive;

    const bool touchpadActive = look != Vec2(0, 0);
    if (touchpadActive || touchpadFromDevices_) input_.setTouchpad(look);
    touchpadFromDevices_ = touchpadActive;
    // Written on each frame, unlike the two above, because Input clears the drag in its own
    // newFrame().
    input_.setMouseDrag(rightHeld_ ? rightDrag_ : Vec2(0, 0));
}

}  // namespace sc
