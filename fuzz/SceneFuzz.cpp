// Scene files: an input is the text of a scene (objects built from the game's real templates,
// components and fields), loaded and run for a few frames in a headless game. A bad file must
// give one error and leave the world as it was, never crash or hang.

#include "FuzzSupport.h"

#include "platform/core/World.h"

#include <memory>

namespace {

std::filesystem::path gAssets;
std::unique_ptr<sc::Game> gGame;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gAssets = sc::fuzz::scratchAssets({"scenes"});
    sc::fuzz::writeFile(gAssets / "scenes" / "scenes.json", R"({"scenes": ["empty", "fuzz"]})");
    sc::fuzz::writeFile(gAssets / "scenes" / "empty.json", R"({"objects": []})");
    gGame = std::make_unique<sc::Game>(sc::fuzz::headlessOptions(gAssets));
    gGame->world().loadSceneNow(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sc::fuzz::writeFile(gAssets / "scenes" / "fuzz.json", sc::fuzz::text(data, size));
    if (gGame->world().loadSceneNow(1)) {
        for (int i = 0; i < 3; ++i) gGame->frame(1.0 / 30.0);
    }
    // Back to the empty scene, so every input starts from the same world.
    gGame->world().loadSceneNow(0);
    gGame->frame(1.0 / 30.0);
    return 0;
}
