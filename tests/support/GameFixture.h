#pragma once
// Shared test helpers: the whole game started headless with in-memory stores and scripted ad
// networks, and throw-away asset folders for scenes written by a test.

#include "app/Game.h"
#include "platform/core/Traces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sc::test {

// A fresh assets folder under the test's temporary directory. Scenes are listed in the order
// they are added (their build index); a test writes only what it needs.
class TempAssets {
public:
    TempAssets() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("stormcity-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "prefabs");
        writeList();
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Adds a scene from its "objects" list (JSON text); returns its build index.
    int scene(const std::string& name, const std::string& objectsJson) {
        write(root_ / "scenes" / (name + ".json"), "{\"objects\": " + objectsJson + "}");
        names_.push_back(name);
        writeList();
        return int(names_.size()) - 1;
    }
    void prefab(const std::string& name, const std::string& objectJson) {
        write(root_ / "prefabs" / (name + ".json"), "{\"object\": " + objectJson + "}");
    }
    void rawFile(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root_ / relative).parent_path());
        write(root_ / relative, text);
    }

private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    void writeList() {
        std::string list = "{\"scenes\": [";
        for (size_t i = 0; i < names_.size(); ++i) list += (i ? ", \"" : "\"") + names_[i] + "\"";
        write(root_ / "scenes" / "scenes.json", list + "]}");
    }
    std::filesystem::path root_;
    std::vector<std::string> names_;
};

inline GameOptions testOptions(const std::filesystem::path& assets) {
    GameOptions o;
    o.assetsDir = assets;
    o.headless = true;
    o.echoLog = false;
    o.ads = AdNetworks::Scripted;
    return o;
}

// The game's real assets (the scenes the player sees).
inline std::filesystem::path realAssets() { return STORMCITY_SOURCE_ASSETS; }

// Copies a file or a whole folder of the real assets into the test's folder ("prefabs",
// "anim/Hero.json"), for tests of real graphs and templates. The whole "prefabs" folder brings the
// art its templates name along (models, materials, textures): its vehicles and city load with it.
inline void copyRealAssets(TempAssets& assets, const std::string& relative) {
    const std::filesystem::path to = assets.root() / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(realAssets() / relative, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (relative == "prefabs")
        for (const char* art : {"models", "materials", "textures"}) copyRealAssets(assets, art);
}

// What the effect templates draw and play with: the materials, the particle, beam and trail
// textures and the effects' sounds (for tests that copy real templates without the whole audio
// folder).
inline void copyEffectAssets(TempAssets& assets) {
    copyRealAssets(assets, "materials");
    std::filesystem::create_directories(assets.root() / "textures");
    std::filesystem::create_directories(assets.root() / "audio");
    for (const auto& entry : std::filesystem::directory_iterator(realAssets() / "textures"))
        if (const std::string name = entry.path().filename().string();
            name.rfind("Particle", 0) == 0 || name.rfind("Beam", 0) == 0 || name.rfind("Trail", 0) == 0)
            std::filesystem::copy(entry.path(), assets.root() / "textures" / entry.path().filename(),
                                  std::filesystem::copy_options::overwrite_existing);
    for (const auto& entry : std::filesystem::directory_iterator(realAssets() / "audio"))
        if (entry.path().filename().string().rfind("sfx_", 0) == 0)
            std::filesystem::copy(entry.path(), assets.root() / "audio" / entry.path().filename(),
                                  std::filesystem::copy_options::overwrite_existing);
}

// The whole file as it is on disk (empty when it cannot be read).
inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names of the analytics events in the trace, in order.
inline std::vector<std::string> eventNames(const MemoryTrace& trace) {
    std::vector<std::string> out;
    for (const Json& r : trace.records())
        if (r["kind"] == "event") out.push_back(r["name"].get<std::string>());
    return out;
}

// Log texts in the trace, in order.
inline std::vector<std::string> logTexts(const MemoryTrace& trace) {
    std::vector<std::string> out;
    for (const Json& r : trace.records())
        if (r["kind"] == "log") out.push_back(r["text"].get<std::string>());
    return out;
}

// The "ad" records (calls of the ad service's operations) named `op`, in order.
inline std::vector<Json> adCalls(const MemoryTrace& trace, const std::string& op) {
    std::vector<Json> out;
    for (const Json& r : trace.records())
        if (r["kind"] == "ad" && r["op"] == op) out.push_back(r);
    return out;
}

// The unscaled time of the first record matching `pred`, or -1.
template <class Pred>
double firstTime(const MemoryTrace& trace, Pred pred) {
    for (const Json& r : trace.records())
        if (pred(r)) return r["t"].get<double>();
    return -1;
}

}  // namespace sc::test
