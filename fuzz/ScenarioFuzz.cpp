// Scenario files: an input is the text of a scenario, read and checked; one that passes is played
// for a few frames against a headless game with an empty scene.

#include "FuzzSupport.h"

#include "app/Scenario.h"
#include "platform/core/World.h"
#include "platform/data/JsonReader.h"

#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<sc::Game> gGame;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path assets = sc::fuzz::scratchAssets({"scenes"});
    sc::fuzz::writeFile(assets / "scenes" / "scenes.json", R"({"scenes": ["empty"]})");
    sc::fuzz::writeFile(assets / "scenes" / "empty.json",
                        R"({"objects": [{"name": "Player", "tag": "Player"}, {"name": "Camera", "tag": "MainCamera"}]})");
    gGame = std::make_unique<sc::Game>(sc::fuzz::headlessOptions(assets));
    gGame->world().loadSceneNow(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sc::Scenario scenario;
    try {
        scenario = sc::Scenario::parse(sc::parseJsonText(sc::fuzz::text(data, size), "fuzz.json"), "fuzz.json");
    } catch (const std::runtime_error&) {
        return 0;  // a clear error: what a bad file must give
    }
    for (int i = 0; i < 5; ++i) {
        scenario.apply(*gGame);
        gGame->frame(1.0 / 30.0);
    }
    return 0;
}
