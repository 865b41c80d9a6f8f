#pragma once
// The menu's settings panel: a row per player setting with its value and − / + (or toggle)
// buttons. The buttons call the operations below through their scene click bindings; each change
// is saved and applied at once by the settings service (world().settings()), and the value texts
// follow every change, whoever makes it, while the panel shows.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/prefs/UserSettings.h"
#include "platform/ui/Ui.h"

namespace sc {
template <class T>
class TypeBinder;
}

class SettingsPanel : public sc::Component {
public:
    static constexpr float kSensitivityStep = 0.25f;  // × the camera's aiming speeds per press
    static constexpr int kVolumeStep = 10;            // percent per press

    // The value texts of the rows.
    sc::Ref<sc::ui::Text> sensitivityText;
    sc::Ref<sc::ui::Text> invertLookText;
    sc::Ref<sc::ui::Text> musicText;
    sc::Ref<sc::ui::Text> voiceText;
    sc::Ref<sc::ui::Text> graphicsText;
    sc::Ref<sc::ui::Text> frameCapText;

    void OnEnable() override;
    void OnDisable() override;

    // Sensitivity moves to the next multiple of 0.25 below / above, within 0.25..2.
    void sensitivityDown();
    void sensitivityUp();
    void toggleInvertLook();
    void musicDown();
    void musicUp();
    void voiceDown();
    void voiceUp();
    // Low ← Medium ← High; no wrap at either end.
    void graphicsDown();
    void graphicsUp();
    void toggleFrameCap();  // 30 ↔ 60
    // Writes every value text from the settings.
    void refresh();

    static void bind(sc::TypeBinder<SettingsPanel>& b);

private:
    // The settings service, or null (logged once) in a world without one.
    sc::UserSettings* settings();
    void stepSensitivity(int steps);
    void stepVolume(bool music, int steps);
    void stepGraphics(int steps);

    sc::UserSettings::Subscription following_;
    bool missingReported_ = false;
};
