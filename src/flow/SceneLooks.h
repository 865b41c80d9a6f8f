#pragma once
// Small components that give the menu and the story cut-scene their movement: a turntable for
// the character carousel, a loading bar that fills over the loading time, a camera flight along
// waypoints, and timed subtitles. They only move what they are given; no game logic rests on them.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/ui/Ui.h"

#include <string>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
class Registry;
}  // namespace sc

// Turns its object about the vertical axis.
class Turntable : public sc::Component {
public:
    float degreesPerSecond = 30;  // positive turns to the left seen from above

    void Update() override;
    static void bind(sc::TypeBinder<Turntable>& b);
};

// Fills `fill` (a UiRect inside a bar) from empty to full over `duration` seconds, starting
// each time the bar is shown.
class LoadingBar : public sc::Component {
public:
    sc::Ref<sc::ui::UiRect> fill;
    float duration = 7;  // seconds of game time to fill

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    static void bind(sc::TypeBinder<LoadingBar>& b);

private:
    float fullWidth_ = 0;  // reference pixels
    float elapsed_ = 0;
};

// Flies its object through `waypoints` (a smooth curve through their positions) in `duration`
// seconds, looking at `lookAt` when it is set and along the path otherwise.
class CameraFlight : public sc::Component {
public:
    std::vector<sc::Ref<sc::Transform>> waypoints;
    sc::Ref<sc::Transform> lookAt;
    float duration = 60;  // seconds for the whole path
    bool loop = true;

    void OnEnable() override;
    void LateUpdate() override;
    static void bind(sc::TypeBinder<CameraFlight>& b);

    // The point at `u` in [0, 1] along the path (Catmull-Rom through the waypoints).
    sc::Vec3 pointAt(float u) const;

private:
    float elapsed_ = 0;
};

struct SubtitleLine {
    float at = 0;  // seconds after the subtitles start
    std::string text;
};

// Shows each line's text from its time until the next line's.
class Subtitles : public sc::Component {
public:
    sc::Ref<sc::ui::Text> text;
    std::vector<SubtitleLine> lines;

    void OnEnable() override;
    void Update() override;
    static void bind(sc::TypeBinder<Subtitles>& b);

private:
    float elapsed_ = 0;
};

void registerSceneLooks(sc::Registry& registry);
