// The music and voice-over player on the headless game: volumes around voice-overs, routines
// owned by their callers, pause, restarting the music, and one player for the whole run.

#include "missions/Audio_Manager.h"
#include "platform/audio/AudioTestSupport.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

using sc::AudioSource;

// A component of a scene object that starts voice-overs, as the briefing or a mission does.
struct Caller : sc::Component {};

// The menu scene's audio player: music and voice sources as children, clips 1 s ("short"),
// 3 s ("long") and 10 s ("music", looping) at 1 kHz.
const char* kPlayerScene = R"([
  {"name": "AudioManager",
   "components": [{"type": "Audio_Manager", "BG_Clip": "music", "MissionInfo_Clip": "short",
                   "TrainingInfo_Clip": "long", "TrainingComplete_Clip": "short",
                   "BG": "AudioManager/Music", "Voiceovers": "AudioManager/Voice"}],
   "children": [
     {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "playOnAwake": false}]},
     {"name": "Voice", "components": [{"type": "AudioSource", "playOnAwake": false}]}]}
])";

// Loads the menu scene with the player and adds a separate caller object. Voice-over routines run
// on the caller and not on the player, so a test can end one without touching the other.
class AudioManagerTest : public ::testing::Test {
protected:
    AudioManagerTest() {
        // The last number is the sample count and the one before it the rate: 1000 / 1000 gives 1
        // s, 3000 / 1000 gives 3 s.
        sc::test::writeWav(assets.root() / "audio" / "short.wav", 1, 1000, 1000);
        sc::test::writeWav(assets.root() / "audio" / "long.wav", 1, 1000, 3000);
        sc::test::writeWav(assets.root() / "audio" / "music.wav", 1, 1000, 10000);
        // The order of the scenes sets their build indices: "menu" is 0 and the empty "other" is
        // 1, the numbers the load calls use.
        assets.scene("menu", kPlayerScene);
        assets.scene("other", "[]");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        EXPECT_TRUE(game->world().loadSceneNow(0)) << game->world().failure().value_or("");
        // The player registers itself while the scene loads, so Instance can be read right after.
        manager = Audio_Manager::Instance.get();
        // Belongs to the menu scene and goes with it when another scene loads, so `caller` must
        // not be used after that.
        caller = &game->world().createObject("Briefing").addComponent<Caller>();
        game->frame();  // frame 0, time 0
    }

    AudioSource& music() { return *manager->BG; }
    AudioSource& voice() { return *manager->Voiceovers; }
    // Runs until the game clock (scaled) has reached `t` seconds.
    void runUntilGameTime(double t) {
        while (game->world().clock().time + 1e-9 < t) game->frame();
    }
    // The owner decides how long the routine lives: when it is destroyed or deactivated, the rest
    // of the routine does not run. Without an owner the briefing object is used.
    sc::RoutineHandle say(const sc::AssetRef<sc::AudioClip>& clip, sc::Component* owner = nullptr) {
        return (owner ? owner : caller)->startRoutine(manager->PlayVoiceOver(clip));
    }
    // Asking twice for one name yields equal references, which the comparisons with the sources'
    // current clips rely on.
    sc::AssetRef<sc::AudioClip> clip(const char* name) { return game->assets().asset<sc::AudioClip>(name); }
    // Lists the recorded audio operations in order as "source clip op". A clip that plays to its
    // end adds no entry; "stop" appears when another clip replaces it.
    std::vector<std::string> audioOps() const {
        std::vector<std::string> out;
        for (const sc::Json& r : game->memoryTrace()->ofKind("audio"))
            out.push_back(r["source"].get<std::string>() + " " + r["clip"].get<std::string>() + " " +
                          r["op"].get<std::string>());
        return out;
    }

    // Declared before `game` so that it is destroyed after it: the game reads from this directory,
    // and members are destroyed in reverse order.
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    Audio_Manager* manager = nullptr;
    Caller* caller = nullptr;
};

TEST_F(AudioManagerTest, RegistersFromTheSceneWithNothingPlaying) {
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->gameObject().name(), "AudioManager");
    EXPECT_EQ(manager->MissionInfo_Clip->length(), 1.0) << "the briefing's duration";
    EXPECT_EQ(manager->TrainingInfo_Clip->length(), 3.0);
    EXPECT_FALSE(music().isPlaying()) << "the training starts the music";
    EXPECT_FALSE(voice().isPlaying());
}

TEST_F(AudioManagerTest, MusicStartsFromTheBeginningAtFourTenths) {
    manager->PlayBGMusic();
    EXPECT_TRUE(music().isPlaying());
    EXPECT_EQ(music().clip(), manager->BG_Clip);
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);

    game->runFor(1.5);
    // Starts at 1.5 s and would hold the music at 0.2 until 4.5 s, so the restart below happens
    // while the music is lowered.
    say(clip("long"));
    game->runFor(0.5);
    EXPECT_FLOAT_EQ(music().volume(), 0.2f);
    EXPECT_NEAR(music().playbackTime(), 2.0, 1e-6);

    // Started again (here by name, as a scene event would): from 0 s and at 0.4 at once.
    std::string error;
    ASSERT_TRUE(game->registry().callOperation(*manager, "PlayBGMusic", sc::Value{}, &error)) << error;
    EXPECT_TRUE(music().isPlaying());
    EXPECT_DOUBLE_EQ(music().playbackTime(), 0.0);
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);
    // Restarting the music while it plays adds a second "play" without a "stop".
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"AudioManager/Music music play", "AudioManager/Voice long play",
                                                    "AudioManager/Music music play"}));
}

TEST_F(AudioManagerTest, AVoiceOverLowersTheMusicForTheClipsLength) {
    manager->PlayBGMusic();
    // The checks that follow run without a frame in between, because the routine runs up to its
    // first wait as soon as it is started.
    sc::RoutineHandle h = say(clip("short"));
    EXPECT_TRUE(voice().isPlaying()) << "plays at once";
    EXPECT_EQ(voice().clip(), clip("short"));
    EXPECT_FLOAT_EQ(voice().volume(), 1.0f);
    EXPECT_FLOAT_EQ(music().volume(), 0.2f);
    // With frames of 1/60 s this stops at 59 / 60 = 0.983 s, the last frame before the clip's
    // length has passed. The next one, at 1.0 s, raises the music.
    runUntilGameTime(0.98);
    EXPECT_FLOAT_EQ(music().volume(), 0.2f);
    runUntilGameTime(1.0);
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(music().isPlaying());
}

TEST_F(AudioManagerTest, WithoutAClipNothingChanges) {
    manager->PlayBGMusic();
    // 0.4 and 0.2 are the two volumes the player itself sets; 0.33 is neither, so a routine that
    // set either one would be noticed.
    for (float before : {0.4f, 0.2f, 0.33f}) {
        SCOPED_TRACE(before);
        music().setVolume(before);
        // Only records added after this point are searched, since starting the music has already
        // left an audio record.
        const size_t records = game->memoryTrace()->records().size();
        sc::RoutineHandle h = say(nullptr);
        EXPECT_FALSE(h.running()) << "ends at once";
        game->runFor(0.5);
        EXPECT_FLOAT_EQ(music().volume(), before);
        EXPECT_FALSE(voice().isPlaying());
        EXPECT_EQ(voice().clip(), nullptr);
        for (size_t i = records; i < game->memoryTrace()->records().size(); ++i)
            EXPECT_NE(game->memoryTrace()->records()[i]["kind"], "audio");
    }
}

TEST_F(AudioManagerTest, ASecondVoiceOverReplacesTheFirstAndTheFirstStillRaisesTheMusic) {
    manager->PlayBGMusic();
    say(clip("short"));  // 1 s, started at 0 s
    runUntilGameTime(0.5);
    say(clip("long"));  // 3 s, started at 0.5 s
    EXPECT_EQ(voice().clip(), clip("long"));
    EXPECT_DOUBLE_EQ(voice().playbackTime(), 0.0) << "replaced at once";
    EXPECT_FLOAT_EQ(music().volume(), 0.2f);

    // Each routine waits for its own clip only. The first ends at 0 + 1 = 1.0 s and raises the
    // music, although the second clip speaks until 0.5 + 3 = 3.5 s.
    runUntilGameTime(1.0);  // the first routine's own length has passed
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);
    EXPECT_TRUE(voice().isPlaying()) << "while the second clip still plays";
    EXPECT_EQ(voice().clip(), clip("long"));

    runUntilGameTime(3.6);
    EXPECT_FALSE(voice().isPlaying());
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);
    // The "stop" of the short clip comes from being replaced; the long one ends by itself and
    // leaves none.
    EXPECT_EQ(audioOps(), (std::vector<std::string>{"AudioManager/Music music play", "AudioManager/Voice short play",
                                                    "AudioManager/Voice short stop", "AudioManager/Voice long play"}));
}

TEST_F(AudioManagerTest, ACallerGoneMidClipLeavesTheMusicLow) {
    // Both ways of losing the caller run in the same game. PlayBGMusic sets the volume back to 0.4
    // at the start of each pass.
    for (bool destroyCaller : {false, true}) {
        SCOPED_TRACE(destroyCaller ? "destroyed" : "deactivated");
        manager->PlayBGMusic();
        Caller& mission = game->world().createObject("Mission").addComponent<Caller>();
        say(clip("short"), &mission);
        game->runFor(0.5);
        if (destroyCaller) game->world().destroy(mission.gameObject());
        else mission.gameObject().setActive(false);
        // The voice source belongs to the player, so the 1 s clip finishes by itself. The step
        // that would raise the music was in the caller's routine and is gone with it.
        game->runFor(2.0);
        EXPECT_FLOAT_EQ(music().volume(), 0.2f);
        EXPECT_FALSE(voice().isPlaying()) << "the clip itself played to its end";

        // Another voice-over that ends normally brings the music back.
        say(clip("short"));
        game->runFor(1.1);
        EXPECT_FLOAT_EQ(music().volume(), 0.4f);
    }
}

TEST_F(AudioManagerTest, APauseHoldsTheMusicLowUntilTheRestOfTheClipHasPassed) {
    manager->PlayBGMusic();
    say(clip("short"));
    runUntilGameTime(0.5);
    game->world().setTimeScale(0);
    // Five seconds pass on the unscaled clock while game time stays at 0.5 s, so the routine's
    // wait does not advance.
    game->runFor(5.0);
    EXPECT_FLOAT_EQ(music().volume(), 0.2f);
    EXPECT_TRUE(music().isPlaying()) << "the music goes on during the pause";
    game->world().setTimeScale(1);
    // Game time reaches about 0.95 s, just short of the clip's 1 s; the further 0.1 s takes it to
    // about 1.05 s and past the end.
    game->runFor(0.45);
    EXPECT_FLOAT_EQ(music().volume(), 0.2f);
    game->runFor(0.1);
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);
}

TEST_F(AudioManagerTest, ASecondPlayerInALaterSceneRemovesOnlyItsComponent) {
    manager->PlayBGMusic();
    game->runFor(2.0);
    // The count so far is compared at the end, so a stop or a second start during the scene
    // changes would show.
    const size_t records = game->memoryTrace()->ofKind("audio").size();

    game->world().loadScene(1);  // the gameplay scene: the player survives
    game->frame();
    EXPECT_EQ(Audio_Manager::Instance.get(), manager);
    EXPECT_TRUE(music().isPlaying());

    // Home: the menu scene, with its own copy of the player, loads again.
    ASSERT_TRUE(game->world().loadSceneNow(0));
    EXPECT_EQ(Audio_Manager::Instance.get(), manager);
    const auto players = game->world().findObjectsOfType<Audio_Manager>();
    ASSERT_EQ(players.size(), 1u) << "the copy's component is gone at once";
    EXPECT_EQ(players[0], manager);

    std::vector<sc::GameObject*> copies;
    // The copy has the same name as the surviving player, so it is told apart by address.
    for (const auto& root : game->world().roots())
        if (root->name() == "AudioManager" && root.get() != &manager->gameObject()) copies.push_back(root.get());
    ASSERT_EQ(copies.size(), 1u) << "the copy's object stays";
    EXPECT_EQ(copies[0]->getComponent<Audio_Manager>(), nullptr);
    // Its music and voice children are still there; only the player component was removed.
    EXPECT_EQ(copies[0]->transform().childCount(), 2u);

    game->frame();
    game->world().loadScene(1);
    game->frame();
    EXPECT_EQ(game->world().findPath("AudioManager"), &manager->gameObject());
    // The "other" scene is empty, so the two roots are the first player and the copy without its
    // component. The briefing object went with the menu scene.
    EXPECT_EQ(game->world().roots().size(), 2u) << "both were marked to survive loads";

    EXPECT_TRUE(music().isPlaying());
    // The music started at time 0 and the test runs for little more than 2 s, far less than the 10
    // s loop, so the playback position equals the unscaled clock. A restart at a scene change
    // would make it fall behind.
    EXPECT_NEAR(music().playbackTime(), game->world().clock().unscaledTime, 1e-6) << "never restarted";
    EXPECT_FLOAT_EQ(music().volume(), 0.4f);
    EXPECT_EQ(game->memoryTrace()->ofKind("audio").size(), records) << "no stop, no second music";
}

}  // namespace
