// The menu's settings panel on the real menu scene: its buttons change the settings and their
// texts at once, with the click sound, and the music and voice settings reach the sources of the
// run-wide audio player without changing the volumes it sets.

#include "flow/FlowFixture.h"
#include "flow/SettingsPanel.h"
#include "missions/Audio_Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/prefs/UserSettings.h"

#include <gtest/gtest.h>

namespace {

using flowtest::FlowTest;

// Prefix for the paths that click() and text() take, so a test names just the row and its part, as
// in "RowVoice/Up".
constexpr const char* kWindow = "Canvas/SettingsPanel/Window/";

class SettingsPanelTest : public FlowTest {
protected:
    // The ASSERT needs a void function, and when it fails it leaves this helper but not the test
    // that called it.
    void openPanel() {
        startAtMainPanel();
        press(buttons::Settings);
        ASSERT_EQ(activePanels(), (std::vector<std::string>{"SettingsPanel"}));
    }
    // Clicks the settings button at `path` (under the panel's window) `times` times, a frame each.
    void click(const std::string& path, int times = 1) {
        sc::GameObject* o = world().findPath(kWindow + path);
        ASSERT_NE(o, nullptr) << path;
        for (int i = 0; i < times; ++i) {
            // The button is clicked directly, with no pointer involved, and a frame runs after
            // each click so that repeated clicks are separate presses.
            EXPECT_TRUE(o->getComponent<sc::ui::Button>()->click()) << path;
            game->frame();
        }
    }
    std::string text(const std::string& path) {
        sc::GameObject* o = world().findPath(kWindow + path);
        EXPECT_NE(o, nullptr) << path;
        // EXPECT lets the test go on after a missing object, so the empty string stands in for the
        // text instead of a null being followed.
        return o ? o->getComponent<sc::ui::Text>()->text : "";
    }
    // Every value text of the panel, top row first.
    std::vector<std::string> values() {
        // The order here is the column order of the expected lists in the tests, so a new row must
        // be added to both.
        return {text("RowSensitivity/Value"), text("RowInvertLook/Toggle/Label"), text("RowMusic/Value"),
                text("RowVoice/Value"), text("RowGraphics/Value"), text("RowFrameCap/Toggle/Label")};
    }
    sc::UserSettings& settings() { return game->settings(); }
    // The last value written to the preference `key`, or -1.
    int lastWrite(const std::string& key) {
        // The records run from oldest to newest and each match overwrites the one before, so the
        // latest write wins. No stored value in these tests is negative, so -1 can only mean that
        // nothing was written.
        int value = -1;
        for (const sc::Json& r : records("pref"))
            if (r["key"] == key) value = r["value"].get<int>();
        return value;
    }
};

TEST_F(SettingsPanelTest, ShowsTheStoredValuesWhenItOpens) {
    // Sensitivity is stored in thousandths (1500 shows as 1.50×) and volumes as what is taken off
    // 100, so an attenuation of 40 shows as 60%. VoiceAttenuation is left out to show that a
    // missing key gives the default, 100%.
    boot(0, {{"CameraSensitivity", 1500}, {"InvertLook", 1}, {"MusicAttenuation", 40}, {"GraphicsQuality", 1}, {"FrameCap", 30}});
    // The settings are loaded before the first frame, so the menu runs with the stored values from
    // the start.
    game->settings().load();
    game->frame();
    runUntil(7.0 + flowtest::kTimeTolerance);
    press(buttons::Settings);
    EXPECT_EQ(values(), (std::vector<std::string>{"1.50×", "ON", "60%", "100%", "LOW", "30 FPS"}));
}

TEST_F(SettingsPanelTest, EachButtonChangesItsSettingAndTextAtOnceAndIsSaved) {
    struct Case {
        // The cases run in order on one panel, each starting from what the one before left. Voice
        // takes 11 clicks down from 100% in steps of 10: the tenth reaches 0%, the eleventh must
        // hold there, and the next case's single click up gives 10%, stored as 90.
        const char* button;
        int clicks;
        const char* valueText;
        const char* key;
        int stored;
    };
    // From the defaults; each row's ends hold (no wrap, no value past the range).
    const Case cases[] = {
        {"RowSensitivity/Up", 5, "RowSensitivity/Value", "CameraSensitivity", 2000},
        {"RowSensitivity/Down", 8, "RowSensitivity/Value", "CameraSensitivity", 250},
        {"RowInvertLook/Toggle", 1, "RowInvertLook/Toggle/Label", "InvertLook", 1},
        {"RowMusic/Down", 3, "RowMusic/Value", "MusicAttenuation", 30},
        {"RowVoice/Down", 11, "RowVoice/Value", "VoiceAttenuation", 100},
        {"RowVoice/Up", 1, "RowVoice/Value", "VoiceAttenuation", 90},
        {"RowGraphics/Down", 3, "RowGraphics/Value", "GraphicsQuality", 1},
        {"RowGraphics/Up", 1, "RowGraphics/Value", "GraphicsQuality", 2},
        {"RowFrameCap/Toggle", 1, "RowFrameCap/Toggle/Label", "FrameCap", 30},
    };
    // Entry i is the whole panel after case i, so a button that also changes another row's text
    // fails too.
    const std::vector<std::string> expectedTexts[] = {
        {"2.00×", "OFF", "100%", "100%", "HIGH", "60 FPS"},
        {"0.25×", "OFF", "100%", "100%", "HIGH", "60 FPS"},
        {"0.25×", "ON", "100%", "100%", "HIGH", "60 FPS"},
        {"0.25×", "ON", "70%", "100%", "HIGH", "60 FPS"},
        {"0.25×", "ON", "70%", "0%", "HIGH", "60 FPS"},
        {"0.25×", "ON", "70%", "10%", "HIGH", "60 FPS"},
        {"0.25×", "ON", "70%", "10%", "LOW", "60 FPS"},
        {"0.25×", "ON", "70%", "10%", "MEDIUM", "60 FPS"},
        {"0.25×", "ON", "70%", "10%", "MEDIUM", "30 FPS"},
    };
    openPanel();
    EXPECT_EQ(values(), (std::vector<std::string>{"1.00×", "OFF", "100%", "100%", "HIGH", "60 FPS"}));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        click(c.button, c.clicks);
        EXPECT_EQ(values(), expectedTexts[i]) << c.button;
        EXPECT_EQ(lastWrite(c.key), c.stored) << c.button;
    }
    EXPECT_EQ(settings().cameraSensitivity(), 0.25f);
    EXPECT_TRUE(settings().invertLook());
    EXPECT_EQ(settings().musicVolume(), 70);
    EXPECT_EQ(settings().voiceVolume(), 10);
    EXPECT_EQ(settings().graphicsQuality(), sc::GraphicsQuality::Medium);
    EXPECT_EQ(settings().frameCap(), 30);

    size_t sounds = 0;
    for (const sc::Json& r : records("audio"))
        if (r["source"] == "UiSound" && r["op"] == "play") ++sounds;
    // The one is the Settings press in openPanel and the rest are the click counts of the cases,
    // 35 in all. Clicks that change nothing because the row is at its end count as well.
    EXPECT_EQ(sounds, 1u + 5 + 8 + 1 + 3 + 11 + 1 + 3 + 1 + 1) << "every click clicks, the Settings button too";
}

TEST_F(SettingsPanelTest, TextsFollowChangesMadeElsewhereWhileShownAndOnReopening) {
    openPanel();
    // No frame runs between this change and the read below, so the text has to follow the setting
    // itself and not wait for an update.
    settings().setVoiceVolume(55);
    EXPECT_EQ(text("RowVoice/Value"), "55%");
    // Stepping from between two steps lands on a step.
    click("RowVoice/Up");
    EXPECT_EQ(text("RowVoice/Value"), "60%");
    settings().setCameraSensitivity(1.1f);
    // From 1.10 the next step down is 1.00; taking a full step off the odd value would miss it.
    click("RowSensitivity/Down");
    EXPECT_EQ(text("RowSensitivity/Value"), "1.00×");

    press(buttons::Back);
    settings().setGraphicsQuality(sc::GraphicsQuality::Low);  // while the panel is hidden
    press(buttons::Settings);
    EXPECT_EQ(text("RowGraphics/Value"), "LOW");
}

TEST_F(SettingsPanelTest, MusicAndVoiceVolumesScaleWhatTheAudioPlayerSets) {
    openPanel();
    Audio_Manager* player = Audio_Manager::Instance.get();
    ASSERT_NE(player, nullptr);
    sc::AudioSource& music = *player->BG;
    sc::AudioSource& voice = *player->Voiceovers;
    player->PlayBGMusic();
    // Five steps of 10 leave music at 50%, and the two voice clicks leave voice at 80%, hence the
    // factors 0.5 and 0.8 below.
    click("RowMusic/Down", 5);
    click("RowVoice/Down", 2);
    EXPECT_FLOAT_EQ(music.volume(), Audio_Manager::kMusicVolume) << "the player's own volume stays";
    EXPECT_FLOAT_EQ(music.effectiveVolume(), Audio_Manager::kMusicVolume * 0.5f);

    // No frame runs before the checks, so they cover what the routine does as soon as it starts:
    // it lowers the music under the voice. The 50% setting must then scale the lowered volume.
    world().findObjectOfType<Menu_Manager>()->startRoutine(player->PlayVoiceOver(player->MissionInfo_Clip));
    EXPECT_FLOAT_EQ(music.volume(), Audio_Manager::kMusicUnderVoiceVolume);
    EXPECT_FLOAT_EQ(music.effectiveVolume(), Audio_Manager::kMusicUnderVoiceVolume * 0.5f);
    EXPECT_FLOAT_EQ(voice.volume(), Audio_Manager::kVoiceVolume);
    // The bare 0.8 equals the 80% setting only while kVoiceVolume is 1.
    EXPECT_FLOAT_EQ(voice.effectiveVolume(), 0.8f);

    // Five more steps take music from 50% to 0%. The product is then exactly zero, while the
    // volume set by the player stays as it was.
    click("RowMusic/Down", 5);
    EXPECT_EQ(music.effectiveVolume(), 0.0f) << "muted";
    EXPECT_FLOAT_EQ(music.volume(), Audio_Manager::kMusicUnderVoiceVolume);
}

}  // namespace
