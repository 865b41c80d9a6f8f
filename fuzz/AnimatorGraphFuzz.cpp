// Animator graph files: an input is the text of a graph, read and checked.

#include "FuzzSupport.h"

#include "platform/anim/AnimatorController.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto graph =
            sc::anim::AnimatorController::fromJson("Fuzzed", sc::parseJsonText(sc::fuzz::text(data, size), "fuzz.json"));
        (void)graph->findState("Idle");
    } catch (const sc::DataError&) {
    }
    return 0;
}
