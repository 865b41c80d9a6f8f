// The reader of the game's JSON files: every fault is one error naming the file, the line and the
// column, including numbers no double holds and nesting too deep for the code that walks a tree.

#include "app/Scenario.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "support/GameFixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace sc::test {
namespace {

using ::testing::HasSubstr;

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

// A template's children, `depth` levels of objects and lists, left open as a fuzzer leaves them.
std::string openChildren(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"children\": [";
    return s;
}

std::string errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const DataError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(JsonReader, FaultsNameTheFileLineAndColumn) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> mentions;
    } cases[] = {
        {"syntax error", "{\n  \"a\": 1,\n  \"b\": ]\n}", {"f.json: not valid JSON at line 3, column 8"}},
        {"number beyond a double", "{\"position\": [0,\n 1e400, 0]}", {"f.json: a number too large at line 2", "1e400"}},
        {"negative number beyond a double", "[-1e400]", {"f.json: a number too large at line 1"}},
        {"arrays nested too deep", "\n" + nested(kMaxJsonDepth + 1), {"f.json: nested deeper than 256 levels at line 2, column 257"}},
        {"objects nested 100,000 deep", nested(100000, "{\"a\": 1}"), {"f.json: nested deeper than 256 levels"}},
        {"children nested 20,000 deep", openChildren(20000), {"f.json: nested deeper than 256 levels"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = errorOf([&] { parseJsonText(c.text, "f.json"); });
        for (const std::string& m : c.mentions) EXPECT_THAT(message, HasSubstr(m));
    }
}

TEST(JsonReader, TakesTheDeepestAllowedAndBracketsInsideTexts) {
    EXPECT_EQ(parseJsonText(nested(kMaxJsonDepth), "f.json").dump().size(), size_t(2 * kMaxJsonDepth + 1));
    const Json text = parseJsonText("{\"label\": \"" + std::string(1000, '[') + "\\\"[\"}", "f.json");
    EXPECT_EQ(text["label"].get<std::string>().size(), 1002u);
    EXPECT_DOUBLE_EQ(parseJsonText("[1.7976931348623157e308]", "f.json")[0].get<double>(), 1.7976931348623157e308);
}

// The scene list and a scenario name themselves too (scenes, templates and animator graphs: in
// their own tests).
TEST(JsonReader, SceneListAndScenarioFilesNameThemselves) {
    TempAssets assets;
    const std::filesystem::path list = assets.root() / "scenes" / "scenes.json";
    assets.rawFile("scenes/scenes.json", "{\"scenes\": [1e400]}");
    EXPECT_THAT(errorOf([&] { readJsonFile(list); }), HasSubstr(list.string() + ": a number too large at line 1"));

    const std::filesystem::path scenario = assets.root() / "play.json";
    for (const std::string& arg : {std::string("1e400"), nested(100000)}) {
        std::ofstream(scenario) << R"([{"at": 0, "do": "call", "type": "A", "op": "B", "arg": )" << arg << "}]";
        const std::string message = errorOf([&] { (void)Scenario::load(scenario); });
        EXPECT_THAT(message, HasSubstr(scenario.string() + ": ")) << message;
        EXPECT_THAT(message, HasSubstr(" at line 1, column ")) << message;
    }
}

}  // namespace
}  // namespace sc::test
