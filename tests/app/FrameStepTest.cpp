// The scenarios of docs/scenarios give the same game at any frame step: each is played at 1/60 s
// and again at 1/30 s, 1/20 s and a seeded step varying between 1/90 and 1/15 s, and every run
// must tell the same story as the one at 1/60.
//
// What "the same story" is, record kind by kind (README, "Trace records"):
// - scene loads, analytics events, preference writes, ad service and SDK calls, time-scale
//   changes, opened addresses, applied scenario actions, warnings and errors, and the UI shown,
//   hidden and written outside the hero's on-screen controls: the same records in the same order
//   (kind by kind, and UI object by UI object: two timers may swap their records of one frame),
//   each within kTimeSlack of its time at 1/60. Waits resume on the first frame at or after their
//   time, so a chain of them drifts by up to a frame each, and the mission's completion check
//   polls every 2.5 s; a frame-counting fault drifts by far more.
// - animator states: every state one run holds for at least kLongestStep is entered in the other
//   run too. A state held for less than a frame (a gangster's "Shoot" in the 17 ms before his
//   agent is fast enough to "Run") is seen only where a frame falls into it.
// - audio: the same clips played and stopped on the same sources, in any order (two gangsters
//   killed by one blast may die in either order); the sounds that come with each round (shots
//   and their hits) only as played at all, since rounds are counted by frames as said below.
// - probes: the same objects, each within kPositionSlack of where it was at 1/60.
// Left out: the hero's on-screen controls (the seconds of a cooldown and the rounds left: the
// rifle fires on the first frame past its 0.2 s, so a held trigger fires fewer rounds in longer
// frames, as the game defines it), info log lines (they hold load times) and the trace's frames.
// Records in the last kEndMargin seconds of a run may fall on either side of its end.
// walk_and_fly.json is not among them: its camera-pad drag is a value per frame held for 0.15 s,
// which is 9 frames at 1/60 s but 5 (0.167 s) at 1/30 s, so the flight's pitch and path differ.

#include "app/HeadlessLoop.h"
#include "platform/prefs/Prefs.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using sc::Json;

constexpr double kTimeSlack = 2.5;                   // s
constexpr double kLongestStep = sc::kJitterLongest;  // s
constexpr double kPositionSlack = 0.5;               // m
constexpr double kEndMargin = 2 * kTimeSlack;        // s

using sc::test::kSanitized;

struct ScenarioRun {
    const char* file;
    int scene;           // build index it starts in
    bool trained;        // "TutorialCompleted" stored before the run
    double seconds;      // unscaled run time
    bool whenSanitized;  // also played under the sanitizers, where a run costs several times more
};

// As the README's table runs them. Under the sanitizers the two missions, at 25 and 46 s of CPU
// each there, are left to the release build: the training's kicks and throws at 1/20 s already
// take the paths of several physics steps in a frame.
const ScenarioRun kScenarios[] = {
    {"menu-to-cutscene.json", 0, false, 25, true},
    {"cutscene-to-gameplay.json", 1, false, 12, true},
    {"training-course.json", 0, false, 75, true},
    {"career-first-mission.json", 0, true, 95, false},
    {"mission-one-fight.json", 0, true, 95, false},
    {"effects-showcase.json", 0, true, 96, false},
};

void PrintTo(const ScenarioRun& s, std::ostream* os) { *os << s.file; }

struct Step {
    const char* name;
    sc::FrameStep (*make)();
};

const Step kSteps[] = {
    {"1/20 s", [] { return sc::fixedStep(1.0 / 20.0); }},  // the one played under the sanitizers
    {"1/30 s", [] { return sc::fixedStep(1.0 / 30.0); }},
    {"1/90..1/15 s, seed 7", [] { return sc::jitteredStep(7); }},
};

// One run's story, split as the comment at the top says.
struct Record {
    Json fields;  // without "t" and "frame"
    double t;
};
struct Outcome {
    double end = 0;                                   // unscaled s
    std::map<std::string, std::vector<Record>> flow;  // by kind; "ui" and "text" by object too
    std::map<std::string, double> heldStates;         // "object state" → longest time held, s
    std::multiset<std::string> sounds;
    std::vector<Json> probes;
};

bool underControls(const Json& r) { return r["object"].get<std::string>().starts_with("Controls/"); }

Outcome outcomeOf(const std::vector<Json>& records, double end) {
    static const std::set<std::string> flowKinds = {"scene", "event", "pref", "ad", "sdk", "timescale", "url", "action"};
    Outcome o;
    o.end = end;
    std::map<std::string, std::pair<std::string, double>> current;  // object → (state, since)
    const auto leave = [&](const std::string& object, double t) {
        auto it = current.find(object);
        if (it == current.end()) return;
        double& held = o.heldStates[object + " " + it->second.first];
        held = std::max(held, t - it->second.second);
    };
    for (const Json& r : records) {
        const std::string kind = r["kind"];
        const double t = r["t"];
        Json fields = r;
        fields.erase("t");
        fields.erase("frame");
        if (flowKinds.count(kind) || (kind == "log" && r["level"] != "info")) {
            o.flow[kind].push_back({fields, t});
        } else if ((kind == "ui" || kind == "text") && !underControls(r)) {
            o.flow[kind + " " + r["object"].get<std::string>()].push_back({fields, t});
        } else if (kind == "anim") {
            leave(r["object"], t);
            current[r["object"]] = {r["state"], t};
        } else if (kind == "audio" && t < end - kEndMargin) {
            // A sound a round (a shot, its hit) comes as often as rounds are fired: once is told.
            // The laser's bolts are rounds too: each is aimed at a frame, so where its zaps land varies.
            static const std::set<std::string> perRound = {"sfx_rifle_shot", "sfx_gangster_shot", "sfx_hit", "sfx_zap"};
            const std::string told = fields.dump();
            if (!perRound.count(fields.value("clip", "")) || !o.sounds.count(told)) o.sounds.insert(told);
        } else if (kind == "probe") {
            o.probes.push_back(r);
        }
    }
    for (const auto& [object, state] : current) leave(object, end);
    return o;
}

// Each stream of `run` tells what `base` tells up to kEndMargin before the end, in the same
// order and about the same time; anything more comes only near the end.
void expectSameFlow(const Outcome& base, const Outcome& run) {
    std::set<std::string> streams;
    for (const auto* o : {&base, &run})
        for (const auto& [stream, records] : o->flow) streams.insert(stream);
    static const std::vector<Record> none;
    for (const std::string& stream : streams) {
        const auto b = base.flow.count(stream) ? base.flow.at(stream) : none;
        const auto r = run.flow.count(stream) ? run.flow.at(stream) : none;
        size_t settled = 0;  // what the run at 1/60 s did well before its end
        while (settled < b.size() && b[settled].t < base.end - kEndMargin) ++settled;
        for (size_t i = 0; i < settled; ++i) {
            if (i >= r.size()) {
                ADD_FAILURE() << "missing " << b[i].fields.dump() << " (at " << b[i].t << " s at 1/60 s)";
                break;
            }
            if (r[i].fields != b[i].fields) {
                ADD_FAILURE() << r[i].fields.dump() << " at " << r[i].t << " s where the run at 1/60 s had "
                              << b[i].fields.dump() << " at " << b[i].t << " s";
                break;
            }
            EXPECT_NEAR(r[i].t, b[i].t, kTimeSlack) << b[i].fields.dump();
        }
        for (size_t i = settled; i < r.size(); ++i)
            EXPECT_GE(r[i].t, base.end - kEndMargin - kTimeSlack) << "more than at 1/60 s: " << r[i].fields.dump();
    }
}

Outcome play(const ScenarioRun& s, const sc::FrameStep& step) {
    sc::Game game(sc::test::testOptions(sc::test::realAssets()));
    if (s.trained) game.prefs().setInt("TutorialCompleted", 1);
    EXPECT_TRUE(game.world().loadSceneNow(s.scene));
    const sc::Scenario scenario = sc::test::playScenario(game, s.file, s.seconds, step);
    EXPECT_FALSE(game.world().failure()) << game.world().failure().value_or("");
    EXPECT_FALSE(scenario.pendingError()) << scenario.pendingError().value_or("");
    return outcomeOf(game.memoryTrace()->records(), game.world().clock().unscaledTime);
}

void expectSameStory(const Outcome& base, const Outcome& run) {
    expectSameFlow(base, run);
    for (const auto& [one, other] : {std::pair{&base, &run}, std::pair{&run, &base}})
        for (const auto& [state, held] : one->heldStates) {
            if (held < kLongestStep) continue;
            EXPECT_TRUE(other->heldStates.count(state))
                << state << " held for " << held << " s in " << (one == &base ? "the run at 1/60 s" : "this run") << " only";
        }
    EXPECT_EQ(run.sounds, base.sounds);

    ASSERT_EQ(run.probes.size(), base.probes.size());
    for (size_t k = 0; k < base.probes.size(); ++k) {
        const Json &b = base.probes[k], &r = run.probes[k];
        EXPECT_EQ(r.value("object", Json()), b.value("object", Json()));
        if (!b.contains("position") || !r.contains("position")) continue;
        double d2 = 0;
        for (int a = 0; a < 3; ++a) d2 += std::pow(r["position"][a].get<double>() - b["position"][a].get<double>(), 2);
        EXPECT_LE(std::sqrt(d2), kPositionSlack) << "probe " << k << " of " << b.value("object", Json()) << " at " << b["t"] << " s";
    }
}

class FrameStep : public ::testing::TestWithParam<ScenarioRun> {};

TEST_P(FrameStep, TheScenarioTellsTheSameStoryAtEveryStep) {
    const ScenarioRun& s = GetParam();
    if (kSanitized && !s.whenSanitized) GTEST_SKIP() << "played in the release build only";
    const Outcome base = play(s, sc::fixedStep(1.0 / 60.0));
    ASSERT_FALSE(base.flow.empty());
    for (const Step& step : kSteps) {
        if (kSanitized && &step != &kSteps[0]) break;
        SCOPED_TRACE(std::string(s.file) + " at " + step.name);
        expectSameStory(base, play(s, step.make()));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FrameStep, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<ScenarioRun>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

}  // namespace
