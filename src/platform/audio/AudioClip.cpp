/*
 * Turns Ogg Vorbis and WAVE files into clips of interleaved 16-bit samples. Loading checks the
 * file and fixes channels, rate and length; a WAVE file is converted at once, while Ogg data
 * normally stays compressed until samples() is first called. That first call decodes under a
 * mutex, frees the compressed bytes and fits the result to the length fixed at load.
 */
#include "platform/audio/AudioClip.h"

#include "platform/files/Files.h"

#include <SDL.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace sc {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char outside ASCII can have.
std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

// The frame count is read before `samples` is moved from, since frames_ is declared ahead of
// samples_ in the class. Seven samples in two channels give 3 frames, and the seventh sample is
// cut off below. A channel count under 1 is taken as 1.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<int16_t> samples)
    : name_(std::move(name)),
      channels_(std::max(channels, 1)),
      sampleRate_(sampleRate),
      frames_(int64_t(samples.size()) / std::max(channels, 1)),
      samples_(std::move(samples)),
      decoded_(true) {
    samples_.resize(size_t(frames_ * channels_));  // a partial last frame is dropped
}

// For compressed data: decoded_ stays false, so `frames` must already be the real length.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, int64_t frames, std::vector<unsigned char> encoded)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), frames_(frames), encoded_(std::move(encoded)) {}

std::shared_ptr<const AudioClip> AudioClip::load(std::string name, const std::filesystem::path& file, std::string* error) {
    std::string scratch;
    // Lets the failure paths below write through `error` even when the caller passed null.
    if (!error) error = &scratch;
    const std::string ext = lowerExtension(file);

    if (ext != ".ogg" && ext != ".wav") {
        *error = file.string() + ": unknown audio format '" + ext + "' (expected .ogg or .wav)";
        return nullptr;
    }
    std::string why;
    std::optional<std::vector<unsigned char>> read = files::read(file, &why);
    if (!read) {
        *error = file.string() + ": " + why;
        return nullptr;
    }
    std::vector<unsigned char> data = std::move(*read);

    if (ext == ".ogg") {
        // stb_vorbis takes the size as an int, so a larger one must be refused before the cast.
        if (data.size() > size_t(std::numeric_limits<int>::max())) {
            *error = file.string() + ": the file is too large";
            return nullptr;
        }
        // The header gives channels and rate, the last page's granule position the exact
        // length. The first packet is decoded too, so a file that cannot be played fails now.
        int err = 0;
        // The decoder reads `data` in place, so the vector may be moved only after the close
        // below.
        stb_vorbis* v = stb_vorbis_open_memory(data.data(), int(data.size()), &err, nullptr);
        if (!v) {
            *error = file.string() + ": not a readable Ogg Vorbis file (decoder error " + std::to_string(err) + ")";
            return nullptr;
        }
        const stb_vorbis_info info = stb_vorbis_get_info(v);
        const unsigned frames = stb_vorbis_stream_length_in_samples(v);
        float** pcm = nullptr;
        int channels = 0;
        const int first = stb_vorbis_get_frame_float(v, &channels, &pcm);
        // Both the error code and the frame above are fetched before the close, which frees the
        // decoder.
        const int decodeError = stb_vorbis_get_error(v);
        stb_vorbis_close(v);
        if (info.channels <= 0 || info.sample_rate == 0) {
            *error = file.string() + ": the Ogg Vorbis header names no channels or no sample rate";
            return nullptr;
        }
        // An empty first frame counts as a failure only together with a decoder error and a stream
        // that claims to have samples.
        if (frames > 0 && first == 0 && decodeError != VORBIS__no_error) {
            *error = file.string() + ": the Ogg Vorbis audio cannot be decoded (decoder error " +
                     std::to_string(decodeError) + ")";
            return nullptr;
        }
        if (frames == 0 && first > 0) {
            // No usable end position in the stream: count the samples by decoding it now.
            int ch = 0, rate = 0;
            // The decoder allocates `out` with malloc, hence the std::free after copying.
            short* out = nullptr;
            const int got = stb_vorbis_decode_memory(data.data(), int(data.size()), &ch, &rate, &out);
            std::vector<int16_t> samples;
            if (got > 0 && out) samples.assign(out, out + size_t(got) * size_t(ch));
            std::free(out);
            return std::make_shared<const AudioClip>(std::move(name), ch, rate, std::move(samples));
        }
        // Uses new because the constructor for encoded data is private, out of reach of
        // make_shared. At 44100 Hz, 88200 frames make length() 2 s with nothing decoded yet.
        return std::shared_ptr<const AudioClip>(
            new AudioClip(std::move(name), info.channels, int(info.sample_rate), int64_t(frames), std::move(data)));
    }

    if (ext == ".wav") {
        // SDL reads WAVE files (PCM, float, ADPCM, mu-law...) without an audio device.
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 bytes = 0;
        // The size test comes first so that the int cast is never made on a larger value. The
        // argument 1 has SDL close the memory stream itself.
        if (data.size() > size_t(std::numeric_limits<int>::max()) ||
            !SDL_LoadWAV_RW(SDL_RWFromConstMem(data.data(), int(data.size())), 1, &spec, &buffer, &bytes)) {
            *error = file.string() + ": not a readable WAVE file (" + SDL_GetError() + ")";
            return nullptr;
        }
        if (spec.channels == 0 || spec.freq <= 0) {
            SDL_FreeWAV(buffer);
            *error = file.string() + ": the WAVE header names no channels or no sample rate";
            return nullptr;
        }
        SDL_AudioCVT cvt;
        // Source and target share channel count and rate, so only the sample format changes and
        // the frame count is kept.
        if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels, spec.freq) < 0) {
            SDL_FreeWAV(buffer);
            *error = file.string() + ": unsupported WAVE sample format (" + SDL_GetError() + ")";
            return nullptr;
        }
        // SDL converts in place, so the buffer must hold the largest intermediate size, len_mult
        // times the input. For example, 1000 bytes of 8-bit mono become 2000 bytes, which is 1000
        // samples.
        std::vector<Uint8> work(size_t(bytes) * size_t(std::max(cvt.len_mult, 1)));
        if (bytes > 0) std::memcpy(work.data(), buffer, bytes);
        SDL_FreeWAV(buffer);
        cvt.buf = work.data();
        cvt.len = int(bytes);
        if (cvt.needed && bytes > 0 && SDL_ConvertAudio(&cvt) != 0) {
            *error = file.string() + ": the WAVE samples cannot be converted (" + SDL_GetError() + ")";
            return nullptr;
        }
        // len_cvt is set by the conversion; without one the input already has the target format
        // and its own size counts.
        const size_t outBytes = cvt.needed && bytes > 0 ? size_t(cvt.len_cvt) : size_t(bytes);
        std::vector<int16_t> samples(outBytes / sizeof(int16_t));
        if (!samples.empty()) std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
        return std::make_shared<const AudioClip>(std::move(name), int(spec.channels), spec.freq, std::move(samples));
    }

    return nullptr;  // not reached: the extension was checked above
}

// Takes the lock because samples() may be setting the flag on another thread.
bool AudioClip::decoded() const {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    return decoded_;
}

// Holds the lock for the whole decode, so a second thread waits and then finds the work done. The
// returned reference stays valid after the lock is released because samples_ is not changed again
// once decoded_ is set.
const std::vector<int16_t>& AudioClip::samples() const {
    std::lock_guard<std::mutex> lock(decodeMutex_);
    if (!decoded_) {
        const size_t wanted = size_t(frames_) * size_t(channels_);
        if (!encoded_.empty()) {
            int channels = 0, rate = 0;
            short* out = nullptr;
            const int got = stb_vorbis_decode_memory(encoded_.data(), int(encoded_.size()), &channels, &rate, &out);
            // Data with a different channel count would be interleaved wrongly, so it is left out
            // and the clip becomes silence of the same length.
            if (got > 0 && out && channels == channels_) {
                const size_t have = size_t(got) * size_t(channels);
                // Anything decoded beyond the known length is cut. With 48000 stereo frames
                // expected and 47000 decoded, 94000 values are copied and the resize below adds
                // 2000 zeros.
                samples_.assign(out, out + std::min(have, wanted));
            }
            std::free(out);
            encoded_.clear();
            // clear() alone keeps the capacity; this asks for the memory of the compressed data
            // back.
            encoded_.shrink_to_fit();
        }
        // The length read at load time is the clip's length: a stream that decodes shorter
        // (a damaged tail) plays silence for the rest instead of ending early.
        samples_.resize(wanted, 0);
        decoded_ = true;
    }
    return samples_;
}

}  // namespace sc
