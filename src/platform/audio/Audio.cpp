#include "platform/audio/Audio.h"

#include "platform/audio/MixerAudio.h"
#include "platform/core/Log.h"

namespace sc {

void Audio::listenerEnabled() {
    if (++listeners_ == 1) hearingChanged(true);
}

void Audio::listenerDisabled() {
    if (listeners_ == 0) return;
    if (--listeners_ == 0) hearingChanged(false);
}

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

}  // namespace sc
