#pragma once
// A small gameplay scene on the headless game, for the career's controllers: the run-wide ad
// service and audio player, a hero with a rigid body and a box collider on a child (the route
// line's end), the orbit camera, a stand-in for the on-screen controls, the panels of the
// gameplay canvas, three missions and the gameplay controller. Scene 0 is an empty "menu" so
// Home has somewhere to go; the gameplay scene is build index 1.
//
// The missions differ where the controllers branch:
//   0: a 5-s cut-scene, a voice-over, a squad of two;
//   1: no cut-scene, no voice-over, a squad of two;
//   2: a cut-scene of 9 s shortened to 2 s, a voice-over, an empty squad.

#include "ads/Ad_Plugins.h"
#include "flow/GlobalGame_Manager.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "missions/GamePlay_Manager.h"
#include "missions/Mission_Data.h"
#include "missions/pathFinder.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTestSupport.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Components.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace careertest {

inline constexpr double kFrame = 1.0 / 60.0;
// A wait ends in the first frame at or after its time: checks allow one frame and the trace's
// millisecond rounding.
inline constexpr double kTolerance = kFrame + 1e-3;
inline constexpr double kBriefingClip = 3.0;  // seconds of the test briefing's voice-over
inline constexpr double kGotoClip = 1.5;      // seconds of the test missions' voice-over
inline constexpr double kBriefingStart = 2.0;
inline constexpr double kBriefingEnd = kBriefingStart + kBriefingClip;
inline constexpr int kMissions = 3;

using sc::Json;
using Strings = std::vector<std::string>;

// What a test changes in the scene before it loads.
struct SceneOptions {
    Json ads = Json::object();  // Ad_Plugins fields over the defaults below
    int missionStartTime = 20;
    int missionindex = 0;
    int adtime = 1000;  // seconds: past the end of most tests
    bool timerAd = false;
    // The game's own hero (assets/prefabs/Hero.json, with its locomotion) on a ground, instead of
    // the bare body; the real templates are copied into the test's assets.
    bool realHero = false;
};

inline Json uiRect() { return {{"type", "UiRect"}}; }
// The children as a list: a Json parameter given {one} is that one object under clang but a list
// of it under g++.
inline Json panel(const std::string& name, std::vector<Json> children = {}) {
    return {{"name", name}, {"active", false}, {"components", Json::array({uiRect()})}, {"children", Json(children)}};
}
inline Json label(const std::string& name) {
    return {{"name", name}, {"components", Json::array({uiRect(), {{"type", "Text"}}})}};
}
inline Json button(const std::string& name, const std::string& op) {
    return {{"name", name},
            {"components",
             Json::array({uiRect(), {{"type", "Button"}, {"onClick", Json::array({{{"target", "Game"}, {"type", "GamePlay_Manager"}, {"op", op}}})}}})}};
}

inline Json missionObject(int i) {
    const std::string path = "Missions/Mission" + std::to_string(i);
    Json data = {{"type", "Mission_Data"},
                 {"PlayerReachPosition", path + "/Location"},
                 {"GotoLocationSentence", "Go to location " + std::to_string(i)},
                 {"AllEnemies", path + "/AllEnemies"}};
    Json children = Json::array();
    if (i != 1) {
        data["MissionStartCutScene"] = path + "/CutScene";
        data["CutsceneTime"] = i == 0 ? 5.0 : 9.0;
        data["quickyEndtheCutscene"] = i == 2;
        data["GotoGangsterLocationVoiceover"] = "goto";
        children.push_back({{"name", "CutScene"},
                            {"active", false},
                            {"components", Json::array({{{"type", "Camera"}, {"depth", 1}}, {{"type", "AudioListener"}}})}});
    }
    // Each marker stands in its own spot, 100 m apart, with a route line from it to the hero.
    children.push_back(
        {{"name", "Location"},
         {"tag", "MissionReachLocation"},
         {"active", false},
         {"position", {100.0 * (i + 1), 0, 0}},
         {"components", Json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 4, 4}}}})},
         {"children", Json::array({{{"name", "RouteLine"},
                                    {"components", Json::array({{{"type", "LineRenderer"}},
                                                                {{"type", "pathFinder"},
                                                                 {"Startpoint", path + "/Location"},
                                                                 {"line", path + "/Location/RouteLine"}}})}}})}});
    Json squad = Json::array();
    if (i != 2)
        for (int e = 0; e < 2; ++e)
            squad.push_back({{"name", "Gangster" + std::to_string(e)}, {"tag", "Enemy"}, {"position", {100.0 * (i + 1) + 5, 0, e}}});
    children.push_back({{"name", "AllEnemies"}, {"active", false}, {"children", squad}});
    return {{"name", "Mission" + std::to_string(i)}, {"active", false}, {"components", Json::array({data})}, {"children", children}};
}

inline Json gameplayScene(const SceneOptions& o) {
    Json ads = {{"type", "Ad_Plugins"}, {"ShowLoadingBanner", true}, {"ShowTopBanner", true}, {"LoadLevelAd", true}, {"PauseAd", true}, {"CompleteAd", true}, {"FirstdarvoatCOM", true}, {"FirstDarvoatPAUSE", false}, {"FirstDarvoatLEVEL", true}, {"Adtime", o.adtime}, {"TimerAd", o.timerAd}, {"FirstdarvoatTimerAdd", true}};
    ads.update(o.ads);
    Json missions = Json::array();
    Json missionRefs = Json::array();
    for (int i = 0; i < kMissions; ++i) {
        missions.push_back(missionObject(i));
        missionRefs.push_back("Missions/Mission" + std::to_string(i));
    }
    Json game = {{"type", "GamePlay_Manager"},
                 {"HeroCape", "Hero/Cape"},
                 {"AllControls", "Controls"},
                 {"AllPanels", {"Canvas/Unused", "Canvas/Complete"}},
                 {"PausePanel", "Canvas/Pause"},
                 {"Startpanel", "Canvas/Start"},
                 {"starttxt", "Canvas/Start/Text"},
                 {"instruction", "Storm City needs you."},
                 {"DialogPanel", "Canvas/Dialog"},
                 {"Dialogtext", "Canvas/Dialog/Text"},
                 {"MissionStartTime", o.missionStartTime},
                 {"MissionTimeimgobj", "Canvas/Timer"},
                 {"MissionStartTimetxt", "Canvas/Timer/Text"},
                 {"AllMissions", missionRefs},
                 {"Missionindex", o.missionindex},
                 {"PhoneRingPanel", "Canvas/Phone"},
                 {"LoadingPanel", "Canvas/Loading"},
                 {"adtext", "Canvas/Ads/Text"},
                 {"AdsPanel", "Canvas/Ads"}};
    Json hero = {{"name", "Hero"},
                 {"tag", "Player"},
                 {"components", Json::array({{{"type", "Rigidbody"}, {"useGravity", false}}, {{"type", "CapsuleCollider"}}, {{"type", "CollisionBehaviour"}}})},
                 {"children", Json::array({{{"name", "Cape"}, {"active", false}},
                                           {{"name", "Aim"}, {"components", Json::array({{{"type", "BoxCollider"}, {"size", {0.2, 0.2, 0.2}}}})}}})}};
    if (o.realHero) {
        hero = {{"name", "Hero"}, {"prefab", "Hero"}, {"components", Json::array({{{"type", "CollisionBehaviour"}}})}};
        game["HeroCape"] = "Hero/Model/HeroCape";
    }
    Json scene = Json::array({
        {{"name", "Ads"}, {"components", Json::array({ads, {{"type", "InterstitialAdExample"}}})}},
        {{"name", "AudioManager"},
         {"components", Json::array({{{"type", "Audio_Manager"}, {"MissionInfo_Clip", "briefing"}, {"BG", "AudioManager/Music"}, {"Voiceovers", "AudioManager/Voice"}}})},
         {"children", Json::array({{{"name", "Music"}, {"components", Json::array({{{"type", "AudioSource"}, {"playOnAwake", false}}})}},
                                   {{"name", "Voice"}, {"components", Json::array({{{"type", "AudioSource"}, {"playOnAwake", false}}})}}})}},
        hero,
        {{"name", "HeroCamera"},
         {"tag", "MainCamera"},
         {"components", Json::array({{{"type", "Camera"}}, {{"type", "AudioListener"}}, {{"type", "ThirdPersonOrbitCamBasic"}, {"player", "Hero"}}})}},
        {{"name", "Controls"}},
        {{"name", "Canvas"},
         {"components", Json::array({{{"type", "Canvas"}}})},
         {"children", Json::array({button("PauseButton", "Pausebtn"), panel("Start", {label("Text")}), panel("Timer", {label("Text")}),
                                   panel("Phone", {button("Answer", "AnswerPhoneCall")}),
                                   panel("Dialog", {label("Text"), button("Continue", "DialogContinuebtn")}),
                                   panel("Unused"), panel("Complete"),
                                   panel("Pause", {button("Resume", "Resume"), button("Restart", "Restart"), button("Home", "Home")}),
                                   panel("Loading"), panel("Ads", {label("Text")})})}},
        {{"name", "Missions"}, {"children", missions}},
        {{"name", "Game"}, {"components", Json::array({game})}},
    });
    if (o.realHero)
        scene.push_back({{"name", "Ground"}, {"position", {0, -0.5, 0}}, {"scale", {2000, 1, 200}}, {"components", Json::array({{{"type", "BoxCollider"}}})}});
    return scene;
}

class CareerTest : public ::testing::Test {
protected:
    ~CareerTest() override { GlobalGame_Manager::CharacterNo = 0; }

    // A fresh run: `prefs` stored, CharacterNo set, the gameplay scene loaded and its first frame
    // (time 0) run.
    void boot(const SceneOptions& options = {}, const std::vector<std::pair<std::string, int>>& prefs = {},
              int characterNo = 0) {
        game.reset();
        assets = std::make_unique<sc::test::TempAssets>();
        sc::test::writeWav(assets->root() / "audio" / "briefing.wav", 1, 1000, int(kBriefingClip * 1000));
        sc::test::writeWav(assets->root() / "audio" / "goto.wav", 1, 1000, int(kGotoClip * 1000));
        if (options.realHero) {
            for (const char* part : {"prefabs", "anim", "audio", "models/hero_caped.glb", "textures/aura_noise.png"})
                sc::test::copyRealAssets(*assets, part);
            sc::test::copyEffectAssets(*assets);
        }
        assets->scene("menu", "[]");
        assets->scene("gameplay", gameplayScene(options).dump());
        GlobalGame_Manager::CharacterNo = characterNo;
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets->root()));
        for (const auto& [key, value] : prefs) game->prefs().setInt(key, value);
        ASSERT_TRUE(game->world().loadSceneNow(1)) << game->world().failure().value_or("");
        game->frame();
    }

    sc::World& world() { return game->world(); }
    const sc::MemoryTrace& trace() { return *game->memoryTrace(); }
    double now() { return world().clock().unscaledTime; }
    // Runs until the unscaled clock reaches `t` (one frame at least when it already has).
    void runUntil(double t) { game->runFor(std::max(t - now(), kFrame / 2)); }
    void runFor(double seconds) { game->runFor(seconds); }

    GamePlay_Manager& gm() { return *GamePlay_Manager::Instance; }
    Mission_Data& mission(int i) { return *gm().AllMissions.at(size_t(i)); }
    sc::GameObject& object(const std::string& path) {
        sc::GameObject* o = world().findPath(path, true);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool active(const std::string& path) { return world().findPath(path) != nullptr; }
    sc::physics::Rigidbody& heroBody() { return *object("Hero").getComponent<sc::physics::Rigidbody>(); }
    sc::render::Camera& heroCamera() { return *object("HeroCamera").getComponent<sc::render::Camera>(); }
    sc::AudioListener& heroListener() { return *object("HeroCamera").getComponent<sc::AudioListener>(); }

    // Clicks the active button bound to `op` as a player would, then lets one frame pass.
    void click(const std::string& op) {
        for (sc::ui::Button* b : world().findObjectsOfType<sc::ui::Button>())
            if (b->onClick.bindsOperation(op) && b->isActiveAndEnabled()) {
                EXPECT_TRUE(b->click());
                game->frame();
                return;
            }
        ADD_FAILURE() << "no active button calls " << op;
    }
    // Esc for one frame, as the window reports it.
    // One frame with `key` pressed: "escape" (Esc, the Android back key) or "pad_b" (a pad's B).
    void pressKey(const char* key) {
        game->input().newFrame();
        game->input().keyDown(key);
        game->frame();
        game->input().keyUp(key);
        game->input().newFrame();
    }
    void pressEscape() { pressKey("escape"); }
    // Puts the hero into the current mission's marker and lets the physics report it.
    void arrive() {
        sc::GameObject* marker = world().findWithTag("MissionReachLocation");
        ASSERT_NE(marker, nullptr) << "no active location marker";
        object("Hero").transform().setPosition(marker->transform().position());
        runFor(0.1);
    }
    // Removes the current squad's enemies, as dead enemies remove themselves.
    void removeSquad(int i) {
        sc::GameObject* squad = mission(i).AllEnemies.get();
        ASSERT_NE(squad, nullptr);
        for (size_t c = 0; c < squad->transform().childCount(); ++c) world().destroy(squad->transform().child(c).gameObject());
    }
    // From scene start to the phone of the stored mission ringing (countdown of 20 s).
    double ringPhone() {
        runUntil(kBriefingEnd + 20.0 + kTolerance);
        EXPECT_TRUE(active("Canvas/Phone"));
        return now();
    }
    // From a ringing phone through the answer, the mission's opening and the first dialog's continue.
    void answerAndContinue() {
        click("AnswerPhoneCall");
        runFor(12.0);  // past the longest opening (5-s cut-scene, 0.8-s dialog delay)
        ASSERT_TRUE(active("Canvas/Dialog"));
        click("DialogContinuebtn");
    }

    // Trace helpers.
    std::vector<Json> records(const std::string& kind) { return trace().ofKind(kind); }
    std::vector<Json> adCalls(const std::string& op) { return sc::test::adCalls(trace(), op); }
    Strings events() { return sc::test::eventNames(trace()); }
    Strings logs() { return sc::test::logTexts(trace()); }
    // Texts set on the object at `path`, in order, with their times.
    std::vector<std::pair<double, std::string>> texts(const std::string& path) {
        std::vector<std::pair<double, std::string>> out;
        for (const Json& r : records("text"))
            if (r["object"] == path) out.emplace_back(r["t"].get<double>(), r["text"].get<std::string>());
        return out;
    }
    // Times at which the object at `path` was shown (`shown`) or hidden.
    std::vector<double> toggles(const std::string& path, bool shown) {
        std::vector<double> out;
        for (const Json& r : records("ui"))
            if (r["object"] == path && r["active"] == shown) out.push_back(r["t"].get<double>());
        return out;
    }
    // The time of the hero's arrival at a location: its analytics event.
    double arrivalTime() {
        return sc::test::firstTime(trace(), [](const Json& r) {
            return r["kind"] == "event" && r["name"].get<std::string>().starts_with("MissionlocationReachedNew");
        });
    }
    std::vector<int> scenesLoaded() {
        std::vector<int> out;
        for (const Json& r : records("scene")) out.push_back(r["index"].get<int>());
        return out;
    }

    std::unique_ptr<sc::test::TempAssets> assets;
    std::unique_ptr<sc::Game> game;
};

}  // namespace careertest
