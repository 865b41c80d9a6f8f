// Audio sources and listeners against a recording device, the silent device, and the
// SDL2_mixer device on SDL's dummy driver (no sound card needed).

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTestSupport.h"
#include "platform/audio/MixerAudio.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Traces.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sc::Audio;
using sc::AudioClip;
using sc::AudioSource;

// A mono sawtooth that climbs from -10000 to 9000 over 20 samples. The frame count is seconds
// times rate with any fraction cut off, so 0 seconds gives an empty clip.
std::shared_ptr<const AudioClip> tone(const std::string& name, double seconds, int rate = 1000) {
    std::vector<int16_t> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i % 20) * 1000 - 10000);
    return std::make_shared<const AudioClip>(name, 1, rate, std::move(samples));
}

// Writes down what the sources ask of the device.
class RecordingAudio final : public Audio {
public:
    // Defaulted equality lets a test compare the whole call list at once. Fields an operation does
    // not use stay at their defaults, which is why {"stop", 1} is enough as an expected entry.
    struct Call {
        std::string op;  // "play", "stop", "volume"
        Voice voice = 0;
        float volume = 0;
        bool loop = false;
        bool operator==(const Call&) const = default;
    };
    Voice play(const std::shared_ptr<const AudioClip>&, float volume, bool loop) override {
        // Counts up before use, so the first voice is 1 and each play gets a new number. Tests
        // rely on this to tell which sound a later stop or volume call is aimed at.
        calls.push_back({"play", ++next, volume, loop});
        return next;
    }
    void stop(Voice voice) override { calls.push_back({"stop", voice, 0, false}); }
    void setVolume(Voice voice, float volume) override { calls.push_back({"volume", voice, volume, false}); }
    bool audible() const override { return true; }
    std::vector<Call> calls;
    std::vector<bool> hearingLog;

protected:
    // Stands in for a device's reaction to gaining or losing its listeners, so the log shows when
    // the base class reports a change and how often.
    void hearingChanged(bool h) override { hearingLog.push_back(h); }

private:
    Voice next = 0;
};

// A world with just the services sources and listeners use.
class AudioWorld : public ::testing::Test {
protected:
    // The services are plain pointers to members of this fixture, so those members must outlive
    // the world. The trace gets its clock only afterwards, because the clock belongs to the world.
    AudioWorld() {
        sc::Services s;
        s.log = &log;
        s.trace = &trace;
        s.mainThread = &mainThread;
        s.audio = &audio;
        world = std::make_unique<sc::World>(s);
        trace.setClock(&world->clock());
        world->step(0);  // frame 0 at time 0
    }
    // Ends the world by hand before any member goes: sources that are still playing may call the
    // device and the trace while they are torn down.
    ~AudioWorld() override { world.reset(); }

    // A source on an object named `name`, playOnAwake off unless asked.
    AudioSource& source(const std::string& name, std::shared_ptr<const AudioClip> clip, bool playOnAwake = false) {
        sc::GameObject& o = world->createObject(name);
        // Held inactive during setup, so the clip and the playOnAwake choice are in place when
        // activation reads them. On an active object the default playOnAwake would act before a
        // clip was set.
        o.setActive(false);
        auto& s = o.addComponent<AudioSource>();
        s.setClip(std::move(clip));
        s.setPlayOnAwake(playOnAwake);
        o.setActive(true);
        return s;
    }
    // Goes by unscaled time; on game time the loop would never end once a test sets the time scale
    // to 0. The small margin stops rounding from adding a frame, so 0.5 s is 30 steps.
    void run(double seconds) {
        const double end = world->clock().unscaledTime + seconds;
        while (world->clock().unscaledTime + 1e-9 < end) world->step(1.0 / 60.0);
    }
    // Flattens each trace record to "source clip op", for example "Voice one play". This is what
    // the game reports, as opposed to the device calls in audio.calls, and the two can differ.
    std::vector<std::string> audioOps() const {
        std::vector<std::string> out;
        for (const sc::Json& r : trace.ofKind("audio"))
            out.push_back(r["source"].get<std::string>() + " " + r["clip"].get<std::string>() + " " +
                          r["op"].get<std::string>());
        return out;
    }

    sc::MemoryTrace trace;
    // Takes the address of trace, so trace has to be declared above it.
    sc::Log log{&trace, false};
    sc::MainThreadQueue mainThread;
    RecordingAudio audio;
    std::unique_ptr<sc::World> world;
};

TEST_F(AudioWorld, PlayLastsTheClipLengthInUnscaledTime) {
    AudioSource& s = source("Voice", tone("one", 1.0));
    EXPECT_FALSE(s.isPlaying());
    s.play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_DOUBLE_EQ(s.playbackTime(), 0.0);
    world->setTimeScale(0);  // a pause holds game time, not sound
    run(0.5);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.playbackTime(), 0.5, 1e-9);
    run(0.5);
    EXPECT_FALSE(s.isPlaying()) << "the clip has ended";
    EXPECT_EQ(s.playbackTime(), 0.0);
    // A clip that runs out sends no stop to the device and adds nothing to the trace; the source
    // works out the end from the clock.
    EXPECT_EQ(audio.calls, (std::vector<RecordingAudio::Call>{{"play", 1, 1.0f, false}}));
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"Voice one play"}));
}

TEST_F(AudioWorld, StopAndRestart) {
    AudioSource& s = source("Voice", tone("one", 1.0));
    s.play();
    run(0.25);
    s.play();  // from the start again
    EXPECT_DOUBLE_EQ(s.playbackTime(), 0.0);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    s.stop();  // stopping a stopped source does nothing
    // On the device a restart is a stop of voice 1 followed by a new voice 2. The trace shows only
    // the second play for it, and a stop only for the explicit one.
    EXPECT_EQ(audio.calls, (std::vector<RecordingAudio::Call>{
                               {"play", 1, 1.0f, false}, {"stop", 1}, {"play", 2, 1.0f, false}, {"stop", 2}}));
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"Voice one play", "Voice one play", "Voice one stop"}));

    s.play();
    s.setClip(tone("two", 1.0));  // a new clip stops the old one
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audioOps().back(), "Voice one stop");
}

TEST_F(AudioWorld, LoopingWrapsAndNeverEnds) {
    AudioSource& s = source("Music", tone("music", 1.0));
    s.setLoop(true);
    s.play();
    run(2.25);
    EXPECT_TRUE(s.isPlaying());
    // 2.25 s into a 1 s loop is two full rounds and 0.25 s. The position is wrapped, not a running
    // total.
    EXPECT_NEAR(s.playbackTime(), 0.25, 1e-6);
    EXPECT_TRUE(audio.calls.at(0).loop);
}

TEST_F(AudioWorld, VolumeIsClampedAndReachesThePlayingSound) {
    AudioSource& s = source("Music", tone("music", 5.0));
    s.setVolume(0.3f);  // not playing: remembered for play()
    EXPECT_TRUE(audio.calls.empty());
    s.play();
    s.setVolume(0.2f);
    s.setVolume(0.2f);  // unchanged: no device call
    // Out of range values are pulled to the nearest end, 1.5 to 1 and -1 to 0, and the device is
    // given the clamped number.
    s.setVolume(1.5f);
    EXPECT_EQ(s.volume(), 1.0f);
    s.setVolume(-1.0f);
    EXPECT_EQ(s.volume(), 0.0f);
    EXPECT_EQ(audio.calls, (std::vector<RecordingAudio::Call>{{"play", 1, 0.3f, false},
                                                              {"volume", 1, 0.2f},
                                                              {"volume", 1, 1.0f},
                                                              {"volume", 1, 0.0f}}));

    // A value written straight into the field (the inspector) reaches the device next frame.
    sc::Registry registry;
    registry.component<AudioSource>("AudioSource");
    sc::ReadContext ctx{registry, {}, {}, {}};
    // Writes the field without going through setVolume(), so nothing reaches the device at this
    // moment. The source has to notice the difference itself during the next step.
    registry.readFields(*registry.type("AudioSource"), &s, sc::Json{{"volume", 0.7}}, ctx);
    world->step(1.0 / 60.0);
    EXPECT_EQ(audio.calls.back(), (RecordingAudio::Call{"volume", 1, 0.7f}));
}

TEST_F(AudioWorld, DeactivationStopsAndPlayOnAwakeStartsAgain) {
    // The helper activates the object last, and with playOnAwake on that activation starts the
    // sound.
    AudioSource& s = source("Music", tone("music", 5.0), /*playOnAwake=*/true);
    EXPECT_TRUE(s.isPlaying()) << "played when its object became active";
    run(1.0);
    s.gameObject().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.gameObject().setActive(true);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_DOUBLE_EQ(s.playbackTime(), 0.0) << "from the start, not resumed";
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"Music music play", "Music music stop", "Music music play"}));

    // Destroyed at once, not at the end of a frame, so the stop must already be there with no step
    // in between. It names voice 2, the one from the second activation; s may not be used after
    // this.
    world->destroy(s.gameObject(), true);
    EXPECT_EQ(audio.calls.back(), (RecordingAudio::Call{"stop", 2}));
}

TEST_F(AudioWorld, NothingPlaysWithoutAClipOrOnAnInactiveObject) {
    AudioSource& empty = source("Empty", nullptr, true);
    // Covers both ways in: playOnAwake has already had its chance on activation, and now an
    // explicit call must do nothing either.
    empty.play();
    AudioSource& hidden = source("Hidden", tone("x", 1.0));
    hidden.gameObject().setActive(false);
    hidden.play();
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_FALSE(hidden.isPlaying());
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_TRUE(audioOps().empty());
}

TEST_F(AudioWorld, TheGameHearsWhileAnyListenerIsEnabled) {
    sc::GameObject& camA = world->createObject("CamA");
    auto& a = camA.addComponent<sc::AudioListener>();
    sc::GameObject& camB = world->createObject("CamB");
    auto& b = camB.addComponent<sc::AudioListener>();
    EXPECT_TRUE(audio.hearing());
    a.setEnabled(false);
    EXPECT_TRUE(audio.hearing()) << "B still listens";
    camB.setActive(false);
    EXPECT_FALSE(audio.hearing());
    a.setEnabled(true);
    world->destroy(camA, true);
    EXPECT_FALSE(audio.hearing());
    // Disabled while its object is inactive, so neither this nor the activation after it may
    // change whether the game hears.
    b.setEnabled(false);
    camB.setActive(true);  // a disabled listener on an active object hears nothing
    EXPECT_FALSE(audio.hearing());
    // Only changes of the overall state are logged. Enabling B and disabling A add nothing because
    // another listener is on; the four entries are A enabled, B's object off, A enabled again, and
    // A destroyed.
    EXPECT_EQ(audio.hearingLog, (std::vector<bool>{true, false, true, false}));
}

TEST(SilentAudio, HeadlessGamesHaveNoDeviceAndClipsKeepTheirLengths) {
    sc::test::TempAssets assets;
    sc::test::writeWav(assets.root() / "audio" / "beep.wav", 1, 1000, 1500);
    assets.scene("s", R"([{"name": "A", "components": [{"type": "AudioSource", "clip": "beep"}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    EXPECT_FALSE(game.audio().audible());
    ASSERT_TRUE(game.world().loadSceneNow(0));
    auto* s = game.world().findPath("A")->getComponent<AudioSource>();
    game.runFor(1.0);
    EXPECT_TRUE(s->isPlaying());
    // 1.0 s plus 0.51 s goes just past the end at 1.5 s, so a length rounded up to 2 s would fail
    // here.
    game.runFor(0.51);
    EXPECT_FALSE(s->isPlaying()) << "1.5 s clip";
}

// Sets an environment variable for one test.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name(name) {
        // Copied into a string before setenv runs, since the pointer from getenv may no longer be
        // valid afterwards. An empty optional means the variable was unset, which is restored
        // differently from an empty value.
        if (const char* old = std::getenv(name)) previous = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (previous) ::setenv(name, previous->c_str(), 1);
        else ::unsetenv(name);
    }
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name;
    std::optional<std::string> previous;
};

TEST(SilentAudio, AFailedDeviceGivesOneWarningAndSilence) {
    // SDL reads this variable when audio is opened, so it must be set before openAudio().
    ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    sc::MemoryTrace trace;
    sc::Log log(&trace, false);
    auto audio = sc::openAudio(/*headless=*/false, log);
    // A failed device still yields an object, so callers need no null check; audible() tells them
    // that nothing will be heard.
    ASSERT_TRUE(audio);
    EXPECT_FALSE(audio->audible());
    const auto lines = trace.ofKind("log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["level"], "warning");
    EXPECT_NE(lines[0]["text"].get<std::string>().find("without sound"), std::string::npos) << lines[0];
}

TEST(MixerAudio, PlaysStopsAndSetsVolumesOnSdlsDummyDriver) {
    std::string error;
    auto mixer = sc::MixerAudio::open(&error, "dummy");
    if (!mixer) GTEST_SKIP() << "SDL has no dummy audio driver here: " << error;
    std::string second;
    // SDL2_mixer keeps its state per process, so a second open has to be refused while the first
    // is alive, and with a message instead of disturbing it.
    EXPECT_FALSE(sc::MixerAudio::open(&second, "dummy"));
    EXPECT_NE(second.find("already open"), std::string::npos) << second;

    EXPECT_EQ(mixer->masterVolume(), 0) << "silent until a listener is enabled";
    mixer->listenerEnabled();
    // 128 is SDL2_mixer's full volume. The channel volumes below use the same scale: 0.5 becomes
    // 64, and 0.2 gives 25.6, rounded to 26.
    EXPECT_EQ(mixer->masterVolume(), 128);

    const auto clip = tone("loop", 0.2, 8000);
    // Looped, because a 0.2 s clip could run out by itself before the checks that expect it to be
    // sounding.
    const Audio::Voice v = mixer->play(clip, 0.5f, /*loop=*/true);
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(mixer->sounding(v));
    EXPECT_EQ(mixer->channelVolume(v), 64);
    mixer->setVolume(v, 0.2f);
    EXPECT_EQ(mixer->channelVolume(v), 26);

    // More sounds than the first channels: the mixer makes room; each keeps its own volume.
    std::vector<Audio::Voice> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(mixer->play(clip, 1.0f, true));
    for (Audio::Voice w : voices) EXPECT_TRUE(mixer->sounding(w));
    // Making room must not disturb what already plays: the first voice keeps both its sound and
    // its 26 while the others play at full volume.
    EXPECT_EQ(mixer->channelVolume(v), 26);

    mixer->stop(v);
    EXPECT_FALSE(mixer->sounding(v));
    // A voice that has been stopped must not reach some other sound, so the next check looks at
    // one of the remaining voices.
    mixer->stop(v);  // stale: ignored
    EXPECT_TRUE(mixer->sounding(voices[0]));
    // 0 is the voice number for no sound. A clip without frames and a null clip both give it
    // instead of taking up a channel.
    EXPECT_EQ(mixer->play(tone("empty", 0), 1.0f, false), 0u) << "an empty clip makes no sound";
    EXPECT_EQ(mixer->play(nullptr, 1.0f, false), 0u);

    // Losing the last listener mutes the master volume.
    mixer->listenerDisabled();
    EXPECT_EQ(mixer->masterVolume(), 0);
}

}  // namespace
