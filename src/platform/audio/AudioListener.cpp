/*
 * Passes this component's enabling and disabling on to the world's audio, nothing more.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/Audio.h"
#include "platform/core/World.h"

namespace sc {

void AudioListener::OnEnable() { world().audio().listenerEnabled(); }

void AudioListener::OnDisable() { world().audio().listenerDisabled(); }

}  // namespace sc
