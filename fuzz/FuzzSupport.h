#pragma once
// What the fuzz targets share: a scratch copy of the assets folder whose scene, template or graph
// files each input replaces, and a headless game over it.

#include "app/Game.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace sc::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder of its own under the system's temporary folder (one per process: libFuzzer's -jobs run
// several), holding links to the game's real asset folders and real folders for `own`, which the
// target writes.
inline std::filesystem::path scratchAssets(std::initializer_list<const char*> own) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("stormcity-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path real = STORMCITY_SOURCE_ASSETS;
    for (const fs::directory_entry& e : fs::directory_iterator(real)) {
        const std::string name = e.path().filename().string();
        bool mine = false;
        for (const char* o : own) mine = mine || name == o;
        if (mine) {
            fs::create_directories(root / name);
        } else {
            fs::create_directory_symlink(e.path(), root / name);
        }
    }
    std::atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                                 ("stormcity-fuzz-" + std::to_string(::getpid()))); });
    return root;
}

inline GameOptions headlessOptions(const std::filesystem::path& assets) {
    GameOptions o;
    o.assetsDir = assets;
    o.headless = true;
    o.echoLog = false;
    o.ads = AdNetworks::Scripted;
    return o;
}

}  // namespace sc::fuzz
