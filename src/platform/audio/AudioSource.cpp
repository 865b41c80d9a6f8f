/*
 * Drives one device voice for a clip while keeping the playing state apart from it. play() notes
 * the start time and loop flag, and isPlaying() and playbackTime() work from those and the clip's
 * length, not from the voice. setClip(), stop() and the disable and destroy callbacks end in
 * halt(). Later volume changes go through setVolume(), which compares against deviceVolume_ to
 * spare the device repeated calls.
 */
#include "platform/audio/AudioSource.h"

#include "platform/core/Trace.h"
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

namespace sc {

void AudioSource::setClip(AssetRef<AudioClip> clip) {
    if (clip == clip_) return;
    // Halts before the swap, so the stop record names the old clip.
    halt(true);
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (const float v = effectiveVolume(); voice_ && v != deviceVolume_) {
        world().audio().setVolume(voice_, v);
        deviceVolume_ = v;
    }
}

void AudioSource::setGroup(AudioGroup group) {
    group_ = group;
    // The volume itself stays, but the new group may change the effective one, which setVolume()
    // then sends.
    setVolume(volume_);
}

float AudioSource::effectiveVolume() const { return volume_ * world().audio().groupVolume(group_); }

void AudioSource::play() {
    if (!clip_ || destroyed() || !isActiveAndEnabled()) return;
    if (voice_) world().audio().stop(voice_);
    playing_ = true;
    playingLoop_ = loop_;
    startedAt_ = world().clock().unscaledTime;
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
    deviceVolume_ = effectiveVolume();
    voice_ = world().audio().play(clip_, deviceVolume_, loop_);
    world().trace().record("audio", Json{{"source", gameObject().path()}, {"clip", clip_->name()}, {"op", "play"}});
}

void AudioSource::stop() { halt(true); }

void AudioSource::halt(bool traced) {
    if (voice_) world().audio().stop(voice_);
    voice_ = 0;
    // Read before playing_ is cleared. A clip that has already run out gives false, so it gets no
    // stop record.
    const bool wasPlaying = isPlaying();
    playing_ = false;
    if (traced && wasPlaying)
        world().trace().record("audio", Json{{"source", gameObject().path()}, {"clip", clip_->name()}, {"op", "stop"}});
}

double AudioSource::elapsed() const { return world().clock().unscaledTime - startedAt_; }

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip_) return false;
    return playingLoop_ ? clip_->length() > 0 : elapsed() < clip_->length();
}

double AudioSource::playbackTime() const {
    if (!isPlaying()) return 0;
    const double t = elapsed();
    // A 2.5 s clip looping for 6 s is at 1 s. isPlaying() has already ruled out a zero length
    // here.
    return playingLoop_ ? std::fmod(t, clip_->length()) : t;
}

void AudioSource::OnEnable() {
    if (playOnAwake_) play();
}

void AudioSource::OnDisable() { halt(true); }

void AudioSource::OnDestroy() { halt(false); }

void AudioSource::LateUpdate() {
    // A volume written straight into the field (the inspector, a data edit) or a new group
    // volume (the player's settings) reaches the device.
    if (voice_ && effectiveVolume() != deviceVolume_) setVolume(volume_);
}

void AudioSource::bind(TypeBinder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("group", &AudioSource::group_)
        .field("loop", &AudioSource::loop_)
        .field("playOnAwake", &AudioSource::playOnAwake_)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);
}

}  // namespace sc
