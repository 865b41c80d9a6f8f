// The sandbox's scene helpers: the click-to-walk dummy, the space-bar switch, the following camera
// rig and the looping navigation car.

#include "city/AICarMove.h"
#include "city/CameraRig.h"
#include "city/PlayMove.h"
#include "city/test.h"
#include "platform/anim/Animator.h"
#include "platform/input/Input.h"
#include "platform/nav/NavMeshAgent.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using sc::Vec3;

// A flat 80 × 80 m ground whose top is at y = 0, a camera looking straight down on it from 40 m,
// and a navigation mesh over it.
const char* kGround = R"(
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
  {"name": "Navigation", "components": [{"type": "NavMeshSurface"}]},
  {"name": "Camera", "tag": "MainCamera", "position": [0, 40, 0], "rotation": [90, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 60}]}
)";

// Every test calls load() before anything else, because game_ stays null until then. The test's
// own objects join the shared ground, navigation mesh and camera, and frame() or run() then
// advances the game.
class Sandbox : public ::testing::Test {
protected:
    void load(const std::string& objects) {
        // kGround has no brackets and no trailing comma, so `objects` must hold at least one JSON
        // object, comma-separated and without brackets of its own. An empty string would leave a
        // dangling comma in the array.
        const int index = assets_.scene("sandbox", std::string("[") + kGround + "," + objects + "]");
        std::ifstream graph(sc::test::realAssets() / "anim" / "Dummy.json");
        assets_.rawFile("anim/Dummy.json", std::string(std::istreambuf_iterator<char>(graph), {}));
        // Created only after the scene and the Dummy animation graph are written under the root
        // the game reads from.
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        ASSERT_TRUE(game_->world().loadSceneNow(index)) << game_->world().failure().value_or("");
    }
    // One frame with the input of that frame, cleared afterwards as the game loop does.
    void frame() {
        // newFrame() has to come after the frame: the other way round, input queued by a test
        // would be cleared before any component saw it.
        game_->frame();
        game_->input().newFrame();
    }
    // Counts each frame as 1/60 s. The small tolerance stops rounding in the running sum from
    // adding a frame: run(0.1) gives 6 frames and run(3) gives 180.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) frame();
    }
    // The path must exist, since the result is dereferenced unchecked. Inactive objects have to be
    // found too: the switch test looks up SignA after it has been hidden.
    sc::GameObject& object(const char* path) { return *game_->world().findPath(path, true); }
    // A snapshot of the texts so far, so a test calls it again after a frame to see new entries.
    std::vector<std::string> log() { return sc::test::logTexts(*game_->memoryTrace()); }
    // Releases the mouse at a point of the 1280 × 720 window.
    void clickAt(sc::Vec2 pixel) {
        // Press and release are both queued before the next frame(), so one frame sees the whole
        // click, and nothing reacts until that frame runs.
        game_->input().pointerEvent(pixel, sc::PointerState::Down);
        game_->input().pointerEvent(pixel, sc::PointerState::Up);
    }

    // Declared before game_, so it is destroyed after it and the asset folder outlives the game
    // that uses it.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
};

// ---- PlayMove --------------------------------------------------------------------------------

const char* kWalker = R"(
  {"name": "Walker", "components": [{"type": "NavMeshAgent"}, {"type": "PlayMove", "Dummy": "Walker/Dummy"}],
   "children": [{"name": "Dummy", "components": [{"type": "Animator", "controller": "Dummy"}]}]}
)";

TEST_F(Sandbox, ClickOnTheGroundSendsTheWalkerAndTheDummyRunsUntilThere) {
    load(kWalker);
    frame();
    clickAt({640 + 100, 360});  // right of the centre: +x on the ground
    frame();
    auto texts = log();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "rayHit"), texts.end());
    auto* agent = object("Walker").getComponent<sc::nav::NavMeshAgent>();
    EXPECT_GT(agent->destination().x, 1.0f);
    EXPECT_NEAR(agent->destination().y, 0.0f, 0.3f);
    auto* dummy = object("Walker/Dummy").getComponent<sc::anim::Animator>();
    EXPECT_TRUE(dummy->getBool("Run"));
    run(10);
    EXPECT_FALSE(dummy->getBool("Run"));
    texts = log();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Stop"), texts.end());
}

TEST_F(Sandbox, ReleaseOverNothingKeepsTheDestinationButStillLogsTheDistance) {
    load(kWalker);
    // Look at the sky: nothing under the pointer.
    object("Camera").transform().setEulerAngles(Vec3(-90, 0, 0));
    frame();
    // Taken before the click, so any growth comes from the one frame that follows. The walker
    // never had a destination, so keeping it means there is still no path.
    const size_t before = log().size();
    clickAt({640, 360});
    frame();
    auto texts = log();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "rayHit"), 0);
    EXPECT_GT(texts.size(), before) << "the distance is logged every frame";
    EXPECT_FALSE(object("Walker").getComponent<sc::nav::NavMeshAgent>()->hasPath());
}

TEST_F(Sandbox, TheDummyStillRunsAtHalfAUnitAndStopsBelowIt) {
    load(kWalker);
    frame();
    auto* move = object("Walker").getComponent<PlayMove>();
    auto* dummy = object("Walker/Dummy").getComponent<sc::anim::Animator>();
    clickAt({640, 360});  // straight below the camera: the target is the ground's origin
    frame();
    // StopMove() is called directly, with no frame in between, so the agent cannot move the walker
    // off the tested distance. 0.5 is exact in binary and hits the limit itself: 0.5 still runs,
    // 0.49 stops.
    object("Walker").transform().setPosition(Vec3(0.5f, 0, 0));
    move->StopMove();
    EXPECT_TRUE(dummy->getBool("Run"));
    object("Walker").transform().setPosition(Vec3(0.49f, 0, 0));
    move->StopMove();
    EXPECT_FALSE(dummy->getBool("Run"));
}

// ---- test ------------------------------------------------------------------------------------

TEST_F(Sandbox, SpaceFlipsTheSetOncePerPressAndForcesItEveryFrame) {
    load(R"(
      {"name": "SignA"}, {"name": "SignB"},
      {"name": "Switch", "components": [{"type": "test", "objects": ["SignA", "SignB"]}]}
    )");
    frame();
    EXPECT_FALSE(object("SignA").activeSelf());
    EXPECT_FALSE(object("SignB").activeSelf());
    object("SignA").setActive(true);  // someone else shows it: overridden next frame
    frame();
    EXPECT_FALSE(object("SignA").activeSelf());

    game_->input().keyDown("space");
    frame();
    EXPECT_TRUE(object("SignA").activeSelf());
    EXPECT_TRUE(object("SignB").activeSelf());
    frame();  // still held: no second flip
    EXPECT_TRUE(object("SignA").activeSelf());
    // Release and press with no frame between them must still count as a new press, and this
    // second flip hides the signs again.
    game_->input().keyUp("space");
    game_->input().keyDown("space");
    frame();
    EXPECT_FALSE(object("SignA").activeSelf());
}

// ---- CameraRig -------------------------------------------------------------------------------

TEST_F(Sandbox, TheRigFollowsThePlayerWithDampedSmoothing) {
    load(R"(
      {"name": "Player", "tag": "Player", "position": [10, 0, 0]},
      {"name": "Rig", "components": [{"type": "CameraRig"}]}
    )");
    frame();
    frame();
    // After two frames the rig must be strictly between its start and the player: neither standing
    // still nor jumping there at once.
    const float x1 = object("Rig").transform().position().x;
    EXPECT_GT(x1, 0.0f);
    EXPECT_LT(x1, 10.0f);
    run(3);
    EXPECT_NEAR(object("Rig").transform().position().x, 10.0f, 0.05f);
}

TEST_F(Sandbox, ARigWithATargetInTheSceneDoesNotLookForThePlayer) {
    load(R"(
      {"name": "Player", "tag": "Player", "position": [10, 0, 0]},
      {"name": "Other", "position": [0, 0, -10]},
      {"name": "Rig", "components": [{"type": "CameraRig", "target": "Other"}]}
    )");
    // Player and Other lie on different axes, so following the wrong one would show as x near 10
    // instead of z near -10.
    run(3);
    EXPECT_NEAR(object("Rig").transform().position().z, -10.0f, 0.05f);
    EXPECT_NEAR(object("Rig").transform().position().x, 0.0f, 0.05f);
    EXPECT_EQ(object("Rig").getComponent<CameraRig>()->target.get(), &object("Other").transform());
}

// ---- AICarMove -------------------------------------------------------------------------------

std::string carScene(int targets, const char* routePosition = "[0, 0, 0]") {
    std::string points = R"({"name": "Start", "position": [-20, 0, -20], "rotation": [0, 90, 0]})";
    const Vec3 corners[] = {{20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
    std::string slots = R"("Route/Start")";
    for (int i = 0; i < targets; ++i) {
        points += ", {\"name\": \"T" + std::to_string(i + 1) + "\", \"position\": [" + std::to_string(corners[i].x) +
                  ", 0, " + std::to_string(corners[i].z) + "]}";
        slots += ", \"Route/T" + std::to_string(i + 1) + "\"";
    }
    return R"({"name": "Route", "position": )" + std::string(routePosition) + R"(, "children": [)" + points + R"(]},
      {"name": "Car", "position": [0, 0, 0], "components": [
          {"type": "NavMeshAgent", "acceleration": 50},
          {"type": "AICarMove", "targetAICar": "Car/Model", "targetNavMeshObjects": [)" +
           slots + R"(]}],
       "children": [{"name": "Model", "components": [{"type": "Animation", "clips": ["00_Stop", "01_Run"]}]}]})";
}

TEST_F(Sandbox, TheCarWaitsThreeAndAHalfSecondsOnItsStartMarkerThenDrives) {
    load(carScene(3));
    auto* agent = object("Car").getComponent<sc::nav::NavMeshAgent>();
    auto* car = object("Car").getComponent<AICarMove>();
    run(3.0);
    EXPECT_EQ(agent->speed, 0.0f);
    run(0.1);
    EXPECT_EQ(car->targetNavMeshObjectNow, 1);
    EXPECT_NEAR(object("Car").transform().position().x, -20.0f, 0.3f) << "put on the start marker";
    EXPECT_NEAR(agent->destination().x, 20.0f, 0.3f);
    EXPECT_EQ(agent->speed, 0.0f);
    // 3.55 s in total, just past the three and a half seconds of waiting.
    run(0.45);
    EXPECT_EQ(agent->speed, AICarMove::CAR_SPEED_MAX);
}

TEST_F(Sandbox, TheCarLoopsThroughSlotsOneToNAndNeverBackToTheStartMarker) {
    load(carScene(2));
    auto* car = object("Car").getComponent<AICarMove>();
    run(3.6);
    // Only changes of slot are recorded after this first one. Reaching five entries takes four
    // legs, about 160 s, so the 170 s limit leaves some slack. A return to slot 0 would show up as
    // an extra entry.
    std::vector<int> visited{car->targetNavMeshObjectNow};
    // Two legs of 40 m at 1 m/s, twice round.
    for (int i = 0; i < 60 * 170 && visited.size() < 5; ++i) {
        frame();
        if (car->targetNavMeshObjectNow != visited.back()) visited.push_back(car->targetNavMeshObjectNow);
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 1, 2, 1}));
}

TEST_F(Sandbox, TheCarDrivesToItsTargetsLocalPositionsTakenAsWorldPositions) {
    load(carScene(1, "[10, 0, 10]"));  // the markers stand 10 m off their local coordinates
    run(3.6);
    // With the route at (10, 0, 10), Start is at world x -10 but local x -20, and T1 at world (30,
    // 0, -10) but local (20, 0, -20). The expected values match only the local ones.
    EXPECT_NEAR(object("Car").transform().position().x, -20.0f, 0.3f) << "put on the start marker's local position";
    EXPECT_NEAR(object("Car").getComponent<sc::nav::NavMeshAgent>()->destination().x, 20.0f, 0.3f);
    EXPECT_NEAR(object("Car").getComponent<sc::nav::NavMeshAgent>()->destination().z, -20.0f, 0.3f);
}

TEST_F(Sandbox, ACarWithOneTargetKeepsDrivingToIt) {
    load(carScene(1));
    auto* car = object("Car").getComponent<AICarMove>();
    // The single leg is 40 m, about 40 s at 1 m/s, so the last seconds show what happens after
    // arrival: slot 1 stays current and the car remains there. The count is 1 although two slots
    // are listed, as the start marker is left out.
    run(3.6 + 45);
    EXPECT_EQ(car->targetNavMeshObjectCounts, 1);
    EXPECT_EQ(car->targetNavMeshObjectNow, 1);
    EXPECT_NEAR(object("Car").transform().position().x, 20.0f, 0.5f);
    EXPECT_NEAR(object("Car").transform().position().z, -20.0f, 0.5f);
}

}  // namespace
