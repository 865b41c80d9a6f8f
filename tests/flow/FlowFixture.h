#pragma once
// The real menu and cut-scene scenes run headless, with helpers that act as a player would
// (find the active button, click it) and read what happened from the trace.

#include "ads/Ad_Plugins.h"
#include "flow/CutSceneScript.h"
#include "flow/GlobalGame_Manager.h"
#include "flow/Menu_Manager.h"
#include "hero/Allbuttons.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "platform/prefs/Prefs.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace flowtest {

// One frame of the headless loop, seconds.
inline constexpr double kFrame = 1.0 / 60.0;
// Times read from the trace are those of the frame in which a wait ended.
inline constexpr double kTimeTolerance = kFrame + 1e-3;
// Trace records carry their time in whole milliseconds.
inline constexpr double kTraceTimeResolution = 1e-3;

inline const std::vector<std::string> kPanelNames = {
    "LoadingPanel", "MainPanel", "CharacterSelectionPanel", "ModeSelectionPanel", "SettingsPanel",
    "RateUsPanel", "PrivacyPolicyPanel", "DailyRewardsPanel", "LoadingFinalPanel"};

class FlowTest : public ::testing::Test {
protected:
    // A fresh game with `prefs` stored before the first frame, the scene `index` loaded.
    // Awake has run on the scene's objects; Start runs with the first frame.
    void boot(int index, const std::vector<std::pair<std::string, int>>& prefs = {}) {
        // The chosen character is a process-wide static: each boot is a fresh run.
        GlobalGame_Manager::CharacterNo = 0;
        game.reset();
        game = std::make_unique<sc::Game>(sc::test::testOptions(sc::test::realAssets()));
        for (const auto& [key, value] : prefs) game->prefs().setInt(key, value);
        ASSERT_TRUE(game->world().loadSceneNow(index)) << *game->world().failure();
    }

    // Like boot, on a copy of the real assets in which `edit` has changed the scene `index`'s
    // file (its JSON document).
    template <class Edit>
    void bootEdited(int index, Edit edit) {
        game.reset();  // before the folder it may still read from goes
        edited = std::make_unique<sc::test::TempAssets>();
        std::filesystem::copy(sc::test::realAssets(), edited->root(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        const std::filesystem::path file = edited->root() / "scenes" / (sceneName(index) + ".json");
        sc::Json doc = sc::readJsonFile(file);
        edit(doc);
        edited->rawFile("scenes/" + sceneName(index) + ".json", doc.dump(1));
        GlobalGame_Manager::CharacterNo = 0;
        game = std::make_unique<sc::Game>(sc::test::testOptions(edited->root()));
        ASSERT_TRUE(game->world().loadSceneNow(index)) << *game->world().failure();
    }
    static std::string sceneName(int index) {
        return sc::readJsonFile(sc::test::realAssets() / "scenes" / "scenes.json")["scenes"][size_t(index)];
    }
    // The first component of type `type` on the root object `object` of a scene document.
    static sc::Json& componentIn(sc::Json& doc, const std::string& object, const std::string& type) {
        for (sc::Json& o : doc["objects"])
            if (o["name"] == object)
                for (sc::Json& c : o["components"])
                    if (c["type"] == type) return c;
        throw std::runtime_error("no " + type + " on " + object);
    }

    // The menu from its first frame (time 0).
    void startMenu() {
        boot(0);
        game->frame();
    }

    // The menu once its loading screen is over and the main panel shows.
    void startAtMainPanel() {
        startMenu();
        runUntil(7.0 + kTimeTolerance);
        ASSERT_TRUE(panelActive("MainPanel"));
    }

    // The cut-scene scene as the menu leaves it: the run-wide objects of the menu (the ad
    // service, the state) are alive. `cutscenetime` is set on the live component before it
    // starts. The trace starts with the cut-scene's load. Returns the time of its first frame.
    double startCutScene(float cutscenetime, int tutorialCompleted) {
        boot(0, {{"TutorialCompleted", tutorialCompleted}});
        game->frame();
        game->memoryTrace()->clear();
        EXPECT_TRUE(game->world().loadSceneNow(1));
        cutScene = game->world().findObjectOfType<CutSceneScript>();
        EXPECT_NE(cutScene, nullptr);
        if (cutScene) cutScene->cutscenetime = cutscenetime;
        game->frame();
        return now();
    }

    sc::World& world() { return game->world(); }
    const sc::MemoryTrace& trace() { return *game->memoryTrace(); }
    double now() { return world().clock().unscaledTime; }
    void runUntil(double t) {
        if (t > now()) game->runFor(t - now());
    }

    Menu_Manager& menu() {
        Menu_Manager* m = world().findObjectOfType<Menu_Manager>();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    Ad_Plugins& ads() {
        EXPECT_TRUE(Ad_Plugins::Instance);
        return *Ad_Plugins::Instance;
    }

    bool objectActive(const std::string& path) { return world().findPath(path) != nullptr; }
    bool panelActive(const std::string& name) { return objectActive("Canvas/" + name); }
    // The names of the panels active now, in the canvas' order.
    std::vector<std::string> activePanels() {
        std::vector<std::string> out;
        for (const std::string& name : kPanelNames)
            if (panelActive(name)) out.push_back(name);
        return out;
    }
    bool backButtonShown() { return objectActive("Canvas/Backbtn"); }
    // Which character display objects are shown, in carousel order.
    std::vector<bool> charactersShown() {
        return {objectActive("Characters/Hero"), objectActive("Characters/CapedHero")};
    }

    // Clicks the active menu button that stands for `b`, as a player would, and lets one frame pass.
    void press(buttons b) {
        sc::ui::Button* target = nullptr;
        for (sc::ui::Button* button : world().findObjectsOfType<sc::ui::Button>()) {
            const Allbuttons* ab = button->getComponent<Allbuttons>();
            if (ab && !ab->usePower && ab->AllButtons == b && button->isActiveAndEnabled()) {
                target = button;
                break;
            }
        }
        ASSERT_NE(target, nullptr) << "no active button for buttons value " << int(b);
        EXPECT_TRUE(target->click());
        game->frame();
    }
    void press(std::initializer_list<buttons> list) {
        for (buttons b : list) press(b);
    }

    // "ad" records (calls of the ad service's operations) named `op`.
    std::vector<sc::Json> adCalls(const std::string& op) { return sc::test::adCalls(trace(), op); }
    // The loading banners the primary network was asked to make.
    std::vector<sc::Json> loadingBannersCreated() {
        std::vector<sc::Json> out;
        for (const sc::Json& r : trace().records())
            if (r["kind"] == "sdk" && r["op"] == "createBanner" && r["size"] == "MediumRectangle") out.push_back(r);
        return out;
    }
    std::vector<sc::Json> records(const std::string& kind) { return trace().ofKind(kind); }
    // The time of the first analytics event `name`, or -1.
    double eventTime(const std::string& name) {
        return sc::test::firstTime(trace(), [&](const sc::Json& r) { return r["kind"] == "event" && r["name"] == name; });
    }
    std::vector<std::string> events() { return sc::test::eventNames(trace()); }
    // Scene loads, in order, as build indices.
    std::vector<int> scenesLoaded() {
        std::vector<int> out;
        for (const sc::Json& r : records("scene")) out.push_back(r["index"].get<int>());
        return out;
    }

    std::unique_ptr<sc::Game> game;
    std::unique_ptr<sc::test::TempAssets> edited;  // kept for the game that reads it
    CutSceneScript* cutScene = nullptr;
};

}  // namespace flowtest
