#pragma once
// The simple clip-list animation of props (the engine's "legacy" animation): a list of clip
// names, one of which plays at a time. Clips are procedural presets chosen by name:
//   "00_Stop" (or "Stop"): wheels stand still, the body settles at rest;
//   "01_Run"  (or "Run"):  every descendant named "Wheel..." spins about the X axis it has at
//                          rest in its parent (the axle, whatever way the wheel's mesh is
//                          turned) at `wheelSpeed`, and the other direct children bob up and down.
// A name outside `clips`, or one with no preset, is ignored with one warning per name.

#include "platform/core/Object.h"

#include <string>
#include <string_view>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
}

namespace sc::anim {

class Animation : public Component {
public:
    std::vector<std::string> clips;  // the clips it can play
    bool playAutomatically = true;   // plays the first clip when it starts
    float wheelSpeed = 720;          // degrees per second a running clip turns the wheels
    float bobHeight = 0.015f;        // m, up and down of the body while running
    float bobFrequency = 2.5f;       // Hz

    // Starts the clip (a clip already playing goes on); false when it cannot be played.
    bool play(std::string_view clip);
    void stop();
    bool isPlaying(std::string_view clip) const;
    bool isPlaying() const { return !playing_.empty(); }
    const std::string& playingClip() const { return playing_; }

    void Start() override;
    void LateUpdate() override;

    static void bind(TypeBinder<Animation>& b);

private:
    enum class Preset { None,
                        Stop,
                        Run };
    struct Part {
        Ref<Transform> t;
        Quat rest{1, 0, 0, 0};
        Vec3 restPosition{0, 0, 0};
    };
    void opPlay(std::string clip) { play(clip); }
    void collectParts();
    void warnOnce(const std::string& key, const std::string& text);

    std::string playing_;
    Preset preset_ = Preset::None;
    bool collected_ = false;
    std::vector<Part> wheels_, body_;
    float wheelAngle_ = 0;  // degrees
    float bobTime_ = 0;     // s of running
    float bobAmount_ = 0;   // 0..1, eases in when running and out when stopped
    std::vector<std::string> warned_;
};

}  // namespace sc::anim
