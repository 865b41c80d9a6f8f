// Every command the README gives is run here as it is written there, and the list below is checked
// against the README, so that a command added, changed or dropped there fails until it is run here.
//
// The README's commands are its code spans and the lines of its code blocks that start with
// `./play` or `build/stormcity`, and the rows of its table of scenario files, which it runs as
// `./play --headless --scenario docs/scenarios/FILE` followed by the row's flags. Each runs from
// the repository's root with:
// - the built game for `./play` (which only builds it and hands it its arguments);
// - the stores in a scratch folder (XDG_DATA_HOME), not in the user's data folder;
// - a `--trace` file moved into the scratch folder, since runs in parallel would share a /tmp path,
//   or added there to a scenario's run: it tells whether the run played every action of the file
//   (a `--seconds` too short for the scenario ends it early with status 0).

#include "app/Scenario.h"
#include "support/GameFixture.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using sc::test::kSanitized;

const std::filesystem::path kRepository = std::filesystem::path(STORMCITY_SOURCE_ASSETS).parent_path();

struct Documented {
    const char* command;  // as the README writes it
    // Placeholders of the command and what stands in for them ("F=docs/scenarios/x.json").
    std::vector<std::string> fill;
    // Also run under the sanitizers. The longer runs are left to the release build: under the
    // sanitizers they cost 7 to 9 s (the training, the walk and flight, which the scenario tests
    // play in-process there too) and 25 s and more (the missions) each.
    bool whenSanitized;
    const char* notRun;  // why a command is not run here; null: it is
};

const Documented kDocumented[] = {
    {"./play", {}, true, "opens the game's window and plays until the player closes it"},
    {"build/stormcity", {}, true, "the game's name, run as ./play"},
    {"./play ARGS...", {}, true, "a pattern: the commands below fill it in"},
    {"./play --headless --scenario F --trace T", {"F=docs/scenarios/menu-to-cutscene.json"}, true, nullptr},
    {"./play --headless --seconds 25 --trace /tmp/menu.jsonl --scenario docs/scenarios/menu-to-cutscene.json",
     {},
     true,
     nullptr},
    {"./play --headless --scene 3 --scenario docs/scenarios/walk_and_fly.json --trace /tmp/t.jsonl", {}, false, nullptr},
    {"./play --headless --scenario docs/scenarios/menu-to-cutscene.json --seconds 25", {}, true, nullptr},
    {"./play --headless --scenario docs/scenarios/cutscene-to-gameplay.json --scene 1", {}, true, nullptr},
    {"./play --headless --scenario docs/scenarios/training-course.json --seconds 75", {}, false, nullptr},
    {"./play --headless --scenario docs/scenarios/mission-one-fight.json --pref TutorialCompleted=1 --seconds 95", {}, false, nullptr},
    {"./play --headless --scenario docs/scenarios/career-background.json --pref TutorialCompleted=1 --seconds 100",
     {},
     false,
     nullptr},
    {"./play --headless --scenario docs/scenarios/drive-a-car.json --scene 3 --seconds 18", {}, false, nullptr},
    {"./play --headless --scenario docs/scenarios/fly-the-helicopter.json --scene 3 --seconds 14", {}, false, nullptr},
    {"./play --headless --scenario docs/scenarios/career-first-mission.json --pref TutorialCompleted=1 --seconds 95",
     {},
     false,
     nullptr},
    {"./play --headless --scenario docs/scenarios/showcase.json --seconds 14", {}, true, nullptr},
    {"./play --headless --scenario docs/scenarios/effects-showcase.json --pref TutorialCompleted=1 --seconds 96", {}, false, nullptr},
    {"./play --headless --scenario docs/scenarios/effects.json --pref TutorialCompleted=1 --seconds 90", {}, false, nullptr},
    {"./play --headless --scene 3 --seconds 600 --dt 0.0333333 --check-traffic", {}, false, "ten minutes of the city, some 20 s of CPU: a minute of it at 1/30 s is CityTraffic.AMinuteOfTrafficHoldsUp"},
    {"./play --headless --bot", {}, false, "the whole career: CareerBotTest plays it in-process, once"},
};

void PrintTo(const Documented& d, std::ostream* os) { *os << d.command; }

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isCommand(const std::string& text) { return text.starts_with("./play") || text.starts_with("build/stormcity"); }

// The commands of the README, in the order it gives them.
std::vector<std::string> commandsOf(const std::string& readme) {
    std::vector<std::string> commands;
    const auto add = [&](std::string command) {
        while (!command.empty() && command.back() == ' ') command.pop_back();
        if (isCommand(command) && std::find(commands.begin(), commands.end(), command) == commands.end())
            commands.push_back(command);
    };
    const std::regex span("`([^`]+)`");
    const std::regex scenarioRow(R"(^\| `([^`]+\.json)` \|.*\| `([^`]+)` \|$)");
    std::istringstream lines(readme);
    bool inBlock = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("```")) {
            inBlock = !inBlock;
            continue;
        }
        if (inBlock) {
            add(line.substr(0, line.find('#')));  // a comment follows the command
            continue;
        }
        if (std::smatch row; std::regex_match(line, row, scenarioRow))
            add("./play --headless --scenario docs/scenarios/" + row[1].str() + " " + row[2].str());
        for (auto it = std::sregex_iterator(line.begin(), line.end(), span); it != std::sregex_iterator(); ++it)
            add((*it)[1].str());
    }
    return commands;
}

std::vector<std::string> words(const std::string& command) {
    std::istringstream in(command);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::string quoted(const std::string& word) { return "'" + word + "'"; }

TEST(ReadmeCommands, EveryCommandOfTheReadmeIsListedHereAndNoOther) {
    const std::vector<std::string> inReadme = commandsOf(readFile(kRepository / "README.md"));
    std::set<std::string> listed;
    for (const Documented& d : kDocumented) listed.insert(d.command);
    for (const std::string& command : inReadme)
        EXPECT_TRUE(listed.count(command)) << "the README gives a command this test does not run: " << command;
    for (const std::string& command : listed)
        EXPECT_NE(std::find(inReadme.begin(), inReadme.end(), command), inReadme.end())
            << "the README no longer gives: " << command;
}

class ReadmeCommand : public ::testing::TestWithParam<Documented> {};

TEST_P(ReadmeCommand, EndsWithStatus0) {
    const Documented& d = GetParam();
    if (d.notRun) GTEST_SKIP() << d.notRun;
    if (kSanitized && !d.whenSanitized) GTEST_SKIP() << "run in the release build only";
    sc::test::TempAssets scratch;  // a folder of its own; its assets are not used

    std::vector<std::string> args = words(d.command);
    args.erase(args.begin());  // ./play: the built game
    for (const std::string& f : d.fill) {
        const std::string name = f.substr(0, f.find('=')), value = f.substr(f.find('=') + 1);
        std::replace(args.begin(), args.end(), name, value);
    }
    const std::filesystem::path trace = scratch.root() / "trace.jsonl";
    const auto valueOf = [&args](const std::string& flag) -> std::string* {
        const auto it = std::find(args.begin(), args.end(), flag);
        return it != args.end() && it + 1 != args.end() ? &*(it + 1) : nullptr;
    };
    if (std::string* traceArg = valueOf("--trace")) *traceArg = trace.string();
    else if (valueOf("--scenario")) args.insert(args.end(), {"--trace", trace.string()});

    std::string cmd = "cd " + quoted(kRepository.string()) + " && XDG_DATA_HOME=" + quoted(scratch.root().string()) +
                      " " STORMCITY_EXE_LAUNCHER " " + quoted(STORMCITY_EXE);
    for (const std::string& a : args) cmd += " " + quoted(a);
    const auto err = scratch.root() / "stderr.txt";
    cmd += " >/dev/null 2>" + quoted(err.string());
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << cmd;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << cmd << "\n"
                                   << readFile(err);
    const std::string* scenarioArg = valueOf("--scenario");
    if (!scenarioArg) return;
    const sc::Json actions = sc::Json::parse(readFile(kRepository / *scenarioArg));
    std::ifstream in(trace);
    int lastApplied = -1;
    for (std::string line; std::getline(in, line);) {
        const sc::Json record = sc::Json::parse(line);
        if (record["kind"] == "action") lastApplied = record["index"];
    }
    EXPECT_EQ(lastApplied + 1, static_cast<int>(actions.size()))
        << "the run ended before the scenario's action " << lastApplied + 1 << ": " << actions[lastApplied + 1].dump();
}

std::string nameOf(const ::testing::TestParamInfo<Documented>& info) {
    std::string name = std::to_string(info.index);
    for (const std::string& w : words(info.param.command))
        if (w.ends_with(".json")) name += "_" + w.substr(w.rfind('/') + 1, w.size() - w.rfind('/') - 6);
    if (name == std::to_string(info.index)) name += "_" + std::string(info.param.command);  // no scenario file
    std::string out;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        if (c != '_' || (!out.empty() && out.back() != '_')) out += c;
    }
    while (out.back() == '_') out.pop_back();
    return out;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeCommand, ::testing::ValuesIn(kDocumented), nameOf);

}  // namespace
