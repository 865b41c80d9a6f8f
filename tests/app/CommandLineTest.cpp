// The executable's command line and exit status: runs build/stormcity as a person would.

#include "app/HeadlessLoop.h"
#include "support/GameFixture.h"
#include "support/ScenarioRun.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// What one run leaves for the checks: how it ended and all it wrote to stderr. Its stdout is
// thrown away.
struct GameRun {
    // Stays -1 when the shell did not exit normally. Exit statuses run from 0 to 255, so no
    // expected status can match it by chance.
    int status = -1;
    std::string err;
};

// Runs the game with `args` (already shell-quoted by the test), headless-safe, capturing stderr.
// The stores go to the scratch folder unless `args` names a --data-dir. `shellPrefix` runs in the
// shell before the game (limits, traps).
GameRun runGame(const std::string& args, const std::filesystem::path& scratch, const std::string& shellPrefix = "") {
    // Every run in the same scratch folder overwrites this file, so its text is copied into the
    // result before returning.
    const auto errFile = scratch / "stderr.txt";
    // A plain text search, so even a case that passes an empty --data-dir keeps its own flag and
    // gets no second one.
    const std::string dataDir =
        args.find("--data-dir") == std::string::npos ? " --data-dir '" + (scratch / "data").string() + "'" : "";
    // The launcher macro must be a string literal, since it is joined to the " " next to it. The
    // prefix comes first and has to bring its own separator, as in "ulimit -f 4; ". Paths are
    // wrapped in single quotes, so they may hold spaces but not a single quote.
    const std::string cmd = shellPrefix + STORMCITY_EXE_LAUNCHER " " + std::string(STORMCITY_EXE) + " " + args + dataDir + " >/dev/null 2>'" +
                            errFile.string() + "'";
    // Waits for the game to end and returns a wait status, not the exit code, hence the decoding
    // below.
    const int raw = std::system(cmd.c_str());
    GameRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

// GoogleTest builds a new fixture for each test, so scenes, traces and stores written by one test
// are not seen by another.
class CommandLine : public ::testing::Test {
protected:
    sc::test::TempAssets assets;  // doubles as a scratch folder
    std::string assetsArg() const { return "--assets '" + assets.root().string() + "'"; }
};

// Counts occurrences that do not overlap, as each search resumes after the last match: "aa" is
// found once in "aaa". The part must not be empty, or the search would never move on.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST_F(CommandLine, BadArgumentsGiveUsageAndStatus2) {
    assets.scene("s", "[]");
    const std::string fifo = (assets.root() / "fifo.json").string();
    // Opening a FIFO for reading blocks until someone writes to it, and nobody does here, so the
    // game has to look at the kind of file before it reads.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (assets.root() / "huge.json").string();
    const std::string largest = (assets.root() / "largest.json").string();
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, sc::Scenario::kMaxFileBytes + 1);  // sparse: costs no disk
    std::ofstream(largest).close();
    // Exactly at the cap, so it must pass the size check and fail only in the parser, since a file
    // of zero bytes is not JSON.
    std::filesystem::resize_file(largest, sc::Scenario::kMaxFileBytes);

    struct Case {
        std::string args;
        std::string says;  // part of the message; empty: any message
    };
    // The numbers sit on or just past an edge: 99999999999 is above the int limit of 2147483647,
    // and 1e400 overflows a double, which ends near 1.8e308. Some values are fine alone and
    // refused for their company, such as 2340x1080 in a headless run.
    const Case cases[] = {
        {"--bogus", ""},
        {"--scene -1", "--scene: '-1' is not a whole number from 0 to 2147483647"},
        {"--scene 99999999999", "is not a whole number from 0 to 2147483647"},
        {"--dt 0", "--dt: '0' is not a number from 0.0001 to 1"},
        {"--dt nan", "--dt: 'nan' is not a number from 0.0001 to 1"},
        {"--dt inf", "'inf' is not a number from 0.0001 to 1"},
        {"--seconds abc", "'abc' is not a number above 0"},
        {"--seconds nan", "--seconds: 'nan' is not a number above 0"},
        {"--seconds inf", "'inf' is not a number above 0"},
        {"--seconds 1e400", "'1e400' is not a number above 0"},
        {"--pref MC", ""},
        {"--pref MC=x", ""},
        {"--pref =3", ""},
        {"--pref MC=99999999999", ""},
        {"--dt-jitter x", "'x' is not a whole number from 0 to 2^64 - 1"},
        {"--dt-jitter -1", "'-1' is not a whole number from 0 to 2^64 - 1"},
        {"--dt-jitter 3 --dt 0.05", ""},
        {"--screenshot inf:shot.png", "--screenshot takes T:FILE.png"},
        {"--window-size 2340", "--window-size takes WxH in pixels"},
        {"--window-size 2340x1080x3", "--window-size takes WxH in pixels"},
        {"--window-size 10x1080", "each from 64 to 16384, not '10x1080'"},
        {"--window-size 2340x1080", "--window-size sizes the window: drop --headless"},
        {"--soak 0", "--soak: '0' is not a number of careers from 1 to 2147483647"},
        {"--soak 2.5", "'2.5' is not a number of careers from 1"},
        {"--bot --scene 3", "the bot plays from the menu by itself"},
        {"--soak 2 --bot", "--soak plays its own careers: drop --bot"},
        {"--data-dir ''", "--data-dir needs a path, not an empty text"},
        {"--trace ''", "--trace needs a path, not an empty text"},
        {"--scenario ''", "--scenario needs a path, not an empty text"},
        {"--assets ''", "--assets needs a path, not an empty text"},
        {"--scenario /nonexistent/file.json", "/nonexistent/file.json: cannot be opened"},
        {"--scenario /dev/zero", "/dev/zero: is not a regular file"},
        {"--gles", "--gles chooses how a window draws: drop --headless"},
        {"--scenario '" + fifo + "'", fifo + ": is not a regular file"},
        {"--scenario '" + huge + "'", huge + ": is larger than 16 MiB"},
        {"--scenario '" + largest + "'", largest + ": not valid JSON"},  // read to the end: the cap is not one byte short
    };
    for (const Case& c : cases) {
        // The case that tests --assets must be the only one to give it, so the fixture's folder is
        // left out there.
        const std::string assetsFlag = c.args.starts_with("--assets") ? "" : assetsArg() + " ";
        // The case's arguments come last, so a bad --seconds follows a good one and must still be
        // refused. The 0.1 s keeps a run short if an argument is wrongly accepted.
        const GameRun r = runGame("--headless --seconds 0.1 " + assetsFlag + c.args, assets.root());
        EXPECT_EQ(r.status, 2) << c.args << "\n"
                               << r.err;
        EXPECT_FALSE(r.err.empty()) << c.args;
        // Searching for an empty text succeeds at position 0, so cases without a message rest on
        // the status and on stderr not being empty.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n"
                                                         << r.err;
        const std::string firstLine = r.err.substr(0, r.err.find('\n'));
        // The largest bound named in the cases, 2^64 - 1, has 20 digits. A run of 21 can only come
        // from something like the largest double printed without an exponent.
        EXPECT_FALSE(std::regex_search(firstLine, std::regex("[0-9]{21}"))) << "a bound written out in full\n"
                                                                            << firstLine;
    }
}

TEST_F(CommandLine, TraceThatCannotBeWrittenStopsTheRunWithStatus2AndOneLine) {
    // At its first record (a device that takes no data), and part way (a file size limit, whose
    // signal the shell ignores so that the write fails instead): the line names the file, the run
    // stops, and the file keeps whole records only.
    struct Case {
        const char* name;
        std::string shellPrefix;
        std::string trace;
    };
    // An ignored signal stays ignored in the programs the shell starts, so the game sees a failed
    // write instead of being killed. The limit holds for each file the run writes, stderr.txt
    // included.
    const Case cases[] = {
        {"/dev/full", "", "/dev/full"},
        {"a file past the size limit", "trap '' XFSZ; ulimit -f 4; ", (assets.root() / "trace.jsonl").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::filesystem::exists(c.trace) && c.trace == "/dev/full") GTEST_SKIP() << "no /dev/full here";
        const GameRun r = runGame("--headless --seconds 25 --assets '" + sc::test::realAssets().string() +
                                      "' --scenario '" + sc::test::scenarioFile("menu-to-cutscene.json").string() +
                                      "' --trace '" + c.trace + "'",
                                  assets.root(), c.shellPrefix);
        EXPECT_EQ(r.status, 2) << r.err;
        // Exactly once: a run that went on and complained at every record would count more.
        EXPECT_EQ(count(r.err, "cannot write the trace file " + c.trace), 1u) << r.err;
        // Reading /dev/full gives endless zero bytes with no line end, so getline would never
        // return.
        if (c.trace == "/dev/full") continue;
        std::ifstream in(c.trace);
        size_t lines = 0;
        // A record cut off by the limit would be a last line that is not complete JSON, which
        // accept reports as false without throwing.
        for (std::string line; std::getline(in, line); ++lines)
            EXPECT_TRUE(sc::Json::accept(line)) << "line " << lines << ": " << line;
        EXPECT_GT(lines, 0u) << "the records before the failure are kept";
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
    // The --pref write has to be recorded before anything else, the scene load included.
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

// The font size is a text where a number belongs, on a nested object, so the message must give the
// path from the root, Canvas/Label, and not just the name.
TEST_F(CommandLine, BadSceneStopsWithStatus2NamingFileObjectAndField) {
    assets.scene("broken", R"([{"name": "Canvas", "children": [
        {"name": "Label", "components": [{"type": "Text", "fontSize": "big"}]}]}])");
    const GameRun r = runGame("--headless --seconds 0.1 " + assetsArg(), assets.root());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("broken.json"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Canvas/Label"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("fontSize"), std::string::npos) << r.err;
}

// Two statuses are told apart: 2 for a scenario file refused on loading, 1 for a valid one whose
// action could not be carried out by the end of the run. Actions count from 0, so "fly", the
// second, is action 1.
TEST_F(CommandLine, ScenarioErrorsNameTheAction) {
    assets.scene("s", "[]");
    const auto bad = assets.root() / "bad.json";
    std::ofstream(bad) << R"([{"at": 0, "do": "quit"}, {"at": 1, "do": "fly"}])";
    GameRun r = runGame("--headless --seconds 1 " + assetsArg() + " --scenario '" + bad.string() + "'", assets.root());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("action 1: unknown kind \"fly\""), std::string::npos) << r.err;

    const auto never = assets.root() / "never.json";
    // The scene is empty, so no Play button ever appears and the click is still waiting when the
    // run ends at 1 s.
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
    // The 10 s and the seed 11 must equal those given to the loop below, or the frames differ from
    // the start.
    const GameRun r = runGame("--headless --seconds 10 --dt-jitter 11 --assets '" + sc::test::realAssets().string() +
                                  "' --scenario '" + file.string() + "' --trace '" + trace.string() + "'",
                              assets.root());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<sc::Json> fromGame;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) fromGame.push_back(sc::Json::parse(line));

    sc::GameOptions options = sc::test::testOptions(sc::test::realAssets());
    // As the executable runs headless: the local ad networks, ads closing after 5 s, downloads.
    options.ads = sc::AdNetworks::Local;
    options.adCloseAfterSeconds = 5;
    options.web = true;
    // Apart from the executable's "data" folder, so the preferences its run stored do not carry
    // over into this one.
    options.dataDir = assets.root() / "in-process";
    sc::Game game(options);
    ASSERT_TRUE(game.world().loadSceneNow(0));
    sc::Scenario scenario = sc::Scenario::load(file);
    sc::HeadlessLoop(game, &scenario).run(10, sc::jitteredStep(11));
    const std::vector<sc::Json>& fromTest = game.memoryTrace()->records();

    // Stops the test on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(fromTest.size(), fromGame.size());
    size_t actions = 0;
    for (size_t i = 0; i < fromGame.size(); ++i) {
        // Whole records are compared, time and frame number included, so a single frame of drift
        // fails.
        EXPECT_EQ(fromTest[i], fromGame[i]) << "record " << i;
        actions += fromGame[i]["kind"] == "action";
    }
    // Two runs in which nothing was clicked would match as well, so the clicks must really have
    // happened.
    EXPECT_GE(actions, 3u) << "Start, Next and CareerMode fall in the first 10 s";
}

}  // namespace
