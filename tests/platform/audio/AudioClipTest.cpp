// Clips: exact lengths from WAVE and Ogg Vorbis files without an audio device, decoding on
// demand, clear errors for bad files, and clips as scene assets.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTestSupport.h"
#include "support/GameFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using sc::AudioClip;
using sc::test::WavSamples;

// A new directory for each instance, deleted with its contents when the instance goes out of
// scope.
struct TempDir {
    TempDir() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("stormcity-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the whole run.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

TEST(AudioClip, WaveLengthIsExactWithoutAnAudioDevice) {
    struct Case {
        int channels, rate, frames;
        WavSamples kind;
    };
    const Case cases[] = {
        {1, 22050, 22050, WavSamples::S16},  // 1 s
        {2, 44100, 11025, WavSamples::S16},  // 0.25 s stereo
        {1, 8000, 1234, WavSamples::U8},     // converted to 16 bits
        {2, 48000, 4801, WavSamples::F32},   // converted to 16 bits
        {1, 22050, 0, WavSamples::S16},      // an empty clip lasts 0 s
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " ch, " + std::to_string(c.rate) + " Hz, " + std::to_string(c.frames));
        const auto file = dir.path / "clip.wav";
        // Each case overwrites the same path, so a clip must take its data from the file as it is
        // now and not from an earlier load of that name.
        sc::test::writeWav(file, c.channels, c.rate, c.frames, c.kind);
        std::string error;
        auto clip = AudioClip::load("clip", file, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), "clip");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->sampleRate(), c.rate);
        EXPECT_EQ(clip->frames(), c.frames);
        // Frames over rate with no rounding to milliseconds: 1234 frames at 8000 Hz last 0.15425
        // s.
        EXPECT_DOUBLE_EQ(clip->length(), double(c.frames) / c.rate);
        // Frames count moments in time and samples count values, so the stereo case of 4801 frames
        // holds 9602 samples.
        EXPECT_EQ(clip->samples().size(), size_t(c.frames) * size_t(c.channels));
        // Only 16-bit input is kept as it was written, so only there can a value be compared, here
        // -963. The frame count guard keeps the index out of the empty clip.
        if (c.kind == WavSamples::S16 && c.frames > 2) {
            EXPECT_EQ(clip->samples()[1], int16_t(37 - 1000));
        }
    }
    // SDL's subsystem state is shared by the whole process, so this also needs any earlier test
    // that opened audio to have closed it again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "reading a clip must not open the audio system";
}

TEST(AudioClip, OggLengthComesFromTheHeaderAndDecodingWaitsUntilNeeded) {
    const auto file = sc::test::realAssets() / "audio" / "bg_music.ogg";
    std::string error;
    auto clip = AudioClip::load("bg_music", file, &error);
    ASSERT_TRUE(clip) << error;
    // tools/generate_audio.sh makes sixteen bars of 2.4 s at 22050 Hz.
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_EQ(clip->channels(), 1);
    // Sixteen bars of 2.4 s are 38.4 s, and 38.4 times 22050 is 846720. The count must be right
    // before anything is decoded, so this check and the one on decoded() come ahead of the first
    // samples() call.
    EXPECT_EQ(clip->frames(), 846720);
    EXPECT_DOUBLE_EQ(clip->length(), 38.4);
    EXPECT_FALSE(clip->decoded()) << "a headless run never pays for decoding";

    // The first request for samples triggers the decoding. Kept as a reference so that its address
    // can be compared with a second call's.
    const auto& samples = clip->samples();
    EXPECT_TRUE(clip->decoded());
    ASSERT_EQ(samples.size(), size_t(clip->frames()));
    int peak = 0;
    // Widened to int first, because the negation of -32768 does not fit in 16 bits.
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << "the music decodes to sound, not silence";
    EXPECT_EQ(&clip->samples(), &samples) << "decoded once";
}

TEST(AudioClip, EveryGeneratedClipLoadsAtTheGameRate) {
    int count = 0;
    // Goes by what is in the directory rather than a list of names, so a clip added later is
    // checked without a change here. Subdirectories are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(sc::test::realAssets() / "audio")) {
        const auto& file = entry.path();
        if (file.extension() != ".ogg" && file.extension() != ".wav") continue;
        SCOPED_TRACE(file.string());
        std::string error;
        auto clip = AudioClip::load(file.stem().string(), file, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->sampleRate(), 22050);
        EXPECT_GT(clip->length(), 0.0);
        EXPECT_LT(clip->length(), 60.0);
        ++count;
    }
    // One piece of music, twelve voices and one click make 14. Without a minimum, an empty
    // directory would pass.
    EXPECT_GE(count, 14) << "music, twelve voice-overs and the click";
}

TEST(AudioClip, BadFilesGiveAnErrorNamingTheFile) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* says;
    };
    // A plain WAVE header takes 44 bytes, so the 30 kept for cut.wav end in the middle of the
    // format description. The mp3 case is refused by its extension, whatever the bytes hold.
    const std::string wav = sc::test::wavBytes(1, 8000, 100);
    const Case cases[] = {
        {"noise.ogg", std::string(3000, 'x'), "not a readable Ogg Vorbis file"},
        {"empty.ogg", "", "not a readable Ogg Vorbis file"},
        {"noise.wav", std::string(3000, 'x'), "not a readable WAVE file"},
        {"cut.wav", wav.substr(0, 30), "not a readable WAVE file"},
        {"song.mp3", "ID3", "unknown audio format '.mp3'"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = dir.path / c.file;
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before load() opens the file.
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::string error;
        EXPECT_FALSE(AudioClip::load("x", file, &error));
        // Both parts are needed to act on the message: which file, and what is wrong with it.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    // A file that does not exist has its own message, distinct from one that opens but cannot be
    // read.
    EXPECT_FALSE(AudioClip::load("x", dir.path / "absent.ogg", &error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

// Clips named in scene files: read once from assets/audio, shared by every field naming them.
class ClipAssets : public ::testing::Test {
protected:
    // Both objects name the same clip. A turns playOnAwake off and B leaves it out, so one scene
    // shows the explicit value and the default.
    void writeScene(const std::string& clipName) {
        assets.scene("s", R"([{"name": "A", "components": [{"type": "AudioSource", "clip": ")" + clipName +
                              R"(", "playOnAwake": false}]},
                              {"name": "B", "components": [{"type": "AudioSource", "clip": ")" +
                              clipName +
                              R"("}]}])");
    }
    sc::test::TempAssets assets;
};

TEST_F(ClipAssets, SceneFieldsShareOneLoadedClip) {
    // 250 frames at 1000 Hz give the 0.25 s expected below. The file has to exist before the scene
    // loads, since loading resolves the clip name.
    sc::test::writeWav(assets.root() / "audio" / "beep.wav", 1, 1000, 250);
    writeScene("beep");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    auto* a = game.world().findPath("A")->getComponent<sc::AudioSource>();
    auto* b = game.world().findPath("B")->getComponent<sc::AudioSource>();
    ASSERT_TRUE(a && b && a->clip());
    // Compares pointers, not contents: two equal copies of the clip would fail.
    EXPECT_EQ(a->clip(), b->clip());
    EXPECT_DOUBLE_EQ(a->clip()->length(), 0.25);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying()) << "playOnAwake is on by default";
}

TEST_F(ClipAssets, OggIsPreferredAndStaysUndecodedHeadless) {
    // copy_file does not create missing directories.
    std::filesystem::create_directories(assets.root() / "audio");
    std::filesystem::copy_file(sc::test::realAssets() / "audio" / "vo_task_ring.ogg",
                               assets.root() / "audio" / "voice.ogg");
    // Same stem, other extension: this one lasts 0.01 s, so the length alone tells which file was
    // chosen.
    sc::test::writeWav(assets.root() / "audio" / "voice.wav", 1, 1000, 10);
    writeScene("voice");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    auto* b = game.world().findPath("B")->getComponent<sc::AudioSource>();
    ASSERT_TRUE(b->isPlaying());
    EXPECT_GT(b->clip()->length(), 1.0) << "the .ogg, not the 10-sample .wav";
    // Play state is kept by clip length and time, and the length comes from the header, so a
    // source can be playing with nothing decoded.
    EXPECT_FALSE(b->clip()->decoded()) << "the silent device never asks for samples";
}

TEST(ClipAssetErrors, MissingOrBadClipStopsTheLoadNamingIt) {
    struct Case {
        std::string name;
        const char* says;
    };
    // Three stages of failure: no file for a well-formed name, a name refused for its form, and a
    // file that is found but cannot be parsed.
    const Case cases[] = {
        {"nothere", "no audio clip 'nothere'"},
        {"../secret", "not a valid asset name"},
        {"broken", "not a readable WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sc::test::TempAssets local;
        std::filesystem::create_directories(local.root() / "audio");
        // Starts with the right four letters, so the failure has to come from reading on and not
        // from a missing file. It is written for every case, but only the last one names it.
        local.rawFile("audio/broken.wav", "RIFF....junk");
        local.scene("s", R"([{"name": "A", "components": [{"type": "AudioSource", "clip": ")" + c.name + R"("}]}])");
        sc::Game game(sc::test::testOptions(local.root()));
        EXPECT_FALSE(game.world().loadSceneNow(0));
        const std::string failure = game.world().failure().value_or("");
        EXPECT_NE(failure.find(c.says), std::string::npos) << failure;
        EXPECT_NE(failure.find("clip"), std::string::npos) << "names the field: " << failure;
        EXPECT_TRUE(game.world().roots().empty()) << "nothing is half-loaded";
    }
}

}  // namespace
