/*
 * Drives an Animation component on a small car in a running game and checks its effect on the
 * parts' transforms. The fixture writes the scene, loads it and runs one frame; the tests then
 * switch clips, advance game time and compare rotations and positions. They also cover refused
 * clips, which are read back from the log, and calls made by operation name.
 */
#include "AnimTestSupport.h"

#include "platform/anim/Animation.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

namespace {

using sc::anim::Animation;

// A car: a body and four wheels (their meshes turned so that a cylinder's axis lies along X).
const char* kCar = R"([{"name": "Car", "components": [{"type": "Animation", "clips": ["00_Stop", "01_Run", "02_Jump"],
    "wheelSpeed": 360}],
  "children": [{"name": "Body", "position": [0, 0.6, 0]},
               {"name": "WheelFL", "position": [-0.8, 0.3, 1.2], "rotation": [0, 0, 90]},
               {"name": "WheelFR", "position": [0.8, 0.3, 1.2], "rotation": [0, 0, 90]},
               {"name": "Axle", "children": [{"name": "WheelBack", "rotation": [0, 0, 90]}]}]}])";

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets_.scene("s", kCar);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(0));
        game_->frame();
        anim_ = game_->world().findObjectOfType<Animation>();
    }
    sc::Transform& part(const char* path) { return game_->world().findPath(path)->transform(); }

    // Declared before the game so that it is destroyed after it: the game runs on the files held
    // here.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
    Animation* anim_ = nullptr;
};

TEST_F(AnimationTest, PlaysTheFirstClipAndRunSpinsTheWheelsAboutTheAxle) {
    EXPECT_TRUE(anim_->isPlaying("00_Stop")) << "played automatically";
    const sc::Quat rest = part("Car/WheelFL").localRotation();
    game_->runFor(0.5);
    EXPECT_LT(sc::test::angleBetween(part("Car/WheelFL").localRotation(), rest), 1e-3f) << "stopped: wheels still";

    ASSERT_TRUE(anim_->play("01_Run"));
    EXPECT_TRUE(anim_->isPlaying("01_Run"));
    EXPECT_FALSE(anim_->isPlaying("00_Stop"));
    // 360 degrees a second for 0.25 s gives 90. The tolerance of 8 degrees leaves room for one
    // 1/60 s frame more or less, which is a turn of 6.
    game_->runFor(0.25);  // 360 °/s: about a quarter turn
    for (const char* wheel : {"Car/WheelFL", "Car/WheelFR", "Car/Axle/WheelBack"}) {
        // One rest rotation serves for all three wheels, because the scene turns them by the same
        // 90 degrees about Z.
        const sc::Quat q = part(wheel).localRotation();
        EXPECT_NEAR(sc::test::angleBetween(q, rest), 90.0f, 8.0f) << wheel;
        // The turn is about the car's X axis: the wheel's own axis (its mesh's Y, turned onto X) stays put.
        EXPECT_NEAR(std::abs((q * sc::Vec3(0, 1, 0)).x), 1.0f, 1e-3f) << wheel;
    }
    // Both start beyond any height the body can have, so the first frame replaces them.
    float lowest = 10, highest = -10;
    // Taking the extremes over 40 frames finds the bobbing whatever phase it starts in.
    for (int i = 0; i < 40; ++i) {
        game_->frame();
        lowest = std::min(lowest, part("Car/Body").localPosition().y);
        highest = std::max(highest, part("Car/Body").localPosition().y);
    }
    EXPECT_GT(highest - lowest, 0.005f) << "the body bobs";
    EXPECT_NEAR(part("Car/WheelFL").localPosition().y, 0.3f, 1e-6f) << "wheels do not bob";

    // Stopping treats the parts differently: the wheels keep the angle they had reached, while the
    // body goes back to its height of 0.6 in the scene.
    anim_->stop();
    EXPECT_FALSE(anim_->isPlaying());
    const sc::Quat held = part("Car/WheelFL").localRotation();
    game_->runFor(0.5);
    EXPECT_LT(sc::test::angleBetween(part("Car/WheelFL").localRotation(), held), 1e-3f);
    EXPECT_NEAR(part("Car/Body").localPosition().y, 0.6f, 1e-4f) << "the body settles at rest";
}

TEST_F(AnimationTest, UnknownClipsWarnOnceAndChangeNothing) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(anim_->play("Fly"));
        // This clip is in the component's list, unlike "Fly", but nothing can be played for it.
        // Hence the two different warnings, one for each name over the three rounds.
        EXPECT_FALSE(anim_->play("02_Jump"));
    }
    EXPECT_TRUE(anim_->isPlaying("00_Stop"));
    const auto logs = sc::test::logTexts(*game_->memoryTrace());
    EXPECT_EQ(sc::test::countContaining(logs, "no clip 'Fly' in its list"), 1);
    EXPECT_EQ(sc::test::countContaining(logs, "'02_Jump' has no motion"), 1);

    // The scene's operations reach it too.
    std::string error;
    // Goes through the registry by name, with the clip as a Value, so it also checks that the
    // operation and its argument type are registered.
    ASSERT_TRUE(game_->registry().callOperation(*anim_, "play", sc::Value{std::string("01_Run")}, &error)) << error;
    EXPECT_TRUE(anim_->isPlaying("01_Run"));
    ASSERT_TRUE(game_->registry().callOperation(*anim_, "stop", sc::Value{}, &error)) << error;
    EXPECT_FALSE(anim_->isPlaying());
}

}  // namespace
