#pragma once
// The audio device as a service: what AudioSource components ask of the sound card.
//
// Sources keep their own playing state (started, position, end of the clip) from the game's
// clock, so the game behaves the same with or without a sound card; the device only makes the
// sound. Two implementations: SilentAudio (headless runs, no sound card) and MixerAudio
// (SDL2_mixer, MixerAudio.h). openAudio() picks one.

#include <cstdint>
#include <memory>

namespace sc {

class AudioClip;
class Log;

// The mixer group a source plays in. Each group has a volume (the player's settings) that
// multiplies the volume of every source in it: a source's own volume stays what the game set,
// and the device hears the product.
enum class AudioGroup : int {
    Effects = 0,  // clicks and everything else; always at full group volume
    Music = 1,
    Voice = 2,
};

class Audio {
public:
    // Names one playing sound on the device; 0 is none. Never reused, so a stale voice is
    // ignored rather than stopping another sound.
    using Voice = uint64_t;

    virtual ~Audio() = default;

    // Starts `clip` from its first sample at `volume` (0..1). Returns 0 when nothing plays.
    virtual Voice play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
    virtual void stop(Voice voice) = 0;
    virtual void setVolume(Voice voice, float volume) = 0;
    // False for the silent device.
    virtual bool audible() const = 0;

    // The group's volume, 0..1 (1 until set). Playing sources follow a change within the frame
    // (AudioSource::LateUpdate).
    float groupVolume(AudioGroup group) const;
    void setGroupVolume(AudioGroup group, float volume);  // clamped to 0..1

    // Enabled audio listeners. The game hears while at least one is enabled; with none
    // everything still "plays" (positions advance) but nothing is heard.
    void listenerEnabled();
    void listenerDisabled();
    bool hearing() const { return listeners_ > 0; }

    // While the app is in the background the device is silent: every playing sound holds where
    // it is and goes on from there when resumed, so exactly what was playing plays again. The
    // sources' own state (the game's clock) is not touched.
    void setSuspended(bool suspended);
    bool suspended() const { return suspended_; }

protected:
    virtual void hearingChanged(bool hearing) = 0;
    virtual void suspendedChanged(bool) {}

private:
    int listeners_ = 0;
    bool suspended_ = false;
    float groupVolumes_[3] = {1, 1, 1};  // by AudioGroup
};

// No sound card: every call is accepted and nothing is heard.
class SilentAudio final : public Audio {
public:
    Voice play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
    void stop(Voice) override {}
    void setVolume(Voice, float) override {}
    bool audible() const override { return false; }

protected:
    void hearingChanged(bool) override {}

private:
    Voice next_ = 0;
};

// The device for a run: silent when headless; otherwise the SDL2_mixer device, or (after one
// warning line on `log`) the silent one when no device can be opened.
std::unique_ptr<Audio> openAudio(bool headless, Log& log);

}  // namespace sc
