#pragma once
// SDL events → the input model, by the table in Controls.h (docs/controls.md).
//
// Events are queued as the window hands them over and applied at the start of the next frame's
// input phase, in order, so that everything the game sees in a frame happened before it:
//
//   window.pollEvents([&](const SDL_Event& e) { if (!ui.processEvent(e)) sdlInput.processEvent(e); });
//   ... world.step(dt), whose input hook runs:
//       sdlInput.newFrame();      // Input::newFrame(), then the queued events
//       scenario->apply(game);    // if any
//       uiInput.update();         // the pointer → buttons, on-screen joystick, touch pads
//
// A pointer that goes down and up within one frame is seen down for a frame and up the next, so
// a quick tap still presses and clicks a button.

#include "platform/core/Math.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace sc {

class Input;
class Log;

class SdlInput {
public:
    // `windowSize` in window pixels (Window::size()); `log` hears about gamepads (may be null).
    SdlInput(Input& input, glm::ivec2 windowSize, Log* log = nullptr);
    // Closes the gamepads it opened. Destroy it before the Window (which shuts SDL down).
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void processEvent(const SDL_Event& event);
    void newFrame();

    size_t gamepadCount() const { return pads_.size(); }

private:
    struct Pad {
        void* controller = nullptr;     // SDL_GameController*, null when not opened by us
        Vec2 left{0, 0}, right{0, 0};   // raw stick values, +y up, before the dead zone
        float triggers[2] = {0, 0};     // 0..1
        std::vector<std::string> held;  // key names its buttons and triggers hold
    };

    enum class PointerOwner { None,
                              Mouse,
                              Finger };

    // Applies one event; true when it put the pointer down.
    bool apply(const SDL_Event& e);
    bool releasesPointer(const SDL_Event& e) const;
    void hold(const std::string& name);
    void letGo(const std::string& name);
    void releaseAll();
    void padButton(int instance, const std::string& name, bool down);
    void addPad(int deviceIndex);
    void removePad(int instance);
    void updateVirtualControls();

    Input& input_;
    Log* log_;
    Vec2 window_;
    std::deque<std::unique_ptr<SDL_Event>> queue_;  // copies, in arrival order
    std::map<std::string, int> holds_;              // key name → how many controls hold it down
    PointerOwner owner_ = PointerOwner::None;
    long long finger_ = 0;  // SDL_FingerID of the finger that owns the pointer
    bool rightHeld_ = false;
    Vec2 rightDrag_{0, 0};              // right-button mouse motion this frame, pixels, +y up
    std::map<int, Pad> pads_;           // by SDL joystick instance id
    bool joystickFromDevices_ = false;  // the devices set Input's joystick last frame
    bool touchpadFromDevices_ = false;
};

}  // namespace sc
