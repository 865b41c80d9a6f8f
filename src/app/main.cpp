// stormcity: the game. See README.md for the command line, the scenario actions and the trace.

#include "app/Game.h"
#include "app/Scenario.h"
#include "platform/prefs/DataDir.h"
#include "platform/prefs/Prefs.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct PrefSetting {
    std::string key;
    int value;
};

// "KEY=INT" with a whole 32-bit value; nullopt otherwise.
std::optional<PrefSetting> parsePref(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    PrefSetting p{text.substr(0, eq), 0};
    const char* first = text.data() + eq + 1;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, p.value);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return p;
}

int usageError(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "stormcity: %s\n\n%s", message.c_str(), app.help().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Storm City: a caped hero, a city of gangsters and a career of missions."};
    app.name("stormcity");
    bool headless = false;
    int scene = 0;
    double seconds = 0;
    double dt = 1.0 / 60.0;
    std::string dataDir, scenarioFile, traceFile, assetsDir;
    std::vector<std::string> prefArgs;
    app.add_flag("--headless", headless, "Run without a window or audio device, frames of --dt as fast as the CPU allows");
    app.add_option("--scene", scene, "Start in the scene with this build index (0 menu, 1 cut-scene, 2 training, 3 gameplay)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seconds", seconds, "Stop after this many seconds of unscaled run time")->check(CLI::PositiveNumber);
    app.add_option("--dt", dt, "Headless frame step in seconds (default 1/60)")->check(CLI::Range(0.0001, 1.0));
    app.add_option("--data-dir", dataDir, "Folder of the preference and analytics stores (default the user's data folder)");
    app.add_option("--pref", prefArgs, "Store preference KEY=INT before the first frame (repeatable)");
    app.add_option("--scenario", scenarioFile, "Drive the run with the timed actions of this JSON file");
    app.add_option("--trace", traceFile, "Write what happens, one JSON line per record, to this file");
    app.add_option("--assets", assetsDir, "Folder of scenes and templates (default: found next to the game)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(app, e.what());
    }

    std::vector<PrefSetting> prefs;
    for (const std::string& p : prefArgs) {
        auto parsed = parsePref(p);
        if (!parsed) return usageError(app, "--pref takes KEY=INT with a whole 32-bit number, not '" + p + "'");
        prefs.push_back(*parsed);
    }

    std::unique_ptr<sc::FileTrace> trace;
    std::optional<sc::Scenario> scenario;
    try {
        if (!traceFile.empty()) trace = std::make_unique<sc::FileTrace>(traceFile);
        if (!scenarioFile.empty()) scenario = sc::Scenario::load(scenarioFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stormcity: %s\n", e.what());
        return 2;
    }

    sc::GameOptions options;
    options.assetsDir = assetsDir.empty() ? sc::defaultAssetsDir() : std::filesystem::path(assetsDir);
    options.dataDir = dataDir.empty() ? sc::defaultDataDir() : std::filesystem::path(dataDir);
    options.headless = headless;
    sc::NullTrace noTrace;
    options.trace = trace ? static_cast<sc::Trace*>(trace.get()) : &noTrace;

    std::unique_ptr<sc::Game> game;
    try {
        game = std::make_unique<sc::Game>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stormcity: %s\n", e.what());
        return 2;
    }
    sc::World& world = game->world();
    for (const PrefSetting& p : prefs) game->prefs().setInt(p.key, p.value);

    world.addHook(sc::FramePhase::Input, [&] {
        game->input().newFrame();
        if (scenario) scenario->apply(*game);
    });
    if (!headless)
        game->log().warning("this build has no window yet: the game runs in real time without one");

    if (!world.loadSceneNow(scene)) return 2;

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (true) {
        double step = dt;
        if (!headless) {
            const auto now = Clock::now();
            step = std::min(std::chrono::duration<double>(now - last).count(), 1.0 / 3.0);  // no spiral after a stall
            last = now;
        }
        world.step(step);
        if (world.failure()) return 2;
        if (scenario && scenario->quitRequested()) break;
        if (seconds > 0 && world.clock().unscaledTime + 1e-9 >= seconds) break;
        if (!headless) std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
    }
    if (scenario) {
        if (auto pending = scenario->pendingError()) {
            std::fprintf(stderr, "stormcity: scenario %s: %s\n", scenarioFile.c_str(), pending->c_str());
            return 1;
        }
    }
    return 0;
}
