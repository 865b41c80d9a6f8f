/*
 * Checks the Animator's state graph at three levels: a small graph made for exact timing, broken
 * graphs that must stop a scene from loading, and the game's own hero graph. The tests write or
 * copy a graph, load a scene that names it, set parameters and advance frames. They then compare
 * the current state, the states recorded in the trace and the logged warnings. The parameters must
 * be set before the frame that is to act on them, since transitions are taken as frames run, while
 * play and crossFade act at once.
 */
#include "AnimTestSupport.h"

#include "platform/anim/AnimatorController.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

namespace {

using sc::anim::Animator;

// A: single shot of 1 s. Go (trigger) → B and Flag → C, in that order; B goes back to A at half
// its length; C to A once Speed > 1; D from any state when Count is 3.
const char* kGraph = R"({
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "Go", "type": "trigger"},
                 {"name": "Flag", "type": "bool"}, {"name": "Count", "type": "int", "default": 0}],
  "states": [{"name": "A", "length": 1.0, "loop": false}, {"name": "B", "length": 1.0},
             {"name": "C", "length": 2.0}, {"name": "D"}],
  "transitions": [
    {"from": "Any", "to": "D", "duration": 0, "conditions": [{"parameter": "Count", "mode": "Equals", "threshold": 3}]},
    {"from": "A", "to": "B", "duration": 0, "conditions": [{"parameter": "Go", "mode": "If"}]},
    {"from": "A", "to": "C", "duration": 0, "conditions": [{"parameter": "Flag", "mode": "If"}]},
    {"from": "B", "to": "A", "duration": 0, "exitTime": 0.5},
    {"from": "C", "to": "A", "duration": 0.2, "exitTime": 0.5, "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 1}]}
  ]})";

class AnimatorTest : public ::testing::Test {
protected:
    // Files come first, then the game, because loading the scene reads the graph. The frame that
    // follows lets the Animator settle in state A before a test touches it. Loading is checked
    // with EXPECT, as ASSERT cannot be used in a function that returns a value.
    Animator& start(const std::string& graph = kGraph) {
        sc::test::writeGraph(assets_, "G", graph);
        // The Animator sits on a child object, so the trace and the warnings have to give the full
        // path "Char/Body".
        assets_.scene("s", R"([{"name": "Char", "children": [{"name": "Body",
                                 "components": [{"type": "Animator", "controller": "G"}]}]}])");
        game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
        EXPECT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
        game_->frame();
        return *game_->world().findObjectOfType<Animator>();
    }
    // Lists the states entered, in order, from the trace. The starting state is not among them: a
    // run from A to B to D gives just "B" and "D".
    std::vector<std::string> states() const {
        std::vector<std::string> out;
        for (const sc::Json& r : game_->memoryTrace()->records())
            if (r["kind"] == "anim") out.push_back(r["state"].get<std::string>());
        return out;
    }
    // The game uses these files, so they are declared first and destroyed last.
    sc::test::TempAssets assets_;
    std::unique_ptr<sc::Game> game_;
};

TEST_F(AnimatorTest, DampedFloatFollowsSmoothDampStepByStepAndSettles) {
    Animator& a = start();
    const int speed = Animator::stringToHash("Speed");
    float expected = 0, velocity = 0;
    for (int i = 0; i < 90; ++i) {
        // Mixed step lengths show that damping uses the dt it is given and not a fixed one. The 90
        // steps add up to 1.6 s, 16 times the smoothing time of 0.1 s, which is ample for settling
        // near 1.5.
        const float dt = i % 3 == 0 ? 0.02f : 1.0f / 60;
        a.setFloat(speed, 1.5f, 0.1f, dt);
        // The reference keeps its velocity from step to step, so the values match only if the
        // Animator also remembers one for the parameter.
        expected = sc::math::smoothDamp(expected, 1.5f, velocity, 0.1f, dt);
        ASSERT_FLOAT_EQ(a.getFloat("Speed"), expected) << "step " << i;
    }
    EXPECT_NEAR(a.getFloat(speed), 1.5f, 1e-3f);
    // A plain set lands at once and forgets the velocity: the next damped step starts at rest.
    a.setFloat("Speed", 0.0f);
    a.setFloat("Speed", 0.0f, 0.1f, 1.0f / 60);
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0.0f);
}

TEST_F(AnimatorTest, HashIsStableFnv1a) {
    // The empty string leaves FNV-1a at its 32-bit starting value. That is too large for an int,
    // so the cast turns it into -2128831035, and hashes in general may be negative.
    EXPECT_EQ(Animator::stringToHash(""), int(2166136261u));
    EXPECT_EQ(Animator::stringToHash("a"), int(0xe40c292cu));
    EXPECT_NE(Animator::stringToHash("Speed"), Animator::stringToHash("speed"));
}

TEST_F(AnimatorTest, TriggerIsConsumedOnceAndWaitsWhileNothingUsesIt) {
    Animator& a = start();
    a.setTrigger("Go");
    game_->frame();
    EXPECT_EQ(a.currentStateName(), "B");
    EXPECT_FALSE(a.getBool("Go")) << "the transition consumed it";
    // B lasts 1 s and leaves at half its length, so 0.6 s is enough to pass its exit point at 0.5
    // s.
    game_->runFor(0.6);
    EXPECT_EQ(a.currentStateName(), "A") << "B's exit time sends it back";
    game_->runFor(0.5);
    EXPECT_EQ(a.currentStateName(), "A") << "a consumed trigger does not fire again";

    a.setBool("Flag", true);
    game_->frame();
    ASSERT_EQ(a.currentStateName(), "C");
    a.setTrigger(Animator::stringToHash("Go"));
    // C can only leave while Speed is above 1, and Speed is still 0, so C remains current and the
    // trigger stays unused.
    game_->runFor(0.5);
    EXPECT_TRUE(a.getBool("Go")) << "no transition of C uses it, so it stays set";
    a.resetTrigger("Go");
    EXPECT_FALSE(a.getBool("Go"));
}

TEST_F(AnimatorTest, FirstMatchingTransitionInFileOrderWinsAndOnlyOnePerFrame) {
    Animator& a = start();
    // Both transitions out of A are open in the same frame. Go's is listed before Flag's, so B
    // must win.
    a.setTrigger("Go");
    a.setBool("Flag", true);
    game_->frame();
    EXPECT_EQ(a.currentStateName(), "B");
    // A bool is a lasting value: unlike a trigger, it is not cleared by transitions.
    EXPECT_TRUE(a.getBool("Flag"));
    // Any-state D is listed first: it wins over everything, and is not re-entered while current.
    a.setInteger("Count", 3);
    game_->frame();
    EXPECT_EQ(a.currentStateName(), "D");
    // Count remains 3 for this whole second, so if D could be entered again from itself, the trace
    // would show more than one "D".
    game_->runFor(1.0);
    EXPECT_EQ(states(), (std::vector<std::string>{"B", "D"}));
}

TEST_F(AnimatorTest, ExitTimeOfALoopingStateIsMetOncePerLoop) {
    Animator& a = start();
    a.setBool("Flag", true);
    game_->frame();
    ASSERT_EQ(a.currentStateName(), "C");  // 2 s a loop, exit at 0.5 → 1 s, 3 s, ...
    a.setBool("Flag", false);              // so that A stays once it is back there
    // The exit point at 1 s passes while Speed is still 0, so the condition fails there and C runs
    // on.
    game_->runFor(1.2);
    a.setFloat("Speed", 2.0f);  // true only after the first exit point has passed
    game_->runFor(1.6);         // to 2.8 s: not yet the next exit point
    EXPECT_EQ(a.currentStateName(), "C");
    // About 2.8 s in a state 2 s long gives 1.4: the whole part counts finished loops and the rest
    // is the place in the current one.
    EXPECT_GT(a.normalizedTime(), 1.0f) << "a looping state's time is not wrapped";
    game_->runFor(0.3);  // passes 3 s
    EXPECT_EQ(a.currentStateName(), "A");
    // The blend takes 0.2 s and began at 3 s. At about 3.1 s it is half done, so the new state is
    // already current while the old one is still reported as previous.
    EXPECT_TRUE(a.isInTransition());
    EXPECT_EQ(a.previousStateName(), "C");
}

TEST_F(AnimatorTest, PlayJumpsAtOnceAndDoesNotRestartTheCurrentState) {
    Animator& a = start();
    a.play("C");
    EXPECT_EQ(a.currentStateName(), "C");
    EXPECT_EQ(a.currentStateHash(), Animator::stringToHash("C"));
    EXPECT_FALSE(a.isInTransition());
    game_->runFor(0.5);
    const float t = a.stateTime();
    // Playing the state that is already current leaves its time alone, and it adds no second "C"
    // to the trace, as the list at the end of the test confirms.
    a.play("C");
    EXPECT_FLOAT_EQ(a.stateTime(), t);

    a.crossFade("D", 0.2f);
    EXPECT_TRUE(a.isInTransition());
    EXPECT_EQ(a.previousStateName(), "C");
    game_->runFor(0.1);
    // Half of the 0.2 s fade has passed. The tolerance of 0.1 equals 0.02 s, a little more than
    // one frame of 1/60 s.
    EXPECT_NEAR(a.transitionProgress(), 0.5f, 0.1f);
    game_->runFor(0.2);
    EXPECT_FALSE(a.isInTransition());
    // Progress rests at 1 when no transition is running, so it does not by itself tell whether a
    // fade has just ended or never began.
    EXPECT_FLOAT_EQ(a.transitionProgress(), 1.0f);

    a.speed = 2;  // the animator's rate scales state time
    const float before = a.stateTime();
    // 0.5 s of game time at rate 2 moves the state on by 1 s.
    game_->runFor(0.5);
    EXPECT_NEAR(a.stateTime() - before, 1.0f, 0.05f);

    // The scene's "play" operation does the same.
    std::string error;
    ASSERT_TRUE(game_->registry().callOperation(a, "play", sc::Value{std::string("B")}, &error)) << error;
    EXPECT_EQ(a.currentStateName(), "B");
    for (const sc::Json& r : game_->memoryTrace()->records()) {
        if (r["kind"] == "anim") {
            EXPECT_EQ(r["object"], "Char/Body");
        }
    }
    // One entry for each change, whether it came from play, crossFade or the operation.
    EXPECT_EQ(states(), (std::vector<std::string>{"C", "D", "B"}));
}

TEST_F(AnimatorTest, UnknownNamesAndWrongTypesWarnOncePerName) {
    Animator& a = start();
    for (int i = 0; i < 3; ++i) {
        a.setFloat("Sped", 1);
        // The plain and the damped set, and the read below, share one warning because they use the
        // same unknown name.
        a.setFloat("Sped", 1, 0.1f, 0.02f);
        EXPECT_EQ(a.getFloat("Sped"), 0);
        a.setBool("Speed", true);  // a float, not a bool
        a.setTrigger("Flag");      // a bool, not a trigger
        a.play("Nowhere");
        // A hash cannot be turned back into a name, so the warning can only give the number.
        a.setFloat(12345, 1.0f);
    }
    game_->frame();
    const auto logs = sc::test::logTexts(*game_->memoryTrace());
    EXPECT_EQ(sc::test::countContaining(logs, "'Sped'"), 1);
    EXPECT_EQ(sc::test::countContaining(logs, "'Speed' is a float"), 1);
    EXPECT_EQ(sc::test::countContaining(logs, "'Flag' is a bool"), 1);
    EXPECT_EQ(sc::test::countContaining(logs, "no state 'Nowhere'"), 1);
    EXPECT_EQ(sc::test::countContaining(logs, "hash 12345"), 1);
    // Five different mistakes over three rounds give five lines in all: "Sped", "Speed", "Flag",
    // "Nowhere" and the hash.
    EXPECT_EQ(sc::test::countContaining(logs, "Animator on 'Char/Body'"), 5);
    EXPECT_EQ(a.currentStateName(), "A");
    // The refused trigger call must not have set the bool that has this name.
    EXPECT_FALSE(a.getBool("Flag"));
}

TEST_F(AnimatorTest, WithoutAGraphEverythingIsIgnoredWithAWarning) {
    // This scene names no controller, so the fixture's start(), which writes a graph, is not used.
    assets_.scene("s", R"([{"name": "Bare", "components": [{"type": "Animator"}]}])");
    game_ = std::make_unique<sc::Game>(sc::test::testOptions(assets_.root()));
    ASSERT_TRUE(game_->world().loadSceneNow(0));
    Animator& a = *game_->world().findObjectOfType<Animator>();
    a.setFloat("Speed", 1);
    a.setFloat("Speed", 1);
    a.play("Idle");
    game_->runFor(0.1);
    EXPECT_EQ(a.currentStateName(), "");
    EXPECT_FALSE(a.hasParameter("Speed"));
    // One warning for "Speed", whose second set is silent, and one for "Idle".
    EXPECT_EQ(sc::test::countContaining(sc::test::logTexts(*game_->memoryTrace()), "no graph"), 2);
}

struct BadGraph {
    const char* json;
    // Usually the path of the faulty part within the JSON, with lists counted from 0, so the
    // second state is states[1].
    const char* member;  // what the message must name
};

class BadGraphTest : public ::testing::TestWithParam<BadGraph> {};

TEST_P(BadGraphTest, LoadErrorNamesTheFileAndTheMember) {
    sc::test::TempAssets assets;
    sc::test::writeGraph(assets, "Broken", GetParam().json);
    assets.scene("s", R"([{"name": "Char", "components": [{"type": "Animator", "controller": "Broken"}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    // A broken graph fails the whole scene load instead of leaving an Animator without a graph.
    ASSERT_FALSE(game.world().loadSceneNow(0));
    const std::string message = game.world().failure().value_or("");
    // The message must lead from the scene file through the component's field to the graph file
    // and the place in it, so that an author can find the mistake from this text alone.
    EXPECT_NE(message.find("s.json"), std::string::npos) << message;
    EXPECT_NE(message.find("field 'controller'"), std::string::npos) << message;
    EXPECT_NE(message.find("anim/Broken.json"), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().member), std::string::npos) << message;
}

// The cases go from text that cannot be parsed to graphs that parse but break a rule: unknown
// members or names, repeated state names, a length of 0, transitions that nothing would start, and
// conditions whose mode does not suit the parameter or lacks its threshold. The number 1e400 is
// well-formed JSON but beyond the largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Animator, BadGraphTest,
    ::testing::Values(
        BadGraph{"{not json", "not valid JSON"},
        BadGraph{R"({"states": [{"name": "A", "length": 1e400}]})", "a number too large at line 1"},
        BadGraph{R"({"states": []})", "states: the graph needs at least one state"},
        BadGraph{R"({"states": [{"name": "A"}], "extra": 1})", "extra: unknown member"},
        BadGraph{R"({"parameters": [{"name": "S", "type": "double"}], "states": [{"name": "A"}]})", "parameters[0].type"},
        BadGraph{R"({"states": [{"name": "A"}, {"name": "B", "length": 0}]})", "states[1].length"},
        BadGraph{R"({"states": [{"name": "A"}], "defaultState": "Z"})", "defaultState: no state 'Z'"},
        BadGraph{R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "Z", "exitTime": 1}]})",
                 "transitions[0].to: no state 'Z'"},
        BadGraph{R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": ["A", 3], "to": "B", "exitTime": 1}]})",
                 "transitions[0].from[1]"},
        BadGraph{R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
                 "transitions[0]: a transition needs a condition or an exit time"},
        BadGraph{R"({"parameters": [{"name": "S", "type": "float"}], "states": [{"name": "A"}, {"name": "B"}],
                     "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "Sp", "mode": "If"}]}]})",
                 "transitions[0].conditions[0].parameter: no parameter 'Sp'"},
        BadGraph{R"({"parameters": [{"name": "S", "type": "float"}], "states": [{"name": "A"}, {"name": "B"}],
                     "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "S", "mode": "If"}]}]})",
                 "transitions[0].conditions[0].mode"},
        BadGraph{R"({"parameters": [{"name": "S", "type": "float"}], "states": [{"name": "A"}, {"name": "B"}],
                     "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "S", "mode": "Less"}]}]})",
                 "transitions[0].conditions[0].threshold: missing"},
        BadGraph{R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1].name"}));

TEST(AnimatorAssets, MissingGraphAndBadNameAreNamed) {
    // Common file systems allow 255 bytes in a file name, so a name of 300 cannot exist as a file.
    const std::string tooLong(300, 'g');
    for (const char* name : {"Missing", "../Hero", tooLong.c_str()}) {
        sc::test::TempAssets assets;
        assets.scene("s", std::string(R"([{"name": "Char", "components": [{"type": "Animator", "controller": ")") + name +
                              R"("}]}])");
        sc::Game game(sc::test::testOptions(assets.root()));
        ASSERT_FALSE(game.world().loadSceneNow(0));
        // Only the first 32 characters are looked for, so the message may shorten a long name. The
        // two short names are still compared whole.
        EXPECT_NE(game.world().failure()->find(std::string(name).substr(0, 32)), std::string::npos)
            << *game.world().failure();
    }
}

// The game's hero graph: the parameters the locomotion and the powers set lead to their states.
struct HeroCase {
    // Parameters that a case does not list keep the defaults of the hero graph.
    std::vector<std::pair<const char*, float>> floats;
    std::vector<std::pair<const char*, bool>> bools;
    const char* state;
};

class HeroGraphTest : public ::testing::TestWithParam<HeroCase> {};

TEST_P(HeroGraphTest, ParametersReachTheirState) {
    sc::test::TempAssets assets;
    // Uses the graph the game ships with, so a change to that asset can fail these cases without
    // any change to the code.
    sc::test::copyRealAssets(assets, "anim/Hero.json");
    assets.scene("s", R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    Animator& a = *game.world().findObjectOfType<Animator>();
    // The 60 frames give passing states time to end. With Jump set and Grounded false, for
    // example, the graph has to get through the jump and come to rest in "Fall".
    for (int i = 0; i < 60; ++i) {  // set every frame, as the hero's components do
        for (auto [n, v] : GetParam().floats) a.setFloat(n, v);
        for (auto [n, v] : GetParam().bools) a.setBool(n, v);
        game.frame();
    }
    EXPECT_EQ(a.currentStateName(), GetParam().state);
    // An empty log also proves that the graph has all the parameters named here with the right
    // types, as a wrong name or type would have warned.
    EXPECT_TRUE(sc::test::logTexts(*game.memoryTrace()).empty());
}

// Many cases set two parameters at once to fix which one wins: a kick shows over aiming, aiming
// over a hammer recall, and a light throw over flying. Speed alone leads through walk, run and
// sprint at 0.15, 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Hero, HeroGraphTest,
    ::testing::Values(HeroCase{{}, {}, "Idle"}, HeroCase{{{"Speed", 0.15f}}, {}, "Walk"},
                      HeroCase{{{"Speed", 1.0f}}, {}, "Run"}, HeroCase{{{"Speed", 2.0f}}, {}, "Sprint"},
                      HeroCase{{{"Speed", 1.0f}}, {{"Jump", true}, {"Grounded", false}}, "Fall"},  // tuck, then falling
                      HeroCase{{}, {{"Grounded", false}}, "Fall"}, HeroCase{{}, {{"Fly", true}}, "Fly"},
                      HeroCase{{{"V", 1.0f}}, {{"Fly", true}}, "FlyMove"},
                      HeroCase{{{"Speed", 1.0f}}, {{"Aim", true}}, "Aim"},
                      // Aiming shows from the air too; an "Aim" left set without aiming lets a jump go on.
                      HeroCase{{}, {{"Aiming", true}, {"Jump", true}, {"Grounded", false}}, "Aim"},
                      HeroCase{{}, {{"Aim", true}, {"Jump", true}, {"Grounded", false}}, "Fall"},
                      HeroCase{{}, {{"Aiming", true}, {"Kick", true}}, "Kick"},
                      HeroCase{{}, {{"Aiming", true}, {"HammerReturn", true}}, "Aim"},  // a recall lasts
                      HeroCase{{}, {{"Aim", true}, {"Throw", true}}, "Throw"},
                      HeroCase{{}, {{"HammerReturn", true}}, "HammerReturn"},
                      HeroCase{{{"Speed", 1.0f}}, {{"Kick", true}}, "Kick"},
                      HeroCase{{}, {{"Fly", true}, {"LightThrow", true}}, "LightThrow"},
                      HeroCase{{}, {{"SkyLight", true}}, "SkyLight"}, HeroCase{{}, {{"Wave", true}}, "Wave"}));

TEST(HeroGraph, AJumpLandsAndAPowerGoesBackToWhatTheHeroDoes) {
    sc::test::TempAssets assets;
    sc::test::copyRealAssets(assets, "anim/Hero.json");
    assets.scene("s", R"([{"name": "Hero", "components": [{"type": "Animator", "controller": "Hero"}]}])");
    sc::Game game(sc::test::testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0));
    Animator& a = *game.world().findObjectOfType<Animator>();
    a.setBool("Jump", true);
    // A single frame is enough to enter "Jump", and "Jump" must be seen before the hero leaves the
    // ground.
    game.frame();
    EXPECT_EQ(a.currentStateName(), "Jump");
    a.setBool("Grounded", false);
    // Long enough for the jump state to finish, so that being off the ground now shows as falling.
    game.runFor(0.8);
    EXPECT_EQ(a.currentStateName(), "Fall");
    a.setBool("Grounded", true);
    // Jump has to be cleared along with landing, or it would still ask for a jump once the hero is
    // on the ground.
    a.setBool("Jump", false);
    game.frame();
    EXPECT_EQ(a.currentStateName(), "Land");
    game.runFor(1.0);
    EXPECT_EQ(a.currentStateName(), "Idle");

    a.setBool("Fly", true);
    game.runFor(0.1);
    a.setBool("Kick", true);
    // The kick lasts as long as its bool is set, so it must still be showing after a full second.
    game.runFor(1.0);
    EXPECT_EQ(a.currentStateName(), "Kick");
    a.setBool("Kick", false);
    // The way back takes two transitions, from "Kick" to "Idle" and on to "Fly". Only one is taken
    // in a frame, so a single frame would not be enough here.
    game.runFor(0.1);
    EXPECT_EQ(a.currentStateName(), "Fly") << "back to flying through Idle";
}

}  // namespace
