// The scenario runner, in process: each kind of action reaches its target, and bad files or
// missing targets are reported with the action's index.

#include "app/HeadlessLoop.h"
#include "app/Scenario.h"
#include "platform/data/Registry.h"
#include "platform/input/Input.h"
#include "platform/ui/Ui.h"
#include "support/GameFixture.h"

namespace {

// A component with operations the scenario can call or buttons can be bound to.
struct Counter : sc::Component {
    // Raised by Click alone, so it tells how many times the operation ran.
    int clicks = 0;
    // Holds the argument of the latest Add and stays 0 until one arrives, so the tests pass
    // nonzero arguments.
    int last = 0;
    void Click() { ++clicks; }
    void Add(int n) { last = n; }
    // Scene bindings and scenario actions find operations by these strings. A name not bound here,
    // such as Jump, is an unknown operation for the type.
    static void bind(sc::TypeBinder<Counter>& b) { b.op("Click", &Counter::Click).op("Add", &Counter::Add); }
};

// Setup writes the scene, builds the game on it, registers Counter and loads scene 0, in that
// order, so every test starts with the objects already in the world.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests lean on details of this scene. Go binds Click to a click but Add to a press,
        // with 7. Hidden is the one button with Add on a click, and it is inactive, so a "click"
        // on Add finds no target. Logic comes before Logic2, and both buttons act on Logic.
        assets.scene("s", R"([
          {"name": "Logic", "components": [{"type": "Counter"}]},
          {"name": "Logic2", "components": [{"type": "Counter"}]},
          {"name": "Asleep", "active": false, "components": [{"type": "Counter"}]},
          {"name": "Hero", "tag": "Player", "position": [1, 2, 3]},
          {"name": "Goal", "tag": "MissionReachLocation", "position": [10, 0, -5]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Go", "components": [{"type": "Button",
               "onClick": [{"target": "Logic", "type": "Counter", "op": "Click"}],
               "onDown": [{"target": "Logic", "type": "Counter", "op": "Add", "arg": 7}]}]},
            {"name": "Hidden", "active": false, "components": [{"type": "Button",
               "onClick": [{"target": "Logic", "type": "Counter", "op": "Add", "arg": 1}]}]}
          ]}
        ])");
        game = std::make_unique<sc::Game>(sc::test::testOptions(assets.root()));
        // The scene holds Counter components, so the type has to be known before the load below.
        game->registry().component<Counter>("Counter");
        ASSERT_TRUE(game->world().loadSceneNow(0));
        // The world owns the component; this pointer is good only while the scene stays loaded.
        // The tests expect it to be Logic's counter, the one the buttons act on.
        counter = game->world().findObjectOfType<Counter>();
    }

    // Runs `json` for `seconds` with the game's headless loop.
    sc::Scenario run(const std::string& json, double seconds) {
        // The scenario is returned after the run so that the caller can ask it for a pending
        // error. The loop holds a pointer to the local, but is a temporary that is gone before the
        // return. At 1/60 s a step, 0.5 s makes about 30 frames.
        sc::Scenario s = sc::Scenario::parse(sc::Json::parse(json), "test");
        sc::HeadlessLoop(*game, &s).run(seconds, sc::fixedStep(1.0 / 60.0));
        return s;
    }

    // Declared before the game, so it is destroyed after it and the folder outlasts the game that
    // reads from it.
    sc::test::TempAssets assets;
    std::unique_ptr<sc::Game> game;
    Counter* counter = nullptr;
};

TEST_F(ScenarioTest, ActionsReachTheirTargets) {
    run(R"([
      {"at": 0.0, "do": "click", "op": "Click"},
      {"at": 0.1, "do": "down", "op": "Add"},
      {"at": 0.2, "do": "call", "type": "Counter", "op": "Click"},
      {"at": 0.3, "do": "joystick", "h": 0.5, "v": -2},
      {"at": 0.3, "do": "touchpad", "x": 3, "y": 4},
      {"at": 0.4, "do": "teleport", "tag": "Player", "to": "MissionReachLocation"},
      {"at": 0.5, "do": "probe", "tag": "Player"}
    ])",
        1.0);
    // One click comes through the button at 0.0 and one from the direct call at 0.2. The press at
    // 0.1 runs Add and leaves this count alone.
    EXPECT_EQ(counter->clicks, 2);
    EXPECT_EQ(counter->last, 7);
    EXPECT_EQ(game->input().joystick(), sc::Vec2(0.5f, -1.0f)) << "joystick values are clamped to [-1, 1]";
    // Unlike the joystick's values, these come back unclamped.
    EXPECT_EQ(game->input().touchpad(), sc::Vec2(3, 4));
    auto probes = game->memoryTrace()->ofKind("probe");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]["object"], "Hero");
    // Hero starts at [1, 2, 3] and the probe runs 0.1 s after the teleport, so Goal's exact
    // position shows that all three axes moved.
    EXPECT_EQ(probes[0]["position"], sc::Json::parse("[10.0, 0.0, -5.0]"));
    // Actions are applied once a frame, so the record may be up to one step away from the time
    // asked for.
    EXPECT_NEAR(probes[0]["t"].get<double>(), 0.5, 1.0 / 60);
}

TEST_F(ScenarioTest, KeyIsHeldForOneFrame) {
    sc::Scenario s = sc::Scenario::parse(sc::Json::parse(R"([{"at": 0, "do": "key", "key": "space"}])"), "test");
    // The frames are driven by hand here, in the order newFrame, apply, frame, so that the input
    // can be checked between the steps. With newFrame first, the press counts as new in the frame
    // that applies it.
    game->input().newFrame();
    s.apply(*game);
    EXPECT_TRUE(game->input().keyPressed("space"));
    game->frame();
    game->input().newFrame();
    // No action is left in the scenario, yet by the end of this call the key is up and the release
    // is reported in this same frame.
    s.apply(*game);
    EXPECT_FALSE(game->input().key("space"));
    EXPECT_TRUE(game->input().keyReleased("space"));
}

TEST_F(ScenarioTest, MissingTargetWaitsAndIsReportedWithItsIndex) {
    sc::Scenario s = run(R"([
      {"at": 0.0, "do": "call", "type": "Counter", "op": "Click"},
      {"at": 0.0, "do": "click", "op": "Add"},
      {"at": 0.1, "do": "call", "type": "Counter", "op": "Click"}
    ])",
                         0.5);
    // The third action was due at 0.1, well inside the 0.5 s run; a count of 2 would mean it had
    // overtaken the stuck one.
    EXPECT_EQ(counter->clicks, 1) << "an action waiting for its target holds back the ones after it";
    ASSERT_TRUE(s.pendingError());
    // Indices count from zero, so the second action is number 1.
    EXPECT_NE(s.pendingError()->find("action 1 (click Add)"), std::string::npos) << *s.pendingError();
}

TEST_F(ScenarioTest, CallWithAllReachesEveryActiveComponentOfTheType) {
    Counter& second = *game->world().findPath("Logic2")->getComponent<Counter>();
    // The extra argument lets the lookup return an inactive object.
    Counter& asleep = *game->world().findPath("Asleep", true)->getComponent<Counter>();
    sc::Scenario s = run(R"([
      {"at": 0.0, "do": "call", "type": "Counter", "op": "Click"},
      {"at": 0.1, "do": "call", "type": "Counter", "op": "Click", "all": true},
      {"at": 0.2, "do": "call", "type": "Counter", "op": "Add", "arg": 4, "all": true},
      {"at": 0.3, "do": "call", "type": "Counter", "op": "Jump", "all": true}
    ])",
                         0.5);
    EXPECT_EQ(counter->clicks, 2) << "the first one without \"all\", then with it";
    EXPECT_EQ(second.clicks, 1);
    EXPECT_EQ(asleep.clicks, 0) << "an inactive object's component is left alone";
    EXPECT_EQ(counter->last, 4);
    EXPECT_EQ(second.last, 4) << "each gets the argument";
    ASSERT_TRUE(s.pendingError());
    // Counters exist in the scene, so the target type is found; it is the operation that is
    // missing, and the error names both.
    EXPECT_NE(s.pendingError()->find("action 3 (call Jump Counter): Counter has no operation 'Jump'"), std::string::npos)
        << *s.pendingError();
}

// Buttons are looked for among the enabled ones, first in scene order: one switched off and on
// again keeps its place before those that came after it.
TEST(ScenarioButtons, TheFirstEnabledButtonBoundToTheOperationIsClicked) {
    sc::test::TempAssets assets;
    assets.scene("s", R"([
      {"name": "A", "components": [{"type": "Counter"}]},
      {"name": "B", "components": [{"type": "Counter"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "ForA", "components": [{"type": "Button", "onClick": [{"target": "A", "type": "Counter", "op": "Click"}]}]},
        {"name": "ForB", "components": [{"type": "Button", "onClick": [{"target": "B", "type": "Counter", "op": "Click"}]}]}
      ]}
    ])");
    sc::Game game(sc::test::testOptions(assets.root()));
    game.registry().component<Counter>("Counter");
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::World& world = game.world();
    Counter& a = *world.findPath("A")->getComponent<Counter>();
    Counter& b = *world.findPath("B")->getComponent<Counter>();
    sc::ui::Button& forA = *world.findPath("Canvas/ForA")->getComponent<sc::ui::Button>();
    sc::ui::Button& forB = *world.findPath("Canvas/ForB")->getComponent<sc::ui::Button>();
    // Each call parses a new scenario, so an action left waiting by an earlier call cannot carry
    // over, and its time 0 is already due. The result is true when the action found a button.
    auto click = [&] {
        sc::Scenario s = sc::Scenario::parse(sc::Json::parse(R"([{"at": 0, "do": "click", "op": "Click"}])"), "test");
        game.input().newFrame();
        s.apply(game);
        game.frame();
        return !s.pendingError();
    };
    // Both buttons bind the same operation name, so the counters are what tells which one was
    // clicked.
    forA.setEnabled(false);
    EXPECT_TRUE(click());
    EXPECT_EQ(std::pair(a.clicks, b.clicks), std::pair(0, 1)) << "the switched-off button is passed over";
    forA.setEnabled(true);
    EXPECT_TRUE(click());
    // B staying at 1 shows that a single button is clicked, not every one that matches.
    EXPECT_EQ(std::pair(a.clicks, b.clicks), std::pair(1, 1)) << "switched on again, it comes first";
    // The two buttons are ruled out in different ways: one through its inactive object, the other
    // through its own enabled flag.
    forA.gameObject().setActive(false);
    forB.setEnabled(false);
    EXPECT_FALSE(click()) << "no enabled button: the action waits";
}

TEST(ScenarioParse, BadActionsNameTheirIndex) {
    // Each expected text is a fragment of the message. Where a valid action comes first, the error
    // must name index 1, which shows that the index follows the faulty action and is not fixed at
    // 0.
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"at": 0})", "a scenario is a JSON array"},
        {R"([{"at": 0, "do": "dance"}])", "action 0: unknown kind \"dance\""},
        {R"([{"at": 0, "do": "quit"}, {"do": "quit"}])", "action 1: needs a number \"at\""},
        {R"([{"at": 2, "do": "quit"}, {"at": 1, "do": "quit"}])", "action 1: actions must be in order"},
        {R"([{"at": 0, "do": "click"}])", "action 0: a click names one of"},
        {R"([{"at": 0, "do": "teleport", "tag": "Player", "to": [1, 2]}])", "action 0: \"to\" is a tag or [x, y, z]"},
        {R"([{"at": 0, "do": "pointer", "x": 1, "y": 2, "state": "hover"}])", "action 0: \"state\" is down, up or move"},
        {R"([{"at": 0, "do": "call", "type": "A", "op": "B", "arg": [1]}])", "action 0: \"arg\" must be"},
        {R"([{"at": 0, "do": "call", "type": "A", "op": "B", "all": "yes"}])", "action 0: \"all\" must be true or false"},
    };
    for (const auto& c : cases) {
        try {
            sc::Scenario::parse(sc::Json::parse(c.json), "f.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            // Searching backwards from position 0 can match only at the start, so the message has
            // to begin with the name given to parse.
            EXPECT_EQ(std::string(e.what()).rfind("f.json", 0), 0u) << e.what();
        }
    }
}

}  // namespace
