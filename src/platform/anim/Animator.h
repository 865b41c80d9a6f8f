#pragma once
// A state-machine animator. Its graph (parameters, states, transitions) comes from a data file
// per character, assets/anim/<name>.json (AnimatorController). Game code sets parameters and
// triggers or plays a state by name; the animator moves between states by the graph's
// transitions once per frame in its LateUpdate, and pose components (HumanoidPose.h, listed after
// it on the same object) read the state it is in to move the character's limbs.
//
// Unknown parameter and state names (and parameters used as the wrong type) are ignored with one
// warning per name and animator. Each state change writes a trace record
// {"kind": "anim", "object": path, "state": name} (not the entry into the default state).

#include "platform/core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

namespace sc::anim {

class AnimatorController;  // the graph, loaded from assets/anim/<name>.json
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

class Animator : public Component {
public:
    AnimatorControllerRef controller;  // scene field "controller": the graph's asset name
    float speed = 1.0f;                // playback rate of every state

    // The hash the parameter and state functions also accept (stable across runs).
    static int stringToHash(std::string_view name);

    // ---- Parameters (unknown names are ignored with one warning per name) -------------------
    void setFloat(std::string_view name, float value);
    void setFloat(int hash, float value);
    // Moves the parameter towards `value` with critically damped smoothing over `dampTime`
    // seconds, one step of `deltaTime` seconds.
    void setFloat(int hash, float value, float dampTime, float deltaTime);
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float getFloat(std::string_view name) const;
    float getFloat(int hash) const;
    void setBool(std::string_view name, bool value);
    void setBool(int hash, bool value);
    bool getBool(std::string_view name) const;
    bool getBool(int hash) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    // A trigger stays set until a transition consumes it or resetTrigger clears it.
    void setTrigger(std::string_view name);
    void setTrigger(int hash);
    void resetTrigger(std::string_view name);

    // ---- States ----------------------------------------------------------------------------
    // Jumps to the state at once (no blend); the state already playing goes on without a
    // restart. crossFade blends over `seconds` instead. Unknown names are ignored with a warning.
    void play(std::string_view stateName);
    void crossFade(std::string_view stateName, float seconds);
    const std::string& currentStateName() const;
    int currentStateHash() const;
    // Seconds spent in the current state (scaled by `speed`), and that over the state's length
    // (not wrapped: a looping state's whole part counts its loops).
    float stateTime() const;
    float normalizedTime() const;
    // While a transition blends, the state it leaves and how far it has gone (0..1); without a
    // blend the name is empty and the progress 1.
    bool isInTransition() const;
    const std::string& previousStateName() const;
    float transitionProgress() const;
    // Seconds the transition under way blends over; 0 without one.
    float transitionDuration() const;
    bool hasParameter(std::string_view name) const;

    void Awake() override;
    void LateUpdate() override;  // follows transitions and advances the state clock

    static void bind(TypeBinder<Animator>& b);

    struct Impl;
    Animator();
    ~Animator() override;

private:
    // Registered operations (scenes and scenarios pass texts).
    void opPlay(std::string stateName) { play(stateName); }
    void opSetTrigger(std::string name) { setTrigger(name); }
    void opResetTrigger(std::string name) { resetTrigger(name); }

    Impl& impl() const;  // in step with `controller` (a changed graph starts over)
    std::unique_ptr<Impl> impl_;
};

}  // namespace sc::anim
