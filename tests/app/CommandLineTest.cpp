// The executable's command line and exit status: runs build/stormcity as a person would.

#include "app/HeadlessLoop.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

struct GameRun {
    int status = -1;
    std::string err;
};

// Runs the game with `args` (already shell-quoted by the test), headless-safe, capturing stderr.
GameRun runGame(const std::string& args, const std::filesystem::path& scratch) {
    const auto errFile = scratch / "stderr.txt";
    const std::string cmd = std::string(STORMCITY_EXE) + " " + args + " --data-dir '" + (scratch / "data").string() +
                            "' >/dev/null 2>'" + errFile.string() + "'";
    const int raw = std::system(cmd.c_str());
    GameRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

class CommandLine : public ::testing::Test {
protected:
    sc::test::TempAssets assets;  // doubles as a scratch folder
    std::string assetsArg() const { return "--assets '" + assets.root().string() + "'"; }
};

TEST_F(CommandLine, BadArgumentsGiveUsageAndStatus2) {
    assets.scene("s", "[]");
    for (const char* args : {"--bogus", "--scene -1", "--dt 0", "--seconds abc", "--pref MC", "--pref MC=x",
                             "--pref =3", "--pref MC=99999999999", "--scenario /nonexistent/file.json",
                             "--dt-jitter x", "--dt-jitter -1", "--dt-jitter 3 --dt 0.05"}) {
        const GameRun r = runGame(std::string("--headless --seconds 0.1 ") + assetsArg() + " " + args, assets.root());
        EXPECT_EQ(r.status, 2) << args << "\n" << r.err;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

TEST_F(CommandLine, HeadlessRunWritesTheTraceAndStoresPrefs) {
    assets.scene("s", R"([{"name": "Root"}])");
    const auto trace = assets.root() / "trace.jsonl";
    const GameRun r = runGame("--headless --seconds 0.5 --pref MC=2 " + assetsArg() + " --trace '" + trace.string() + "'",
                          assets.root());
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(trace);
    std::vector<sc::Json> records;
    for (std::string line; std::getline(in, line);) records.push_back(sc::Json::parse(line));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()["kind"], "pref");
    EXPECT_EQ(records.front()["key"], "MC");
    EXPECT_EQ(records.front()["value"], 2);
    bool scene = false;
    for (auto& rec : records) {
        EXPECT_TRUE(rec.contains("t") && rec.contains("frame") && rec.contains("kind")) << rec.dump();
        scene = scene || (rec["kind"] == "scene" && rec["index"] == 0 && rec["name"] == "s");
    }
    EXPECT_TRUE(scene);
}

TEST_F(CommandLine, BadSceneStopsWithStatus2NamingFileObjectAndField) {
    assets.scene("broken", R"([{"name": "Canvas", "children": [
        {"name": "Label", "components": [{"type": "Text", "fontSize": "big"}]}]}])");
    const GameRun r = runGame("--headless --seconds 0.1 " + assetsArg(), assets.root());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Canvas/Label"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("fontSize"), std::string::npos) << r.err;
}

TEST_F(CommandLine, ScenarioErrorsNameTheAction) {
    assets.scene("s", "[]");
    const auto bad = assets.root() / "bad.json";
    std::ofstream(bad) << R"([{"at": 0, "do": "quit"}, {"at": 1, "do": "fly"}])";
    GameRun r = runGame("--headless --seconds 1 " + assetsArg() + " --scenario '" + bad.string() + "'", assets.root());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("action 1: unknown kind \"fly\""), std::string::npos) << r.err;

    const auto never = assets.root() / "never.json";
    std::ofstream(never) << R"([{"at": 0.1, "do": "click", "button": "Play"}])";
    r = runGame("--headless --seconds 1 " + assetsArg() + " --scenario '" + never.string() + "'", assets.root());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("action 0 (click Play)"), std::string::npos) << r.err;
}

TEST_F(CommandLine, TheGameAndTheTestsPlayAScenarioFrameForFrame) {
    // The menu's first clicks at a seeded varying step: the executable and a test's run of the
    // same loop write the same records in the same frames.
    const auto file = sc::test::scenarioFile("menu-to-cutscene.json");
    const auto trace = assets.root() / "trace.jsonl";
    const GameRun r = runGame("--headless --seconds 10 --dt-jitter 11 --assets '" + sc::test::realAssets().string() +
                                  "' --scenario '" + file.string() + "' --trace '" + trace.string() + "'",
                              assets.root());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<sc::Json> fromGame;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) fromGame.push_back(sc::Json::parse(line));

    sc::GameOptions options = sc::test::testOptions(sc::test::realAssets());
    options.ads = sc::AdNetworks::None;
    options.dataDir = assets.root() / "in-process";
    sc::Game game(options);
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::Scenario scenario = sc::Scenario::load(file);
    sc::HeadlessLoop(game, &scenario).run(10, sc::jitteredStep(11));
    const std::vector<sc::Json>& fromTest = game.memoryTrace()->records();

    ASSERT_EQ(fromTest.size(), fromGame.size());
    size_t actions = 0;
    for (size_t i = 0; i < fromGame.size(); ++i) {
        EXPECT_EQ(fromTest[i], fromGame[i]) << "record " << i;
        actions += fromGame[i]["kind"] == "action";
    }
    EXPECT_GE(actions, 3u) << "Start, Next and CareerMode fall in the first 10 s";
}

}  // namespace
