/*
 * Animates a prop by writing to its child transforms. play() checks the clip name, records the
 * rest pose on its first success and selects a preset; LateUpdate then works out each frame's pose
 * from that rest pose, so rounding errors do not pile up in the transforms. Stopping changes only
 * the preset and name: the bob fades out and the wheels keep the angle they reached.
 */
#include "platform/anim/Animation.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <algorithm>
#include <cmath>

namespace sc::anim {

namespace {

bool isWheel(const std::string& name) { return name.rfind("Wheel", 0) == 0; }

void collectWheels(Transform& t, std::vector<Transform*>& out) {
    for (size_t i = 0; i < t.childCount(); ++i) {
        Transform& c = t.child(i);
        if (isWheel(c.gameObject().name())) out.push_back(&c);
        // Goes on below a wheel too, so wheels nested at any depth are found.
        collectWheels(c, out);
    }
}

}  // namespace

void Animation::warnOnce(const std::string& key, const std::string& text) {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    world().log().warning("Animation on '" + gameObject().path() + "': " + text);
}

void Animation::collectParts() {
    collected_ = true;
    std::vector<Transform*> wheels;
    collectWheels(transform(), wheels);
    for (Transform* w : wheels) wheels_.push_back({w, w->localRotation(), w->localPosition()});
    // Only direct children bob; a wheel deeper down is carried along by the child that contains
    // it.
    for (size_t i = 0; i < transform().childCount(); ++i) {
        Transform& c = transform().child(i);
        if (!isWheel(c.gameObject().name())) body_.push_back({&c, c.localRotation(), c.localPosition()});
    }
}

bool Animation::play(std::string_view clip) {
    const std::string name(clip);
    if (std::find(clips.begin(), clips.end(), name) == clips.end()) {
        warnOnce(name, "no clip '" + name + "' in its list");
        return false;
    }
    Preset p = Preset::None;
    if (name == "00_Stop" || name == "Stop") p = Preset::Stop;
    else if (name == "01_Run" || name == "Run") p = Preset::Run;
    if (p == Preset::None) {
        warnOnce(name, "the clip '" + name + "' has no motion (known: 00_Stop, 01_Run)");
        return false;
    }
    // Comes after the checks, so a rejected name leaves the clip that is playing as it was.
    if (!collected_) collectParts();
    playing_ = name;
    preset_ = p;
    return true;
}

void Animation::stop() {
    playing_.clear();
    preset_ = Preset::None;
}

bool Animation::isPlaying(std::string_view clip) const { return !playing_.empty() && playing_ == clip; }

void Animation::Start() {
    if (playAutomatically && !clips.empty() && playing_.empty()) play(clips.front());
}

void Animation::LateUpdate() {
    if (!collected_) return;  // nothing has played yet: the parts are as the model left them
    const float dt = deltaTime();
    const bool running = preset_ == Preset::Run;
    if (running) {
        // Wrapping keeps the angle small and so precise: at 720 degrees per second a 0.02 s frame
        // adds 14.4, and 350 becomes 364.4, then 4.4.
        wheelAngle_ = std::fmod(wheelAngle_ + wheelSpeed * dt, 360.0f);
        bobTime_ += dt;
    }
    bobAmount_ = math::moveTowards(bobAmount_, running ? 1.0f : 0.0f, dt / 0.3f);
    for (const Part& w : wheels_)
        if (Transform* t = w.t.get()) t->setLocalRotation(math::euler({wheelAngle_, 0, 0}) * w.rest);  // about the axle
    // bobTime_ stands still once the clip stops, so the sine holds its value while bobAmount_
    // shrinks over 0.3 s, and the body settles without a jump.
    const float bob = bobHeight * bobAmount_ * std::sin(6.28318530718f * bobFrequency * bobTime_);
    for (const Part& b : body_)
        if (Transform* t = b.t.get()) t->setLocalPosition(b.restPosition + Vec3(0, bob, 0));
}

void Animation::bind(TypeBinder<Animation>& b) {
    b.field("clips", &Animation::clips)
        .field("playAutomatically", &Animation::playAutomatically)
        .field("wheelSpeed", &Animation::wheelSpeed)
        .field("bobHeight", &Animation::bobHeight)
        .field("bobFrequency", &Animation::bobFrequency)
        .op("play", &Animation::opPlay)
        .op("stop", &Animation::stop);
}

}  // namespace sc::anim
