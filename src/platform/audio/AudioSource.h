#pragma once
// A component that plays one audio clip at a time: music, a voice-over, an effect.
//
// Its state is kept from the game's unscaled clock, so isPlaying() and playbackTime() are the
// same with the silent device as with a sound card, and a pause (time scale 0) does not pause
// the sound. Deactivating or destroying its object stops the sound; enabling it again with
// playOnAwake set starts the clip again from the start. Every play and stop writes an "audio"
// trace record {"source": object path, "clip": name, "op": "play" | "stop"}.
//
// The device plays it at volume() × the volume of its mixer group (Audio::groupVolume), so the
// player's music and voice settings scale what the game sets without changing volume().

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"
#include "platform/data/Registry.h"

namespace sc {

class AudioSource final : public Component {
public:
    const AssetRef<AudioClip>& clip() const { return clip_; }
    // Changing the clip stops the one playing.
    void setClip(AssetRef<AudioClip> clip);
    float volume() const { return volume_; }
    void setVolume(float volume);  // clamped to 0..1; a playing sound follows at once
    AudioGroup group() const { return group_; }
    void setGroup(AudioGroup group);  // a playing sound follows at once
    // What the device is given: volume() × the group's volume.
    float effectiveVolume() const;
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }  // takes effect at the next play()
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }

    // Plays the clip from its start (restarting it when it already plays). Without a clip,
    // or on an inactive object, nothing happens.
    void play();
    void stop();
    // True from play() until the clip's length has passed (for ever when looping) or stop().
    bool isPlaying() const;
    // Seconds into the clip while playing (wrapping when looping), else 0.
    double playbackTime() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

    static void bind(TypeBinder<AudioSource>& b);

private:
    void halt(bool traced);
    double elapsed() const;

    AssetRef<AudioClip> clip_;  // may be null
    float volume_ = 1.0f;       // 0..1
    AudioGroup group_ = AudioGroup::Effects;
    bool loop_ = false;
    bool playOnAwake_ = true;  // play when the object becomes active
    bool playing_ = false;
    bool playingLoop_ = false;  // loop_ as it was at play()
    double startedAt_ = 0;      // unscaled seconds at play()
    Audio::Voice voice_ = 0;
    float deviceVolume_ = 1.0f;  // the effective volume last given to the device
};

}  // namespace sc
