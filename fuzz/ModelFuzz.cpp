// Model files: an input is the whole of a .glb or .gltf file (the reader tells them by their first
// bytes), read with everything it holds: meshes, materials and their images, nodes, skins, clips.

#include "FuzzSupport.h"

#include "platform/data/Registry.h"
#include "platform/model/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = sc::fuzz::scratchAssets({"models"});
    const fs::path file = dir / "models" / "fuzzed.glb";
    sc::fuzz::writeFile(file, sc::fuzz::text(data, size));
    try {
        const auto model = sc::model::Model::load("fuzzed", file);
        std::vector<sc::model::NodePose> poses(model->nodes().size());
        for (const auto& clip : model->clips()) clip.sample(clip.duration * 0.5f, poses);
    } catch (const sc::DataError&) {
    }
    return 0;
}
