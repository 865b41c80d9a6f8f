// The player's settings: defaults, what a bad store gives, one saved key per change, listeners,
// and each setting at its consumer (renderer options, frame time, mixer groups, the camera's
// getters).

#include "platform/prefs/UserSettings.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/StoreTestSupport.h"
#include "platform/render/Renderer.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using sc::GraphicsQuality;
using sc::UserSettings;
using Setting = UserSettings::Setting;

// Runs a settings object over an in-memory store and observes it from outside. open() seeds the
// store, builds the settings on it and loads them; the store and the log both report to one
// recording trace, so a test reads back saved keys with writes() and complaints with warnings().
// That trace lives as long as the fixture and is not cleared by open(), so both lists grow across
// repeated calls. The tests after the fixture do without it: one calls the renderer's preset
// function directly, the other builds a whole game and follows stored values to the world, the
// mixer and the frame time.
class UserSettingsTest : public ::testing::Test {
protected:
    // Settings over a store holding `stored`, loaded.
    UserSettings& open(sc::PrefValues stored = {}, GraphicsQuality graphicsDefault = GraphicsQuality::High) {
        // Replaces the store and then the settings, so a reference returned by an earlier open()
        // dangles after this call.
        prefs = std::make_unique<sc::MemoryPrefs>(&trace, std::move(stored));
        settings = std::make_unique<UserSettings>(*prefs, log, graphicsDefault);
        settings->load();
        return *settings;
    }
    std::vector<std::string> warnings() const { return trace.logLines("warning"); }
    // The keys written, in order, as "key=value".
    std::vector<std::string> writes() const {
        // Values seeded through open() do not show up here, which is why a test can expect an
        // empty list right after loading a filled store.
        std::vector<std::string> out;
        for (const sc::Json& r : trace.of("pref"))
            out.push_back(r["key"].get<std::string>() + "=" + std::to_string(r["value"].get<int>()));
        return out;
    }

    // Declaration order matters: the log and the store hold a pointer to the trace, and the
    // settings refer to the store and the log. Members are destroyed in reverse, so each goes
    // before what it points to.
    sc::test::RecordingTrace trace;
    sc::Log log{&trace, false};
    std::unique_ptr<sc::MemoryPrefs> prefs;
    std::unique_ptr<UserSettings> settings;
};

TEST_F(UserSettingsTest, AnEmptyStoreGivesTheDefaultsAndIsNotWritten) {
    UserSettings& s = open();
    EXPECT_EQ(s.cameraSensitivity(), 1.0f);
    EXPECT_FALSE(s.invertLook());
    EXPECT_EQ(s.musicVolume(), 100);
    EXPECT_EQ(s.voiceVolume(), 100);
    EXPECT_EQ(s.graphicsQuality(), GraphicsQuality::High);
    EXPECT_EQ(s.frameCap(), 60);
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(warnings().empty());

    // This second open() destroys the object `s` refers to, so it must stay after the last use of
    // `s`. With nothing stored, the quality follows the constructor argument: High above, Medium
    // here.
    EXPECT_EQ(open({}, GraphicsQuality::Medium).graphicsQuality(), GraphicsQuality::Medium)
        << "a stored 0 is the platform's choice";
}

TEST_F(UserSettingsTest, StoredValuesWithinRangeAreUsedAsTheyStand) {
    // Sensitivity is stored in thousandths, so 250 reads as 0.25. Volumes are stored as what is
    // taken away from 100: 35 gives 65, 100 gives silence, and 0 means full volume. 250 is also
    // the lowest sensitivity allowed, so this checks that the limit itself draws no warning.
    UserSettings& s = open({{"CameraSensitivity", 250}, {"InvertLook", 1}, {"MusicAttenuation", 100}, {"VoiceAttenuation", 35}, {"GraphicsQuality", 1}, {"FrameCap", 30}});
    EXPECT_EQ(s.cameraSensitivity(), 0.25f);
    EXPECT_TRUE(s.invertLook());
    EXPECT_EQ(s.musicVolume(), 0) << "muted music is kept, not mistaken for an absent key";
    EXPECT_EQ(s.voiceVolume(), 65);
    EXPECT_EQ(s.graphicsQuality(), GraphicsQuality::Low);
    EXPECT_EQ(s.frameCap(), 30);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(UserSettingsTest, BadStoredValuesAreClampedWithOneWarningNamingTheKey) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* key;
        int stored;
        // The generic lambdas below are called with a const reference, so they can use const
        // getters only.
        std::function<bool(const UserSettings&)> holds;
        const char* expected;
    };
    // Most keys go to the nearer limit: an attenuation of 250 becomes 100, hence volume 0, and -40
    // becomes 0, hence volume 100. GraphicsQuality differs: a number outside its range, on either
    // side, gives the default passed to open(), not the lowest or highest quality.
    const Case cases[] = {
        {"CameraSensitivity", 5000, [](auto& s) { return s.cameraSensitivity() == 2.0f; }, "2×"},
        {"CameraSensitivity", -7, [](auto& s) { return s.cameraSensitivity() == 0.25f; }, "0.25×"},
        {"CameraSensitivity", kMin, [](auto& s) { return s.cameraSensitivity() == 0.25f; }, "0.25×"},
        {"InvertLook", 9, [](auto& s) { return s.invertLook(); }, "on"},
        {"InvertLook", -1, [](auto& s) { return !s.invertLook(); }, "off"},
        {"MusicAttenuation", 250, [](auto& s) { return s.musicVolume() == 0; }, "silent"},
        {"VoiceAttenuation", -40, [](auto& s) { return s.voiceVolume() == 100; }, "full"},
        {"GraphicsQuality", 7, [](auto& s) { return s.graphicsQuality() == GraphicsQuality::High; }, "default"},
        {"GraphicsQuality", -1, [](auto& s) { return s.graphicsQuality() == GraphicsQuality::High; }, "default"},
        {"FrameCap", 144, [](auto& s) { return s.frameCap() == 60; }, "60"},
        {"FrameCap", 24, [](auto& s) { return s.frameCap() == 30; }, "30"},
        {"FrameCap", kMax, [](auto& s) { return s.frameCap() == 60; }, "60"},
    };
    for (const Case& c : cases) {
        // Earlier cases have left their warnings in the shared trace, so each case counts from
        // here.
        const size_t warnedBefore = warnings().size();
        UserSettings& s = open({{c.key, c.stored}});
        EXPECT_TRUE(c.holds(s)) << c.key << "=" << c.stored << " should read as " << c.expected;
        // Must be an ASSERT: it ends the test on a wrong count, so back() below is not reached
        // with an empty list.
        ASSERT_EQ(warnings().size(), warnedBefore + 1) << c.key << "=" << c.stored;
        const std::string warning = warnings().back();
        EXPECT_NE(warning.find(std::string("\"") + c.key + "\""), std::string::npos) << warning;
        EXPECT_NE(warning.find(std::to_string(c.stored)), std::string::npos) << warning;
        EXPECT_TRUE(writes().empty()) << "the store is left as it is";

        s.load();  // once per run for the same value
        EXPECT_EQ(warnings().size(), warnedBefore + 1) << c.key << "=" << c.stored;
    }
}

TEST_F(UserSettingsTest, EachChangeSavesItsOneKeyClampedAndTellsTheListenersInOrder) {
    UserSettings& s = open();
    std::vector<std::string> heard;
    auto first = s.subscribe([&](Setting what) { heard.push_back("first " + std::to_string(int(what))); });
    auto second = s.subscribe([&](Setting) { heard.push_back("second"); });

    // Eight calls follow, seven of which count as changes. 9.0 is limited to 2.0 and saved as
    // 2000, volume 40 is saved as 100 - 40 = 60, volume -5 becomes 0 and is saved as 100, and a
    // cap of 29 becomes 30.
    s.setCameraSensitivity(1.25f);
    s.setCameraSensitivity(9.0f);
    s.setCameraSensitivity(std::nanf(""));  // ignored
    s.setInvertLook(true);
    s.setMusicVolume(40);
    s.setVoiceVolume(-5);
    s.setGraphicsQuality(GraphicsQuality::Medium);
    s.setFrameCap(29);
    EXPECT_EQ(writes(), (std::vector<std::string>{"CameraSensitivity=1250", "CameraSensitivity=2000", "InvertLook=1",
                                                  "MusicAttenuation=60", "VoiceAttenuation=100", "GraphicsQuality=2",
                                                  "FrameCap=30"}));
    // Seven changes times two listeners; the NaN call adds nothing.
    EXPECT_EQ(heard.size(), 14u);
    EXPECT_EQ(heard[0], "first 0");
    EXPECT_EQ(heard[1], "second");

    heard.clear();
    s.setMusicVolume(40);  // unchanged: neither saved nor told
    // The comparison with the current value comes after limiting: 25 becomes 30, which the call
    // with 29 already set, so this is no change.
    s.setFrameCap(25);
    s.setInvertLook(true);
    EXPECT_EQ(writes().size(), 7u);
    EXPECT_TRUE(heard.empty());

    // What was saved is what the next run reads.
    UserSettings next(*prefs, log, GraphicsQuality::High);
    // Built directly on the same store, since open() would put a new one in its place. The default
    // given is High, so reading Medium below proves that it came from the saved 2.
    next.load();
    EXPECT_EQ(next.cameraSensitivity(), 2.0f);
    EXPECT_TRUE(next.invertLook());
    EXPECT_EQ(next.musicVolume(), 40);
    EXPECT_EQ(next.voiceVolume(), 0);
    EXPECT_EQ(next.graphicsQuality(), GraphicsQuality::Medium);
    EXPECT_EQ(next.frameCap(), 30);
}

TEST_F(UserSettingsTest, LoadTellsOfTheSettingsWhoseValueChanged) {
    UserSettings& s = open({{"MusicAttenuation", 20}});
    std::vector<Setting> heard;
    // Subscribed after open() has loaded, so only the second load can be heard.
    auto sub = s.subscribe([&](Setting what) { heard.push_back(what); });
    prefs->setInt("MusicAttenuation", 20);  // written behind its back, as --pref does: same value
    prefs->setInt("FrameCap", 30);
    s.load();
    // The store was written directly, so nothing is told until load() compares: attenuation 20
    // still means volume 80, while the cap goes from 60 to 30.
    EXPECT_EQ(heard, (std::vector<Setting>{Setting::FrameCap}));
}

TEST_F(UserSettingsTest, ListenersMayLeaveWhileBeingTold) {
    UserSettings& s = open();
    int firstHeard = 0, secondHeard = 0;
    // Declared empty ahead of the first listener so that its lambda can capture it by reference;
    // it is filled in before any change is made.
    UserSettings::Subscription second;
    UserSettings::Subscription first = s.subscribe([&](Setting) {
        ++firstHeard;
        first.reset();   // itself
        second.reset();  // and the next one, before its turn
    });
    second = s.subscribe([&](Setting) { ++secondHeard; });
    // Look inversion starts off, so both calls are real changes. The first listener hears just the
    // first of them, and the second is dropped during that same round, before its call.
    s.setInvertLook(true);
    s.setInvertLook(false);
    EXPECT_EQ(firstHeard, 1);
    EXPECT_EQ(secondHeard, 0);

    UserSettings::Subscription moved = s.subscribe([&](Setting) { ++secondHeard; });
    UserSettings::Subscription target = std::move(moved);
    // Moving hands over the registration and leaves the source empty, so the next change adds one
    // to secondHeard, not two.
    EXPECT_FALSE(moved);
    s.setInvertLook(true);
    EXPECT_EQ(secondHeard, 1) << "a moved subscription is told once";
}

// ---- Consumers ---------------------------------------------------------------------------------

TEST(UserSettingsConsumers, GraphicsQualityIsTheRendererOptions) {
    struct Case {
        GraphicsQuality quality;
        bool shadows;
        int shadowMapSize;  // when shadows are on
        int shadowTaps;     // when shadows are on
        bool simpleLighting;
        float renderScale;
        float maxAnisotropy;
        bool surfaceMaps;
    };
    for (const Case& c : {Case{GraphicsQuality::Low, false, 0, 0, true, 0.75f, 1.0f, false},
                          Case{GraphicsQuality::Medium, true, 1024, 1, false, 1.0f, 1.0f, false},
                          Case{GraphicsQuality::High, true, 2048, 4, false, 1.0f, 4.0f, true}}) {
        sc::render::RenderOptions o;
        // Starts from values that the preset has to overwrite: no row expects a scale of 1.5, and
        // shadows begin as the opposite of the expected state. A preset that left either alone
        // would fail.
        o.renderScale = 1.5f;
        o.shadows = !c.shadows;
        o.shadowDistance = 33;
        sc::render::applyGraphicsQuality(o, c.quality);
        EXPECT_EQ(o.shadows, c.shadows) << int(c.quality);
        // The Low row's zeros for map size and taps are fillers, left unchecked because its
        // shadows are off.
        if (c.shadows) {
            EXPECT_EQ(o.shadowMapSize, c.shadowMapSize) << int(c.quality);
            EXPECT_EQ(o.shadowTaps, c.shadowTaps) << int(c.quality);
        }
        EXPECT_EQ(o.simpleLighting, c.simpleLighting) << int(c.quality);
        EXPECT_EQ(o.renderScale, c.renderScale) << int(c.quality);
        EXPECT_EQ(o.maxAnisotropy, c.maxAnisotropy) << int(c.quality);
        EXPECT_EQ(o.surfaceMaps, c.surfaceMaps) << int(c.quality);
        EXPECT_EQ(o.shadowDistance, 33) << "not the quality's business";
    }
}

// The assembled game: its settings come from its store, are what components reach through the
// world, and drive the mixer groups the music and voice sources play in.
TEST(UserSettingsConsumers, TheGameWiresSettingsToWorldAudioAndFrameTime) {
    // Declared before the game, so the asset folder's owner is destroyed after it.
    sc::test::TempAssets assets;
    assets.scene("empty", "[]");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    game.prefs().setInt("CameraSensitivity", 1500);
    game.prefs().setInt("InvertLook", 1);
    game.prefs().setInt("MusicAttenuation", 50);
    // Writing to the store alone does not reach the settings; load() picks the values up and
    // passes them on, so attenuation 50 becomes a music group volume of 0.5.
    game.settings().load();

    sc::UserSettings* reached = game.world().settings();
    // Comparing with the address of a real object also rules out null before the pointer is used
    // below.
    ASSERT_EQ(reached, &game.settings());
    EXPECT_EQ(reached->cameraSensitivity(), 1.5f) << "what the orbit camera multiplies its aiming speeds by";
    EXPECT_TRUE(reached->invertLook());
    EXPECT_EQ(game.audio().groupVolume(sc::AudioGroup::Music), 0.5f);
    EXPECT_EQ(game.audio().groupVolume(sc::AudioGroup::Voice), 1.0f);

    sc::GameObject& o = game.world().createObject("Music");
    auto& music = o.addComponent<sc::AudioSource>();
    music.setGroup(sc::AudioGroup::Music);
    music.setVolume(0.4f);
    // No group is set on this source, so it serves as the control that neither volume setting may
    // affect.
    auto& click = game.world().createObject("Click").addComponent<sc::AudioSource>();
    click.setVolume(0.8f);
    // The source's own 0.4 times the group's 0.5.
    EXPECT_FLOAT_EQ(music.effectiveVolume(), 0.2f);
    EXPECT_FLOAT_EQ(music.volume(), 0.4f) << "the game's own volume is untouched";

    // Setters take effect without a load(), and on sources that already exist: the music source is
    // not touched again, yet its effective volume drops to 0.
    game.settings().setMusicVolume(0);
    game.settings().setVoiceVolume(30);
    EXPECT_EQ(music.effectiveVolume(), 0.0f);
    EXPECT_FLOAT_EQ(click.effectiveVolume(), 0.8f) << "effects are not scaled";
    EXPECT_FLOAT_EQ(game.audio().groupVolume(sc::AudioGroup::Voice), 0.3f);

    // No cap was stored, so this is the default of 60 frames per second.
    EXPECT_DOUBLE_EQ(game.settings().frameSeconds(), 1.0 / 60);
    game.settings().setFrameCap(30);
    EXPECT_DOUBLE_EQ(game.settings().frameSeconds(), 1.0 / 30) << "what the windowed loop sleeps up to";
}

}  // namespace
