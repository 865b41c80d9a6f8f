// The timed effect helpers: effects shown for a while on request, objects that remove themselves
// after a delay or after each enabling, and enable/disable relays.

#include "hero/EffectTime.h"
#include "hero/OnEnableDisable.h"
#include "platform/data/Registry.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

namespace {

// Counts the calls it gets from the scene's listener lists.
class CallCounter : public sc::Component {
public:
    int enables = 0;
    int disables = 0;
    void CountEnable() { ++enables; }
    void CountDisable() { ++disables; }
    // The names given here are what a scene's listener entries put in their "op" field, so they
    // must match the JSON in the relay test.
    static void bind(sc::TypeBinder<CallCounter>& b) {
        b.op("CountEnable", &CallCounter::CountEnable).op("CountDisable", &CallCounter::CountDisable);
    }
};

class EffectHelpers : public ::testing::Test {
protected:
    // Writes the objects as a scene and loads it into a new game. CallCounter is registered before
    // the load because the scenes name it as a component type. A failed ASSERT_TRUE leaves only
    // this helper, not the test that called it.
    void load(const std::string& objects) {
        const int index = assets_.scene("effects", objects);
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        game_->registry().component<CallCounter>("CallCounter");
        ASSERT_TRUE(game_->world().loadSceneNow(index)) << game_->world().failure().value_or("");
        game_->frame();  // frame 0, time 0
    }
    // Runs frames of 1/100 s until the game time has reached `t` (seconds).
    void runUntil(double t) {
        while (game_->world().clock().time + 1e-9 < t) game_->frame(0.01);
    }
    double now() const { return game_->world().clock().time; }
    // The tests look up objects that are switched off, such as Bolt before its effect starts. The
    // result is null once an object has removed itself, which the removal test relies on.
    sc::GameObject* find(const char* path) { return game_->world().findPath(path, true); }
    // Dereferences the lookup without a check, so the path must name an object that still exists.
    bool shown(const char* path) { return find(path)->activeSelf(); }

    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
};

// Not valid JSON until effects() has put numbers in place of %START% and %END%.
const char* kEffects = R"([
  {"name": "Holder", "components": [{"type": "EffectTime", "StartTime": %START%, "EndTime": %END%,
                                     "LightingEffectPrefab": ["Bolt", "Glow"]}]},
  {"name": "Bolt", "active": false}, {"name": "Glow", "active": false}
])";

std::string effects(const char* start, const char* end) {
    std::string s = kEffects;
    // 7 and 5 are the lengths of the two placeholders, and each occurs once in the text. With
    // "0.5" and "1.0" the holder gets StartTime 0.5 and EndTime 1.0.
    s.replace(s.find("%START%"), 7, start);
    s.replace(s.find("%END%"), 5, end);
    return s;
}

// EndTime counts from the moment the effects appear, not from the request: shown at 0.5 s, they go
// at 0.5 + 1.0 = 1.5 s. Each edge is checked 0.01 s, one frame, before and at the change.
TEST_F(EffectHelpers, EffectsShowAfterTheStartTimeForTheEndTime) {
    load(effects("0.5", "1.0"));
    find("Holder")->getComponent<EffectTime>()->StartEffect();
    runUntil(0.49);
    EXPECT_FALSE(shown("Bolt"));
    runUntil(0.5);
    EXPECT_TRUE(shown("Bolt"));
    EXPECT_TRUE(shown("Glow"));
    runUntil(1.49);
    EXPECT_TRUE(shown("Bolt"));
    runUntil(1.5);
    EXPECT_FALSE(shown("Bolt"));
    EXPECT_FALSE(shown("Glow"));
}

// Requests do not extend or cancel one another. The first, made at 0 s, still switches the effects
// off at about 1.5 s, although the second, made at 1.0 s, would have kept them until 2.5 s.
TEST_F(EffectHelpers, AnEarlierRequestHidesWhatALaterOneShowed) {
    load(effects("0", "1.5"));
    auto* effect = find("Holder")->getComponent<EffectTime>();
    effect->StartEffect();
    runUntil(0.01);
    EXPECT_TRUE(shown("Bolt"));
    runUntil(1.0);
    effect->StartEffect();  // asks for the effects until 2.5 s
    runUntil(1.49);
    EXPECT_TRUE(shown("Bolt"));
    // A 0-s wait ends in the next frame (0.01 s), so the first request's end comes one frame
    // after 1.5 s.
    runUntil(1.52);
    EXPECT_FALSE(shown("Bolt")) << "the first request's end";
    // Goes past the second request's own end at about 2.5 s, which must leave the already hidden
    // effects hidden.
    runUntil(2.6);
    EXPECT_FALSE(shown("Bolt"));
}

TEST_F(EffectHelpers, AnObjectRemovesItself4SecondsAfterEachEnablingButADelayOnlyOnce) {
    load(R"([
      {"name": "Pulled", "components": [{"type": "objectpulling"}]},
      {"name": "Delayed", "components": [{"type": "DelayDestroyed", "Delay": 3.5}]},
      {"name": "Plain", "components": [{"type": "DelayDestroyed", "Delay": 2}]}
    ])");
    runUntil(2.01);
    EXPECT_EQ(find("Plain"), nullptr) << "2 s after it started";
    runUntil(3.0);
    // At 3.0 s both waits are still running: Pulled's would end at about 4 s and Delayed's at
    // about 3.5 s.
    find("Pulled")->setActive(false);
    find("Delayed")->setActive(false);
    // Both objects stay off for half a second, so the second enabling comes at about 3.5 s.
    const double again = now() + 0.5;
    runUntil(again);
    find("Pulled")->setActive(true);
    find("Delayed")->setActive(true);
    // This is about 7.5 s, well past the 4 s mark of the first enabling, so Pulled's survival
    // shows that disabling it dropped the first wait.
    runUntil(again + 3.99);
    EXPECT_NE(find("Pulled"), nullptr);
    runUntil(again + 4.01);
    EXPECT_EQ(find("Pulled"), nullptr) << "4 s after the second enabling";
    // A wait restarted by the second enabling would have removed Delayed 3.5 s after it, so 20 s
    // leaves ample room.
    runUntil(again + 20);
    EXPECT_NE(find("Delayed"), nullptr) << "its wait ran once and was stopped";
}

TEST_F(EffectHelpers, EnableAndDisableReachTheirListenersAndEmptyListsDoNothing) {
    load(R"([
      {"name": "Counter", "components": [{"type": "CallCounter"}]},
      {"name": "Relay", "components": [{"type": "OnEnableDisable",
          "Enable": [{"target": "Counter", "type": "CallCounter", "op": "CountEnable"}],
          "disable": [{"target": "Counter", "type": "CallCounter", "op": "CountDisable"}]}]},
      {"name": "Silent", "components": [{"type": "OnEnableDisable"}]}
    ])");
    auto* counter = find("Counter")->getComponent<CallCounter>();
    // Loading the scene already enabled Relay once, so the count starts at 1 rather than 0.
    EXPECT_EQ(counter->enables, 1);
    find("Relay")->setActive(false);
    EXPECT_EQ(counter->disables, 1);
    find("Relay")->setActive(true);
    EXPECT_EQ(counter->enables, 2);
    // Calling ondi() directly runs the disable list while Relay stays active, so only the disable
    // count goes up.
    find("Relay")->getComponent<OnEnableDisable>()->ondi();
    EXPECT_EQ(counter->disables, 2);
    // Silent names neither list. Switching it off and on must neither fail nor change the counts
    // left by Relay.
    find("Silent")->setActive(false);
    find("Silent")->setActive(true);
    EXPECT_EQ(counter->enables, 2);
    EXPECT_EQ(counter->disables, 2);
}

// A missile's model turns to the way the missile flies, not the way it was launched facing.
TEST(FaceTravel, TheModelFacesTheWayItsObjectMovesAndKeepsItsHeadingAtRest) {
    sc::test::TempAssets assets;
    assets.scene("sky", R"([{"name": "Missile", "children": [{"name": "Model", "components": [{"type": "FaceTravel"}]}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    sc::Transform& missile = game.world().findPath("Missile")->transform();
    const sc::Transform& model = game.world().findPath("Missile/Model")->transform();
    game.frame();
    // Unit length makes the dot product with the model's forward the cosine of the angle between
    // them, so 1 means the same heading.
    const sc::Vec3 climbing = glm::normalize(sc::Vec3(1, 0.5f, 2));
    // Straight down is parallel to the vertical axis, where a heading built from a forward and an
    // up vector is easily degenerate.
    for (const sc::Vec3 dir : {climbing, sc::Vec3(0, -1, 0)}) {  // straight down too
        // Only the parent's position changes. Its rotation is never set, so the model's turn has
        // to come from the movement between frames.
        missile.setPosition(missile.position() + dir);
        game.frame();
        EXPECT_NEAR(glm::dot(model.forward(), dir), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::dot(missile.forward(), sc::Vec3(0, 0, 1)), 1.0f, 1e-6f) << "the root keeps its rotation";
    }
    // The missile did not move before this frame, so there is no direction to face and the last
    // one, straight down, has to stay.
    game.frame();
    EXPECT_NEAR(glm::dot(model.forward(), sc::Vec3(0, -1, 0)), 1.0f, 1e-4f) << "standing still keeps the heading";
}

}  // namespace
