#pragma once
// The sound card through SDL2_mixer: each playing source has a mixer channel with its volume;
// the listener switch is the mixer's master volume. Clips are converted to the device's
// format once, on their first play, and kept for the rest of the run.

#include "platform/audio/Audio.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace sc {

class MixerAudio final : public Audio {
public:
    // Opens the device (SDL's `driver`, or SDL's own choice when empty). On failure returns
    // null and sets `error`; only one mixer device can be open in a process.
    static std::unique_ptr<MixerAudio> open(std::string* error, const std::string& driver = "");
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    Voice play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
    void stop(Voice voice) override;
    void setVolume(Voice voice, float volume) override;
    bool audible() const override { return true; }

    // For tests: whether the mixer is still sounding `voice`, and at which channel volume (0..128).
    bool sounding(Voice voice) const;
    int channelVolume(Voice voice) const;
    int masterVolume() const;

protected:
    void hearingChanged(bool hearing) override;
    void suspendedChanged(bool suspended) override;

private:
    MixerAudio() = default;
    struct Converted;
    Converted* chunkFor(const std::shared_ptr<const AudioClip>& clip);
    int channelOf(Voice voice) const;

    int frequency_ = 0;    // Hz
    uint16_t format_ = 0;  // SDL audio format
    int channels_ = 0;
    std::map<const AudioClip*, std::unique_ptr<Converted>> chunks_;
    std::vector<Voice> channelVoice_;  // the voice last started on each mixer channel
    Voice next_ = 0;
};

}  // namespace sc
