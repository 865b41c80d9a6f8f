// The trigger relay: a scene's trigger volume calls its bound operations when the hero (or what
// its tag names) goes in or out, once by default.

#include "support/GameFixture.h"
#include "training/TriggerRelay.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls it gets, as a training task's completion would.
struct Counter : sc::Component {
    int entered = 0;
    int left = 0;
    void Enter() { ++entered; }
    void Leave() { ++left; }
    static void bind(sc::TypeBinder<Counter>& b) { b.op("Enter", &Counter::Enter).op("Leave", &Counter::Leave); }
};

class TriggerRelayTest : public ::testing::Test {
protected:
    // Registers Counter and loads a one-scene game whose relay is filtered by otherTag and once,
    // then runs one frame so the scene is live before a test moves anything.
    void boot(bool once, const std::string& otherTag = "Player") {
        // The zone is a trigger 4 units wide at the origin. Hero and Box start 20 units away on
        // opposite sides, so neither overlaps it at load and both counts begin at 0.
        assets.scene("s", R"([
          {"name": "Logic", "components": [{"type": "Counter"}]},
          {"name": "Zone", "position": [0, 0, 0], "components": [
            {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]},
            {"type": "TriggerRelay", "otherTag": ")" +
                              otherTag + R"(", "once": )" + (once ? "true" : "false") + R"(,
             "onEnter": [{"target": "Logic", "type": "Counter", "op": "Enter"}],
             "onExit": [{"target": "Logic", "type": "Counter", "op": "Leave"}]}]},
          {"name": "Hero", "tag": "Player", "position": [20, 0, 0], "components": [
            {"type": "Rigidbody", "useGravity": false}, {"type": "CapsuleCollider"}]},
          {"name": "Box", "tag": "IaCar", "position": [-20, 0, 0], "components": [
            {"type": "Rigidbody", "useGravity": false}, {"type": "BoxCollider"}]}
        ])");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        // Must come before the load, because the scene's JSON names Counter both as a component
        // and as the relay's target type.
        game->registry().component<Counter>("Counter");
        ASSERT_TRUE(game->world().loadSceneNow(0)) << game->world().failure().value_or("");
        counter = game->world().findObjectOfType<Counter>();
        game->frame();
    }
    // Puts `name` at x and lets a few physics steps report the contact.
    void moveTo(const std::string& name, float x) {
        game->world().findPath(name)->transform().setPosition({x, 0, 0});
        game->runFor(0.1);
    }

    // Declared before game so that it is destroyed after it. counter points into the game's loaded
    // scene and is not owned here.
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    Counter* counter = nullptr;
};

TEST_F(TriggerRelayTest, TheHeroGoingInAndOutCallsTheBoundOperationsOnce) {
    boot(true);
    moveTo("Hero", 0);
    EXPECT_EQ(counter->entered, 1);
    EXPECT_EQ(counter->left, 0);
    moveTo("Hero", 20);
    EXPECT_EQ(counter->left, 1);
    // A second round trip, which would bring both counts to 2 if once did not hold separately for
    // entering and leaving.
    moveTo("Hero", 0);
    moveTo("Hero", 20);
    EXPECT_EQ(counter->entered, 1) << "a task is reported done once";
    EXPECT_EQ(counter->left, 1);
}

TEST_F(TriggerRelayTest, WithoutOnceEveryEntryCounts) {
    boot(false);
    for (int i = 0; i < 3; ++i) {
        moveTo("Hero", 0);
        moveTo("Hero", 20);
    }
    EXPECT_EQ(counter->entered, 3);
    EXPECT_EQ(counter->left, 3);
}

TEST_F(TriggerRelayTest, OnlyTheNamedTagCounts) {
    boot(true, "IaCar");
    // An entry by the wrong tag must also not use up the single call that once allows, which the
    // Box's entry below proves by still counting.
    moveTo("Hero", 0);
    EXPECT_EQ(counter->entered, 0) << "the hero is not what this zone waits for";
    moveTo("Hero", 20);
    moveTo("Box", 0);
    EXPECT_EQ(counter->entered, 1);
    moveTo("Box", -20);
    EXPECT_EQ(counter->left, 1) << "a car knocked out of its zone";
}

}  // namespace
