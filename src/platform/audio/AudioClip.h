#pragma once
// A sound asset: music, a voice-over or an effect, read from assets/audio/<name>.ogg or .wav.
//
// The length is known as soon as the clip is loaded, without an audio device, because game
// waits are timed by it (a briefing lasts as long as its voice-over). The samples themselves
// are decoded once, the first time a device asks for them: a headless run never decodes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sc {

class AudioClip {
public:
    // A clip made from samples already in memory: 16-bit signed, channels interleaved.
    AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples);

    // Reads an Ogg Vorbis (.ogg) or RIFF WAVE (.wav) file, chosen by the extension. On failure
    // returns null and sets `error` to a message naming the file and the problem.
    static std::shared_ptr<const AudioClip> load(std::string name, const std::filesystem::path& file,
                                                 std::string* error);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }  // Hz
    int64_t frames() const { return frames_; }      // samples per channel
    // Seconds: frames / sample rate, exact to the sample.
    double length() const { return sampleRate_ > 0 ? double(frames_) / sampleRate_ : 0.0; }

    // The decoded samples (frames × channels, interleaved), decoding them on the first call.
    const std::vector<int16_t>& samples() const;
    bool decoded() const;

private:
    AudioClip(std::string name, int channels, int sampleRate, int64_t frames, std::vector<unsigned char> encoded);

    std::string name_;
    int channels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
    // Compressed Ogg data kept until the samples are first needed; empty for in-memory clips.
    mutable std::vector<unsigned char> encoded_;
    mutable std::vector<int16_t> samples_;
    mutable std::mutex decodeMutex_;  // a device may ask from its own thread
    mutable bool decoded_ = false;
};

}  // namespace sc
