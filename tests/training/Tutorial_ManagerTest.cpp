// The training controller on a small training scene: forwarding a finished training, the
// introduction, presenting and changing tasks (with the guard against a double completion),
// "Exit Car", and the final sequence.

#include "flow/GlobalGame_Manager.h"
#include "hero/ThirdPersonOrbitCamBasic.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioTestSupport.h"
#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "training/Tutorial_Manager.h"

#include <gtest/gtest.h>

namespace {

using sc::Json;
using Strings = std::vector<std::string>;

constexpr double kFrame = 1.0 / 60.0;
// One frame plus a millisecond of rounding room: a timed step can only land on a frame, so the
// tests look this far before and after the expected moment.
constexpr double kTolerance = kFrame + 1e-3;
constexpr double kIntroClip = 3.0;  // seconds
constexpr double kTaskClip = 1.0;
constexpr double kLongTaskClip = 2.0;
// The first task is presented 2 s (to the panel) + the introduction + 1 s after the start.
constexpr double kFirstTask = 2.0 + kIntroClip + 1.0;

// The fade lasts 2 s and then falls back to Clear. Tasks are swapped 1 s after it starts, halfway
// through the state.
const char* kFadeGraph = R"({"states": [{"name": "Clear", "length": 1}, {"name": "Fade In Out", "length": 2, "loop": false}],
  "transitions": [{"from": "Fade In Out", "to": "Clear", "exitTime": 1, "duration": 0}]})";

// Builds one entry of AllTasks. A null position leaves out both Playerposition and
// changePlayerPosition, which gives a task that does not move the hero.
Json task(const std::string& name, const std::string& instruction, const std::string& object, const std::string& clip,
          const char* position) {
    Json t = {{"Name", name}, {"Instruction", instruction}, {"objToOn", {"Tasks/" + object}}, {"clip", clip}};
    if (position) {
        t["Playerposition"] = std::string("Spots/") + position;
        t["changePlayerPosition"] = true;
    }
    return t;
}

// Builds the whole training scene as JSON. The fields in adFields replace the defaults of the same
// name on the ad component, so {"FailAd", false} changes that flag alone.
Json trainingScene(const Json& adFields) {
    Json ads = {{"type", "Ad_Plugins"}, {"ShowLoadingBanner", true}, {"FailAd", true}, {"FirstdarvoatFAIL", true}, {"LoadLevelAd", true}, {"FirstDarvoatLEVEL", false}};
    ads.update(adFields);
    const Json rect = {{"type", "UiRect"}};
    const auto text = [&](const std::string& name) { return Json{{"name", name}, {"components", {rect, {{"type", "Text"}}}}}; };
    // The children as a list (a Json parameter given {one} is that one object under clang).
    const auto panel = [&](const std::string& name, std::vector<Json> children) {
        // Panels start inactive, so a later active one shows that the controller turned it on.
        return Json{{"name", name}, {"active", false}, {"components", {rect}}, {"children", Json(children)}};
    };
    // The list covers the special cases: "Exit Car" and "exit car" differ only in letter case, the
    // third entry has an empty instruction, and the last two have no position. The 2 s clip of
    // "Exit Car" leaves time to complete that task while its voice-over is still playing.
    Json tasks = Json::array({task("Move", "Move into the ring", "T0", "task", "A"),
                              task("Exit Car", "Step out of the car", "T1", "longtask", "B"),
                              task("exit car", "", "T2", "task", nullptr),
                              task("Kick", "Kick the car", "T3", "task", nullptr)});
    // T0 to T3 match the order of the tasks and start inactive, so the active one tells which task
    // has been presented.
    Json objects = Json::array();
    for (int i = 0; i < 4; ++i) objects.push_back({{"name", "T" + std::to_string(i)}, {"active", false}});
    return Json::array({
        {{"name", "Ads"}, {"components", {ads, {{"type", "InterstitialAdExample"}}}}},
        {{"name", "AudioManager"},
         {"components", {{{"type", "Audio_Manager"}, {"BG_Clip", "music"}, {"TrainingInfo_Clip", "intro"}, {"TrainingComplete_Clip", "task"}, {"BG", "AudioManager/Music"}, {"Voiceovers", "AudioManager/Voice"}}}},
         {"children", {{{"name", "Music"}, {"components", {{{"type", "AudioSource"}, {"playOnAwake", false}, {"loop", true}}}}}, {{"name", "Voice"}, {"components", {{{"type", "AudioSource"}, {"playOnAwake", false}}}}}}}},
        {{"name", "Player"}, {"tag", "Player"}, {"position", {1, 0, 1}}, {"children", {{{"name", "Cape"}, {"active", false}}}}},
        {{"name", "Camera"},
         {"tag", "MainCamera"},
         {"components", {{{"type", "Camera"}}, {{"type", "ThirdPersonOrbitCamBasic"}, {"player", "Player"}}}}},
        {{"name", "Spots"},
         {"children", {{{"name", "A"}, {"position", {10, 0, 0}}, {"rotation", {0, 90, 0}}}, {{"name", "B"}, {"position", {0, 0, 20}}, {"rotation", {0, 180, 0}}}}}},
        {{"name", "Canvas"},
         {"components", {{{"type", "Canvas"}}}},
         {"children", {panel("Start", {text("Text")}), panel("Taskinfo", {text("Heading"), text("Description")}), {{"name", "Fade"}, {"components", {rect, {{"type", "Image"}, {"raycastTarget", false}}, {{"type", "Animator"}, {"controller", "fade"}}, {{"type", "FadeByState"}, {"image", "Canvas/Fade"}}}}}, panel("Loading", {})}}},
        {{"name", "Tasks"}, {"children", objects}},
        {{"name", "Training"},
         {"components", {{{"type", "Tutorial_Manager"}, {"Player", "Player"}, {"heroCape", "Player/Cape"}, {"Startpanel", "Canvas/Start"}, {"starttxt", "Canvas/Start/Text"}, {"instruction", "Welcome to your training."}, {"Taskinfo", "Canvas/Taskinfo"}, {"Heading", "Canvas/Taskinfo/Heading"}, {"Description", "Canvas/Taskinfo/Description"}, {"FadeInout", "Canvas/Fade"}, {"LoadingScreen", "Canvas/Loading"}, {"AllTasks", tasks}}}}},
    });
}

class TrainingTest : public ::testing::Test {
protected:
    // CharacterNo is static and outlives the game, so it is put back to 0 to keep one test's
    // character out of the next.
    ~TrainingTest() override { GlobalGame_Manager::CharacterNo = 0; }

    // A fresh run in the training scene (build index 2), its first frame (time 0) run.
    void boot(const std::vector<std::pair<std::string, int>>& prefs = {}, int characterNo = 0, const Json& ads = Json::object()) {
        // Some tests boot several times in a loop. The old game goes first, because it was built
        // on the assets directory that the next line replaces.
        game.reset();
        assets = std::make_unique<sc::test::TempAssets>();
        // At 1000 samples per second the sample count is the length in milliseconds: 3.0 s gives
        // 3000 samples. The introduction and the waits derived from kIntroClip depend on this
        // length.
        sc::test::writeWav(assets->root() / "audio" / "intro.wav", 1, 1000, int(kIntroClip * 1000));
        sc::test::writeWav(assets->root() / "audio" / "task.wav", 1, 1000, int(kTaskClip * 1000));
        sc::test::writeWav(assets->root() / "audio" / "longtask.wav", 1, 1000, int(kLongTaskClip * 1000));
        sc::test::writeWav(assets->root() / "audio" / "music.wav", 1, 1000, 10000);
        std::filesystem::create_directories(assets->root() / "anim");
        assets->rawFile("anim/fade.json", kFadeGraph);
        // The order of these calls sets the build indices: menu 0, cutscene 1, training 2,
        // gameplay 3. Tests compare against 2 and 3, so a new scene belongs at the end.
        assets->scene("menu", "[]");
        assets->scene("cutscene", "[]");
        assets->scene("training", trainingScene(ads).dump());
        assets->scene("gameplay", "[]");
        // Set before the scene loads, since the cape is shown or hidden from this value as the
        // training starts.
        GlobalGame_Manager::CharacterNo = characterNo;
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets->root()));
        // Stored between building the game and loading the scene, because the training decides
        // whether to run or to forward in its first frame.
        for (const auto& [key, value] : prefs) game->prefs().setInt(key, value);
        ASSERT_TRUE(game->world().loadSceneNow(2)) << game->world().failure().value_or("");
        game->world().setTimeScale(0.5);  // the training must set it back to 1
        game->frame();
    }

    sc::World& world() { return game->world(); }
    const sc::MemoryTrace& trace() { return *game->memoryTrace(); }
    // Unscaled time, so the half-speed time scale set in boot does not distort the timings
    // measured here.
    double now() { return world().clock().unscaledTime; }
    // Runs up to an absolute time on the game's clock. If t has already passed, half a frame is
    // asked for instead, so runFor gets a positive duration.
    void runUntil(double t) { game->runFor(std::max(t - now(), kFrame / 2)); }
    // Dereferences the static Instance, so it may be used only after a boot that left the training
    // scene loaded.
    Tutorial_Manager& training() { return *Tutorial_Manager::Instance; }
    // Finds inactive objects too, and dereferences the result without a check, so the path must
    // exist.
    sc::GameObject& object(const std::string& path) { return *world().findPath(path, true); }
    // The lookup without the flag skips inactive objects, so finding the path means it is active.
    // A misspelt path also reads as inactive, so pair a false result with a check that the path
    // can become active.
    bool active(const std::string& path) { return world().findPath(path) != nullptr; }
    sc::Vec3 playerPosition() { return object("Player").transform().position(); }

    std::vector<Json> records(const std::string& kind) { return trace().ofKind(kind); }
    std::vector<Json> adCalls(const std::string& op) { return sc::test::adCalls(trace(), op); }
    Strings events() { return sc::test::eventNames(trace()); }
    // Gives the texts set on one object in the order they were set, so back() is the one showing
    // now and the whole list proves nothing was set twice.
    std::vector<std::string> textsOf(const std::string& path) {
        std::vector<std::string> out;
        for (const Json& r : records("text"))
            if (r["object"] == path) out.push_back(r["text"]);
        return out;
    }
    double firstShown(const std::string& path) {
        return sc::test::firstTime(trace(), [&](const Json& r) { return r["kind"] == "ui" && r["object"] == path && r["active"] == true; });
    }
    // Keeps only plays from the voice source, so the background music does not appear in the list.
    std::vector<std::string> voiceClips() {
        std::vector<std::string> out;
        for (const Json& r : records("audio"))
            if (r["source"] == "AudioManager/Voice" && r["op"] == "play") out.push_back(r["clip"]);
        return out;
    }
    // Includes the load made by boot, so the list starts with 2 and a move on to the gameplay
    // scene makes it {2, 3}.
    std::vector<int> scenesLoaded() {
        std::vector<int> out;
        for (const Json& r : records("scene")) out.push_back(r["index"].get<int>());
        return out;
    }
    // Turns the orbit camera to an odd heading, so a reset of its target shows as the heading
    // taking the hero's again (nothing else turns it: no joystick or touch pad is touched).
    ThirdPersonOrbitCamBasic& orbit() { return *object("Camera").getComponent<ThirdPersonOrbitCamBasic>(); }
    // 123 matches neither of the hero's headings at the two spots, 90 and 180 degrees, so a reset
    // cannot leave it there by chance.
    void moveCameraAway() { orbit().angleH = 123; }
    bool cameraAway() { return orbit().angleH == 123; }
    // Asks the next task and waits until it has been presented (Delay 0 + the 1-s fade).
    void completeTask() {
        // The two extra frames cover the waits ending on a frame boundary. The guard must be open
        // when this is called, which holds once the previous task has been presented.
        training().TaskCompleted(0);
        game->runFor(1.0 + 2 * kFrame);
    }

    // Declared before game so the files outlast the game that was built on them.
    std::unique_ptr<sc::test::TempAssets> assets;
    std::unique_ptr<sc::Game> game;
};

TEST_F(TrainingTest, AFinishedTrainingForwardsToTheGameplayScene) {
    boot({{"TutorialCompleted", 1}});
    EXPECT_EQ(world().timeScale(), 1);
    // The start event is still sent when the training is skipped, but the scene list shows the
    // gameplay scene was loaded in the same frame.
    EXPECT_EQ(scenesLoaded(), (std::vector<int>{2, 3})) << "requested in the first frame";
    EXPECT_EQ(events(), Strings{"VorunTutorialStartNew"});
    EXPECT_TRUE(records("audio").empty()) << "no music";
    EXPECT_TRUE(records("ad").empty()) << "no banner";
}

TEST_F(TrainingTest, AnyOtherStoredValueRunsTheTraining) {
    // Nothing stored, 0 and 2: only the exact value 1 counts as finished, so a check for "not
    // zero" would fail on the last case.
    for (const auto& prefs : std::vector<std::vector<std::pair<std::string, int>>>{{}, {{"TutorialCompleted", 0}}, {{"TutorialCompleted", 2}}}) {
        // -1 stands for the run with nothing stored, to tell it from a stored 0 in a failure
        // message.
        SCOPED_TRACE(prefs.empty() ? -1 : prefs[0].second);
        boot(prefs);
        EXPECT_EQ(world().timeScale(), 1);
        EXPECT_EQ(events(), Strings{"VorunTutorialStartNew"});
        EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), 1u);
        EXPECT_TRUE(object("AudioManager/Music").getComponent<sc::AudioSource>()->isPlaying());
        EXPECT_EQ(world().activeSceneIndex(), 2);
        runUntil(kFirstTask + kTolerance);
        EXPECT_EQ(world().activeSceneIndex(), 2);
        EXPECT_TRUE(active("Canvas/Taskinfo"));
    }
}

TEST_F(TrainingTest, TheCapeShowsForCharacterOneOnly) {
    for (int character : {0, 1, 3}) {
        SCOPED_TRACE(character);
        boot({}, character);
        EXPECT_EQ(object("Player/Cape").activeSelf(), character == 1);
    }
}

TEST_F(TrainingTest, TheIntroductionThenTheFirstTask) {
    boot();
    // The timeline checked here is: panel and voice at 2 s, panel hidden and banner removed at 5 s
    // when the 3 s clip ends, first task at 6 s.
    runUntil(2.0 - kTolerance);
    EXPECT_FALSE(active("Canvas/Start"));
    runUntil(2.0 + kTolerance);
    EXPECT_TRUE(active("Canvas/Start"));
    EXPECT_EQ(textsOf("Canvas/Start/Text"), Strings{"Welcome to your training."});
    EXPECT_EQ(voiceClips(), Strings{"intro"});

    runUntil(2.0 + kIntroClip + kTolerance);
    EXPECT_FALSE(active("Canvas/Start"));
    ASSERT_EQ(adCalls("Destroy_Loading_BannerAd").size(), 1u);
    EXPECT_NEAR(adCalls("Destroy_Loading_BannerAd")[0]["t"].get<double>(), 2.0 + kIntroClip, kTolerance);
    EXPECT_FALSE(active("Canvas/Taskinfo"));

    // Done in the 1 s gap between the introduction and the first task, so that only the
    // presentation of the task can bring the heading back.
    moveCameraAway();
    runUntil(kFirstTask + kTolerance);
    EXPECT_NEAR(firstShown("Canvas/Taskinfo"), kFirstTask, kTolerance);
    EXPECT_TRUE(active("Tasks/T0"));
    EXPECT_EQ(textsOf("Canvas/Taskinfo/Heading"), Strings{"Move"});
    EXPECT_EQ(textsOf("Canvas/Taskinfo/Description"), Strings{"Move into the ring"});
    EXPECT_EQ(voiceClips(), (Strings{"intro", "task"}));
    EXPECT_NEAR(playerPosition().x, 10, 1e-4) << "moved to the task's place";
    EXPECT_NEAR(object("Player").transform().eulerAngles().y, 90, 1e-3);
    EXPECT_FALSE(cameraAway()) << "the camera's target is reset to the hero";
}

TEST_F(TrainingTest, ACompletionFadesThenPresentsTheNextTaskAndIgnoresASecondRequest) {
    boot();
    runUntil(kFirstTask + kTolerance);
    const double asked = now();
    // The first request wins and its delay of 2 s holds: the fade starts at 2 s and the task
    // changes at 3 s. Had the last request, with delay 0, been accepted, the change would have
    // come at 1 s.
    training().TaskCompleted(2);
    training().TaskCompleted(2);
    training().TaskCompleted(0);
    runUntil(asked + 2.0 - kTolerance);
    // Checked one tolerance before the delay ends, to show that the fade waits for the delay and
    // does not start with the request.
    EXPECT_NE(object("Canvas/Fade").getComponent<sc::anim::Animator>()->currentStateName(), "Fade In Out");
    runUntil(asked + 2.0 + kTolerance);
    EXPECT_EQ(object("Canvas/Fade").getComponent<sc::anim::Animator>()->currentStateName(), "Fade In Out");
    EXPECT_TRUE(active("Tasks/T0")) << "hidden only when the screen is covered";

    runUntil(asked + 3.0 + kTolerance);
    EXPECT_EQ(training().index, 1) << "one advance for three requests";
    EXPECT_FALSE(active("Tasks/T0"));
    EXPECT_TRUE(active("Tasks/T1"));
    EXPECT_EQ(textsOf("Canvas/Taskinfo/Heading"), (Strings{"Move", "Exit Car"}));

    // During the next task's voice-over (2 s) a request is accepted and ends that task.
    runUntil(asked + 3.5);
    // The guard is open again once the next task is presented. Its voice-over runs from 3 s to 5
    // s, and this request at 3.5 s with delay 0 changes the task at 4.5 s, before the clip would
    // have ended. The check at 4.6 s therefore shows that the clip is not waited for.
    training().TaskCompleted(0);
    runUntil(asked + 4.6);
    EXPECT_EQ(training().index, 2);
    EXPECT_TRUE(active("Tasks/T2"));
    EXPECT_FALSE(active("Tasks/T1"));
}

TEST_F(TrainingTest, ExitCarKeepsTheCameraTargetAndOtherNamesResetIt) {
    boot();
    runUntil(kFirstTask + kTolerance);
    // Set again because presenting "Move" has just reset the camera to the hero.
    moveCameraAway();
    completeTask();  // to "Exit Car"
    EXPECT_EQ(textsOf("Canvas/Taskinfo/Heading").back(), "Exit Car");
    EXPECT_TRUE(cameraAway()) << "left untouched";
    // Spot B is at z 20. Moving the hero and resetting the camera are separate decisions, and
    // "Exit Car" skips only the second.
    EXPECT_NEAR(playerPosition().z, 20, 1e-4) << "still moved to the task's place";

    // Taken before the change, since the next task has no position and the hero must stay exactly
    // at spot B.
    const sc::Vec3 before = playerPosition();
    completeTask();  // to "exit car": the name differs in letter case only
    EXPECT_EQ(textsOf("Canvas/Taskinfo/Heading").back(), "exit car");
    EXPECT_FALSE(cameraAway()) << "reset";
    EXPECT_EQ(playerPosition(), before) << "changePlayerPosition false leaves the hero where he was";
    EXPECT_EQ(textsOf("Canvas/Taskinfo/Description").back(), "") << "no instruction shows empty";
}

TEST_F(TrainingTest, TheFinalSequenceStoresTheCompletionFirstAndLoadsTheGameplaySceneNineSecondsAfterItsDelay) {
    // Both values of FailAd go through the same timeline: the flag decides only whether the
    // interstitial is shown and must not shift the scene load.
    for (bool failAd : {true, false}) {
        SCOPED_TRACE(failAd);
        boot({}, 0, {{"FailAd", failAd}});
        runUntil(kFirstTask + kTolerance);
        // Three completions take index from 0 to 3, the last task, which is where the final
        // sequence is started.
        for (int i = 0; i < 3; ++i) completeTask();
        ASSERT_EQ(training().index, 3);
        ASSERT_TRUE(active("Tasks/T3"));

        const double asked = now();
        // The training's start has already shown a banner, so the count is taken first and the
        // check looks for exactly one more.
        const size_t banners = adCalls("Show_Loading_BannerAd").size();
        // With a delay of 2 s the steps fall at: closing panel and voice at 2 s, loading screen at
        // 6 s, interstitial at 10 s, gameplay scene at 11 s, which is 9 s after the delay.
        training().Tutorialcomplete(2);
        // Read straight after the call with no frame run, so a player who quits during the waits
        // is still stored as having finished.
        EXPECT_EQ(game->prefs().getInt("TutorialCompleted"), 1) << "before the first wait";
        EXPECT_FALSE(active("Canvas/Taskinfo"));
        EXPECT_EQ(adCalls("Show_Loading_BannerAd").size(), banners + 1);

        runUntil(asked + 2.0 + kTolerance);
        EXPECT_TRUE(active("Canvas/Start"));
        EXPECT_EQ(textsOf("Canvas/Start/Text").back(), "Well done! You have Successfully Completed your Training ");
        EXPECT_EQ(voiceClips().back(), "task") << "TrainingComplete_Clip";
        EXPECT_FALSE(active("Canvas/Loading"));
        runUntil(asked + 6.0 + kTolerance);
        EXPECT_TRUE(active("Canvas/Loading"));
        // The loading screen is already up here, so this pins the interstitial to the later step.
        EXPECT_TRUE(adCalls("ShowAdmob_Darvo_Interstitial").empty());
        runUntil(asked + 10.0 + kTolerance);
        const auto interstitials = adCalls("ShowAdmob_Darvo_Interstitial");
        ASSERT_EQ(interstitials.size(), failAd ? 1u : 0u);
        if (failAd) {
            EXPECT_NEAR(interstitials[0]["t"].get<double>(), asked + 10.0, kTolerance);
        }
        // One second before the load the training scene must still be active, even when an
        // interstitial has just been shown.
        EXPECT_EQ(world().activeSceneIndex(), 2);
        EXPECT_TRUE(active("Tasks/T3")) << "the last task's objects stay until the scene goes";

        runUntil(asked + 11.0 + kTolerance);
        EXPECT_EQ(scenesLoaded(), (std::vector<int>{2, 3}));
        EXPECT_NEAR(records("scene").back()["t"].get<double>(), asked + 11.0, kTolerance);
        EXPECT_EQ(events(), (Strings{"VorunTutorialStartNew", "VorunTutorialCompletedNew"}));
        EXPECT_NEAR(adCalls("Destroy_Loading_BannerAd").back()["t"].get<double>(), asked + 11.0, kTolerance);
    }
}

TEST_F(TrainingTest, ShowinterstialFollowsLoadLevelAd) {
    for (bool loadLevelAd : {true, false}) {
        SCOPED_TRACE(loadLevelAd);
        boot({}, 0, {{"LoadLevelAd", loadLevelAd}});
        // Called directly, without waiting for any task, because only the ad component's flags
        // matter here.
        training().showinterstial();
        const auto calls = adCalls("ShowAdmob_Darvo_Interstitial");
        ASSERT_EQ(calls.size(), loadLevelAd ? 1u : 0u);
        if (loadLevelAd) {
            // FirstDarvoatLEVEL is false in the scene while FirstdarvoatFAIL is true, so passing
            // the wrong one of the two would show up in this argument.
            EXPECT_EQ(calls[0]["arg"], false) << "FirstDarvoatLEVEL";
        }
    }
}

}  // namespace
