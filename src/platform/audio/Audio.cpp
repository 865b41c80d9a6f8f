/*
 * Keeps the device-independent state of the sound service (listener count, group volumes,
 * suspension) and passes changes on to the device through virtual hooks.
 */
#include "platform/audio/Audio.h"

#include "platform/audio/MixerAudio.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace sc {

// The device is told at the step from 0 to 1 listeners, so a second listener changes nothing.
void Audio::listenerEnabled() {
    if (++listeners_ == 1) hearingChanged(true);
}

void Audio::listenerDisabled() {
    if (listeners_ == 0) return;
    if (--listeners_ == 0) hearingChanged(false);
}

namespace {
// An out-of-range number read from a scene reads as the effects group.
size_t groupIndex(AudioGroup group) {
    const int i = int(group);
    return i >= 0 && i < 3 ? size_t(i) : 0;
}
}  // namespace

float Audio::groupVolume(AudioGroup group) const { return groupVolumes_[groupIndex(group)]; }

// NaN is refused first because std::clamp would let it through.
void Audio::setGroupVolume(AudioGroup group, float volume) {
    if (std::isnan(volume)) return;
    groupVolumes_[groupIndex(group)] = std::clamp(volume, 0.0f, 1.0f);
}

// Counting up before returning makes the first voice 1 and leaves 0 for "none".
Audio::Voice SilentAudio::play(const std::shared_ptr<const AudioClip>& clip, float, bool) {
    return clip ? ++next_ : 0;
}

std::unique_ptr<Audio> openAudio(bool headless, Log& log) {
    if (headless) return std::make_unique<SilentAudio>();
    std::string error;
    if (auto mixer = MixerAudio::open(&error)) return mixer;
    log.warning("audio: " + error + "; the game runs without sound");
    return std::make_unique<SilentAudio>();
}

// A repeated call with the same value never reaches the device.
void Audio::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    suspendedChanged(suspended);
}

}  // namespace sc
