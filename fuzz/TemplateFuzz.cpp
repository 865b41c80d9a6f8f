// Template files: an input is the text of a template that a one-object scene spawns, in a game
// of its own for each input (a template is read once and then cached by its game).

#include "FuzzSupport.h"

#include "platform/core/World.h"

namespace {

std::filesystem::path gAssets;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gAssets = sc::fuzz::scratchAssets({"scenes"});
    sc::fuzz::writeFile(gAssets / "scenes" / "scenes.json", R"({"scenes": ["fuzz"]})");
    sc::fuzz::writeFile(gAssets / "scenes" / "fuzz.json",
                        R"({"objects": [{"name": "Root", "children": [{"name": "Copy", "prefab": "Fuzzed"}]}]})");
    std::filesystem::remove(gAssets / "prefabs");
    std::filesystem::create_directories(gAssets / "prefabs");
    // The real templates beside the fuzzed one, so that it may name them.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(STORMCITY_SOURCE_ASSETS) / "prefabs"))
        std::filesystem::create_symlink(e.path(), gAssets / "prefabs" / e.path().filename());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sc::fuzz::writeFile(gAssets / "prefabs" / "Fuzzed.json", sc::fuzz::text(data, size));
    sc::Game game(sc::fuzz::headlessOptions(gAssets));
    if (game.world().loadSceneNow(0)) {
        for (int i = 0; i < 3; ++i) game.frame(1.0 / 30.0);
    }
    return 0;
}
