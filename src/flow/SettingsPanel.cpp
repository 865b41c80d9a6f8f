/*
 * Steps the player settings up and down and shows their values as text. Each button operation
 * reads the current value from the settings service, works out the next one and hands it back; it
 * writes no text itself. The texts change through the subscription that OnEnable takes and
 * OnDisable drops, whose callback runs refresh. In a world without the service the operations do
 * nothing beyond one logged error.
 */
#include "flow/SettingsPanel.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A hair of slack so that a value already on a step (1.0 stored as 1000 per-mille) counts as on it.
constexpr float kOnStep = 1e-3f;

// The × sign takes two bytes in UTF-8, so "1.25×" needs seven with the terminator; snprintf cuts
// anything longer than the buffer.
std::string sensitivityLabel(float factor) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f\u00D7", double(factor));  // "1.25×"
    return text;
}

}  // namespace

sc::UserSettings* SettingsPanel::settings() {
    sc::UserSettings* s = world().settings();
    // The flag is never cleared, so later refreshes and presses on this panel do not repeat the
    // error.
    if (!s && !missingReported_) {
        missingReported_ = true;
        world().log().error("settings panel " + gameObject().path() + ": this world has no settings service");
    }
    return s;
}

void SettingsPanel::OnEnable() {
    // Settings may have changed while the panel was hidden and held no subscription, so the texts
    // are brought up to date first.
    refresh();
    // Follow changes made elsewhere too (another device, a test) while the panel shows.
    if (sc::UserSettings* s = settings())
        following_ = s->subscribe([self = sc::Ref<SettingsPanel>(this)](sc::UserSettings::Setting) {
            // The Ref is tested before use, so a notification that comes once the panel is gone
            // does nothing.
            if (self) self->refresh();
        });
}

void SettingsPanel::OnDisable() { following_.reset(); }

void SettingsPanel::refresh() {
    const sc::UserSettings* s = settings();
    if (!s) return;
    // Each text is optional: a row whose reference is not set is skipped.
    if (sensitivityText) sensitivityText->setText(sensitivityLabel(s->cameraSensitivity()));
    if (invertLookText) invertLookText->setText(s->invertLook() ? "ON" : "OFF");
    if (musicText) musicText->setText(std::to_string(s->musicVolume()) + "%");
    if (voiceText) voiceText->setText(std::to_string(s->voiceVolume()) + "%");
    if (graphicsText) graphicsText->setText(std::string(sc::graphicsQualityName(s->graphicsQuality())));
    if (frameCapText) frameCapText->setText(std::to_string(s->frameCap()) + " FPS");
}

// Only the sign of `steps` counts: a call moves by one step whatever the size, and zero counts as
// up.
void SettingsPanel::stepSensitivity(int steps) {
    sc::UserSettings* s = settings();
    if (!s) return;
    // Counted in steps, 1.1 is 4.4: down gives ceil(4.399) - 1 = 4, which is 1.0, and up gives
    // floor(4.401) + 1 = 5, which is 1.25.
    const float inSteps = s->cameraSensitivity() / kSensitivityStep;
    // To the next step below or above, so a value between steps lands on one.
    const float target = steps < 0 ? std::ceil(inSteps - kOnStep) - 1 : std::floor(inSteps + kOnStep) + 1;
    s->setCameraSensitivity(target * kSensitivityStep);
}

void SettingsPanel::stepVolume(bool music, int steps) {
    sc::UserSettings* s = settings();
    if (!s) return;
    const int now = music ? s->musicVolume() : s->voiceVolume();
    // Integer division drops the remainder: 45 goes down to (54 / 10 - 1) * 10 = 40 and up to (45
    // / 10 + 1) * 10 = 50, while 50 goes to 40 or 60.
    const int target = steps < 0 ? ((now + kVolumeStep - 1) / kVolumeStep - 1) * kVolumeStep
                                 : (now / kVolumeStep + 1) * kVolumeStep;
    if (music) s->setMusicVolume(target);
    else s->setVoiceVolume(target);
}

// Steps through the enum's integer values, so the quality levels must stay consecutive and in
// ascending order.
void SettingsPanel::stepGraphics(int steps) {
    sc::UserSettings* s = settings();
    if (!s) return;
    s->setGraphicsQuality(sc::GraphicsQuality(int(s->graphicsQuality()) + steps));
}

void SettingsPanel::sensitivityDown() { stepSensitivity(-1); }
void SettingsPanel::sensitivityUp() { stepSensitivity(+1); }
void SettingsPanel::musicDown() { stepVolume(true, -1); }
void SettingsPanel::musicUp() { stepVolume(true, +1); }
void SettingsPanel::voiceDown() { stepVolume(false, -1); }
void SettingsPanel::voiceUp() { stepVolume(false, +1); }
void SettingsPanel::graphicsDown() { stepGraphics(-1); }
void SettingsPanel::graphicsUp() { stepGraphics(+1); }

void SettingsPanel::toggleInvertLook() {
    if (sc::UserSettings* s = settings()) s->setInvertLook(!s->invertLook());
}

// A cap that is neither of the two values switches to the high one.
void SettingsPanel::toggleFrameCap() {
    if (sc::UserSettings* s = settings())
        s->setFrameCap(s->frameCap() == sc::UserSettings::kHighFrameCap ? sc::UserSettings::kLowFrameCap
                                                                        : sc::UserSettings::kHighFrameCap);
}

// The scene's click bindings reach the operations by these strings, so renaming one cuts off the
// buttons that use it.
void SettingsPanel::bind(sc::TypeBinder<SettingsPanel>& b) {
    b.field("sensitivityText", &SettingsPanel::sensitivityText)
        .field("invertLookText", &SettingsPanel::invertLookText)
        .field("musicText", &SettingsPanel::musicText)
        .field("voiceText", &SettingsPanel::voiceText)
        .field("graphicsText", &SettingsPanel::graphicsText)
        .field("frameCapText", &SettingsPanel::frameCapText)
        .op("sensitivityDown", &SettingsPanel::sensitivityDown)
        .op("sensitivityUp", &SettingsPanel::sensitivityUp)
        .op("toggleInvertLook", &SettingsPanel::toggleInvertLook)
        .op("musicDown", &SettingsPanel::musicDown)
        .op("musicUp", &SettingsPanel::musicUp)
        .op("voiceDown", &SettingsPanel::voiceDown)
        .op("voiceUp", &SettingsPanel::voiceUp)
        .op("graphicsDown", &SettingsPanel::graphicsDown)
        .op("graphicsUp", &SettingsPanel::graphicsUp)
        .op("toggleFrameCap", &SettingsPanel::toggleFrameCap)
        .op("refresh", &SettingsPanel::refresh);
}
