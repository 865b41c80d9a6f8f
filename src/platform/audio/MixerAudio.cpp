#include "platform/audio/MixerAudio.h"

#include "platform/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace sc {

namespace {
constexpr int kFrequency = 44100;    // Hz asked of the device (it may choose another)
constexpr int kBufferFrames = 1024;  // about 23 ms at 44.1 kHz: low latency for voice cues
constexpr int kFirstChannels = 16;   // mixer channels; doubled when all are busy

int mixerVolume(float volume) { return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

#if defined(__linux__)
// ALSA writes its own lines to standard error when it finds no sound card; SDL reports the same
// failure through SDL_GetError(), which goes into our one warning line. So ALSA's handler is
// replaced before SDL loads the library (SDL's dlopen then gets the same, already loaded copy).
extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;  // no ALSA on this system: nothing to quieten
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&quietAlsaError);
    // The handle stays open for the run, so the handler stays installed.
}
#else
void quietAlsa() {}
#endif
}  // namespace

struct MixerAudio::Converted {
    std::shared_ptr<const AudioClip> clip;  // held so the key pointer is never reused
    std::vector<Uint8> bytes;               // the clip in the device's format
    Mix_Chunk* chunk = nullptr;             // points into `bytes`
    ~Converted() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

std::unique_ptr<MixerAudio> MixerAudio::open(std::string* error, const std::string& driver) {
    std::string scratch;
    if (!error) error = &scratch;
    if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
        *error = "the audio device is already open in this process";
        return nullptr;
    }
    quietAlsa();
    if (!driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver.c_str());
    const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (init != 0) {
        *error = std::string("no audio device: ") + SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
        *error = std::string("the audio device cannot be opened: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<MixerAudio> audio(new MixerAudio());
    Mix_QuerySpec(&audio->frequency_, &audio->format_, &audio->channels_);
    audio->channelVoice_.assign(size_t(Mix_AllocateChannels(kFirstChannels)), 0);
    Mix_MasterVolume(0);  // silent until a listener is enabled
    return audio;
}

MixerAudio::~MixerAudio() {
    Mix_HaltChannel(-1);
    chunks_.clear();  // frees the chunks while the mixer is still open
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MixerAudio::Converted* MixerAudio::chunkFor(const std::shared_ptr<const AudioClip>& clip) {
    if (auto it = chunks_.find(clip.get()); it != chunks_.end()) return it->second.get();
    auto converted = std::make_unique<Converted>();
    converted->clip = clip;
    const std::vector<int16_t>& samples = clip->samples();
    if (!samples.empty()) {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels()), clip->sampleRate(), format_,
                              Uint8(channels_), frequency_) >= 0) {
            const size_t inBytes = samples.size() * sizeof(int16_t);
            converted->bytes.resize(inBytes * size_t(std::max(cvt.len_mult, 1)));
            std::memcpy(converted->bytes.data(), samples.data(), inBytes);
            cvt.buf = converted->bytes.data();
            cvt.len = int(inBytes);
            size_t outBytes = inBytes;
            if (cvt.needed) outBytes = SDL_ConvertAudio(&cvt) == 0 ? size_t(cvt.len_cvt) : 0;
            converted->bytes.resize(outBytes);
            if (outBytes > 0) converted->chunk = Mix_QuickLoad_RAW(converted->bytes.data(), Uint32(outBytes));
        }
    }
    return chunks_.emplace(clip.get(), std::move(converted)).first->second.get();
}

Audio::Voice MixerAudio::play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
    if (!clip) return 0;
    Converted* c = chunkFor(clip);
    if (!c->chunk) return 0;  // an empty clip or one the device cannot take: nothing to hear
    int channel = Mix_PlayChannel(-1, c->chunk, loop ? -1 : 0);
    if (channel < 0) {
        // Every channel is busy: make room and try once more.
        channelVoice_.resize(size_t(Mix_AllocateChannels(int(channelVoice_.size()) * 2)), 0);
        channel = Mix_PlayChannel(-1, c->chunk, loop ? -1 : 0);
        if (channel < 0) return 0;
    }
    Mix_Volume(channel, mixerVolume(volume));
    if (suspended()) Mix_Pause(channel);  // started in the background: heard once the app is back
    const Voice voice = ++next_;
    channelVoice_[size_t(channel)] = voice;
    return voice;
}

int MixerAudio::channelOf(Voice voice) const {
    if (voice == 0) return -1;
    auto it = std::find(channelVoice_.begin(), channelVoice_.end(), voice);
    return it == channelVoice_.end() ? -1 : int(it - channelVoice_.begin());
}

void MixerAudio::stop(Voice voice) {
    const int channel = channelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelVoice_[size_t(channel)] = 0;
}

void MixerAudio::setVolume(Voice voice, float volume) {
    if (const int channel = channelOf(voice); channel >= 0) Mix_Volume(channel, mixerVolume(volume));
}

bool MixerAudio::sounding(Voice voice) const {
    const int channel = channelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

int MixerAudio::channelVolume(Voice voice) const {
    const int channel = channelOf(voice);
    return channel >= 0 ? Mix_Volume(channel, -1) : 0;
}

int MixerAudio::masterVolume() const { return Mix_MasterVolume(-1); }

void MixerAudio::hearingChanged(bool hearing) { Mix_MasterVolume(hearing ? MIX_MAX_VOLUME : 0); }

// The game never pauses a channel itself, so resuming every paused one resumes exactly those
// that were playing.
void MixerAudio::suspendedChanged(bool suspended) {
    if (suspended) Mix_Pause(-1);
    else Mix_Resume(-1);
}

}  // namespace sc
