// stormcity: the game. See README.md for the command line, the scenario actions and the trace.

#include "app/FpsBench.h"
#include "app/Game.h"
#include "app/MergeCommand.h"
#include "app/Run.h"
#include "app/Scenario.h"
#include "app/Soak.h"
#include "app/StartupMarks.h"
#include "app/TrafficCheck.h"
#include "bot/CareerBot.h"
#include "platform/ads/AdRunSettings.h"
#include "platform/prefs/DataDir.h"
#include "platform/prefs/Prefs.h"
#include "platform/system/AppMain.h"
#include "platform/ui/UiRenderer.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <utility>

namespace {

struct PrefSetting {
    std::string key;
    int value;
};

// "KEY=INT" with a whole 32-bit value; nullopt otherwise.
std::optional<PrefSetting> parsePref(const std::string& text) {
    const size_t eq = text.find('=');
    // The key ends at the first '=' and may not be empty. "A=B=3" therefore fails, because its
    // value would be "B=3".
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    PrefSetting p{text.substr(0, eq), 0};
    const char* first = text.data() + eq + 1;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(first, last, p.value);
    // from_chars reports a value beyond 32 bits as an error and stops at the first character it
    // cannot use, so "K=3x" is caught by `end != last`. It takes no leading '+' or space either.
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return p;
}

// "T:FILE.png" with T in unscaled seconds.
std::optional<sc::Screenshot> parseScreenshot(const std::string& text) {
    // Splitting at the first colon leaves later ones to the file name: "2.5:a:b.png" is time 2.5
    // and file "a:b.png".
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return std::nullopt;
    sc::Screenshot shot;
    const std::string t = text.substr(0, colon);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), shot.at);
    // from_chars reads "inf" and "nan" as valid numbers, so finiteness needs its own test.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(shot.at) || shot.at < 0) return std::nullopt;
    shot.file = text.substr(colon + 1);
    return shot;
}

// "WxH" in window pixels, each side from 64 to 16384 (what an SDL window and a phone's screen
// take); nullopt otherwise.
std::optional<std::pair<int, int>> parseWindowSize(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    int w = 0, h = 0;
    const char* end = text.data() + text.size();
    const auto [wEnd, wErr] = std::from_chars(text.data(), text.data() + x, w);
    const auto [hEnd, hErr] = std::from_chars(text.data() + x + 1, end, h);
    // Each number must fill its side of the 'x' exactly. "1280x" fails with no digits for the
    // height, and "1280x720x2" fails because parsing stops before the end.
    if (wErr != std::errc() || wEnd != text.data() + x || hErr != std::errc() || hEnd != end) return std::nullopt;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return std::nullopt;
    return std::pair{w, h};
}

// A check for a number option that CLI11's own ranges do not make: "nan" and "inf" fail it (they
// pass a comparison with a bound, and a run of "nan" seconds never ends), and its message gives the
// bounds as they are written here, not with every digit of the largest double.
CLI::Validator numberCheck(const std::string& bounds, std::function<bool(double)> fits) {
    // CLI11 takes an empty returned string as a pass and any other as the error text. The second
    // argument is the description it shows for the option in the help. Both captures are copies,
    // since the validator outlives this call.
    return CLI::Validator(
        [bounds, fits](std::string& input) -> std::string {
            double value = 0;
            const char* first = input.data();
            const char* last = first + input.size();
            const auto [end, ec] = std::from_chars(first, last, value);
            // `fits` is asked last, so it is only ever given a finite number parsed from the whole
            // text.
            if (ec != std::errc() || end != last || !std::isfinite(value) || !fits(value))
                return "'" + input + "' is not a number " + bounds;
            return {};
        },
        bounds);
}

// The same for a whole number of type T from 0, its top bound written as `bounds` gives it.
template <typename T>
CLI::Validator wholeCheck(const std::string& bounds) {
    return CLI::Validator(
        [bounds](std::string& input) -> std::string {
            T value{};
            const char* first = input.data();
            const char* last = first + input.size();
            const auto [end, ec] = std::from_chars(first, last, value);
            bool negative = false;
            // For an unsigned T, from_chars already refuses a minus sign, so the test is compiled
            // only for signed types, where "-1" parses well and has to be turned down here.
            if constexpr (std::is_signed_v<T>) negative = value < 0;
            if (ec != std::errc() || end != last || negative)
                return "'" + input + "' is not a whole number " + bounds;
            return {};
        },
        bounds);
}

// Prints the message and the help to stderr and returns the exit status for bad usage, so callers
// can write `return usageError(...)`.
int usageError(const CLI::App& app, const std::string& message) {
    std::fprintf(stderr, "stormcity: %s\n\n%s", message.c_str(), app.help().c_str());
    return 2;
}

}  // namespace

// Runs in stages: parse the options, refuse combinations that make no sense, hand over to the
// merge or frame-rate command if asked, then build the trace, scenario and game, and play. Bad
// usage and failed set-up give status 2. The locals' order matters: they are destroyed in reverse,
// and the game holds pointers to the trace and startup marks declared before it.
int main(int argc, char** argv) {
    // Made before anything else so that the first mark comes ahead of option parsing and font
    // work.
    sc::StartupMarks startup;
    startup.mark("main");
    CLI::App app{"Storm City: a caped hero, a city of gangsters and a career of missions."};
    app.name("stormcity");
    bool headless = false;
    int scene = 0;
    double seconds = 0;
    double dt = 1.0 / 60.0;
    std::string dataDir, scenarioFile, traceFile, assetsDir;
    std::vector<std::string> prefArgs, screenshotArgs;
    std::string windowSize;
    // Phones have OpenGL ES only; desktops run OpenGL 3.3 core unless asked.
#if defined(__ANDROID__)
    bool gles = true;
#else
    bool gles = false;
#endif
    bool benchFps = false;
    bool benchStartup = false;
    bool playBot = false;
    int soakCareers = 0;
    uint64_t botSeed = 1;
    bool checkTraffic = false;
    std::string benchPictures;
    std::vector<std::string> mergeRequests;
    app.set_version_flag("--version", std::string("stormcity ") + STORMCITY_VERSION);
    app.add_flag("--gles", gles, "Draw with an OpenGL ES 3.0 context, as on a phone (default there), not OpenGL 3.3 core");
    std::string configUrl, adNetworks;
    // Left empty unless the flag is given, so that a value from the ad settings file is overridden
    // only on request; a plain default here would always win over the file.
    std::optional<double> configTimeout, adDelay, adFill, adCloseAfter;
    std::optional<uint64_t> adSeed;
    app.add_flag("--headless", headless, "Run without a window or audio device, frames of --dt as fast as the CPU allows");
    app.add_option("--scene", scene, "Start in the scene with this build index (0 menu, 1 cut-scene, 2 training, 3 gameplay)")
        ->check(wholeCheck<int>("from 0 to 2147483647"));
    app.add_option("--seconds", seconds, "Stop after this many seconds of unscaled run time")
        ->check(numberCheck("above 0", [](double s) { return s > 0; }));
    // The option is kept so that --dt-jitter can exclude it: giving both is then a parse error.
    CLI::Option* dtOption = app.add_option("--dt", dt, "Headless frame step in seconds (default 1/60)")
                                ->check(numberCheck("from 0.0001 to 1", [](double s) { return s >= 1e-4 && s <= 1; }));
    std::optional<uint64_t> dtJitter;
    app.add_option("--dt-jitter", dtJitter,
                   "Headless frame steps varying between 1/90 and 1/15 s, drawn from this seed (instead of --dt)")
        ->check(wholeCheck<uint64_t>("from 0 to 2^64 - 1"))
        ->excludes(dtOption);
    app.add_option("--data-dir", dataDir, "Folder of the preference and analytics stores (default the user's data folder)");
    app.add_option("--pref", prefArgs, "Store preference KEY=INT before the first frame (repeatable)");
    app.add_option("--scenario", scenarioFile, "Drive the run with the timed actions of this JSON file");
    app.add_option("--trace", traceFile, "Write what happens, one JSON line per record, to this file");
    app.add_option("--assets", assetsDir, "Folder of scenes and templates (default: found next to the game)");
    app.add_option("--screenshot", screenshotArgs, "Write the window's picture at unscaled time T: T:FILE.png (repeatable)");
    app.add_option("--window-size", windowSize, "Open the window at WxH pixels (a phone's screen: 2340x1080), not 1280x720");
    app.add_flag("--bot", playBot,
                 "Play the whole career from the menu by touch input (joystick, camera pad, buttons); print a summary; "
                 "exit 0 when the career is won, 1 when the bot gives up");
    app.add_option("--soak", soakCareers,
                   "Play this many careers with the bot in one process, pausing, resuming, restarting and going home at "
                   "seeded random moments; the stored progress is reset between careers; print the memory after each")
        ->check(numberCheck("of careers from 1 to 2147483647",
                            [](double n) { return n >= 1 && n <= 2147483647 && n == std::floor(n); }));
    app.add_option("--bot-seed", botSeed, "Seed of the soak's random moments (default 1)")
        ->check(wholeCheck<uint64_t>("from 0 to 2^64 - 1"));
    app.add_flag("--bench-startup", benchStartup,
                 "Start in a window, show the first menu frame, quit, and print when each step of the start ended");
    app.add_flag("--bench-fps", benchFps,
                 "Report frames per second of the menu, of 2,000 boxes and of the city at each graphics quality "
                 "(--seconds each, default 5)");
    app.add_flag("--check-traffic", checkTraffic,
                 "Headless: watch the traffic every frame (vehicles inside each other, standing with nothing ahead, "
                 "below the street), print a report at the end and exit with 1 when it did not hold up");
    app.add_option("--bench-pictures", benchPictures, "With --bench-fps: write a picture of each city path and quality into this folder");
    app.add_option("--config-url", configUrl, "Address of the remote ad configuration document (http or https)");
    app.add_option("--config-timeout", configTimeout, "Seconds the configuration download may take (default 60)")
        ->check(numberCheck("from 0.001 to 3600", [](double s) { return s >= 0.001 && s <= 3600; }));
    app.add_option("--ad-networks", adNetworks, "Local ad networks present: both (default), primary, secondary or none")
        ->check(CLI::IsMember({"both", "primary", "secondary", "none"}));
    app.add_option("--ad-delay", adDelay, "Seconds a local ad network takes to answer a load (default 1)")
        ->check(numberCheck("from 0 to 3600", [](double s) { return s >= 0 && s <= 3600; }));
    app.add_option("--ad-fill", adFill, "Share of loads the local ad networks fill, from 0 to 1 (default 1)")
        ->check(numberCheck("from 0 to 1", [](double s) { return s >= 0 && s <= 1; }));
    app.add_option("--ad-close-after", adCloseAfter,
                   "Seconds a full-screen ad stays before it closes by itself (default 5 headless, 0 in a window: "
                   "until its close button is pressed)")
        ->check(numberCheck("from 0 to 3600", [](double s) { return s >= 0 && s <= 3600; }));
    app.add_option("--ad-seed", adSeed, "Seed of the local ad networks' fill sequence (default 1)")
        ->check(wholeCheck<uint64_t>("from 0 to 2^64 - 1"));
    app.add_option("--merge", mergeRequests,
                   "Bake meshes: run the MeshMerger of OBJECT in scene or template SCENE and write the result into "
                   "its file and meshes/ (SCENE:OBJECT, repeatable; README, \"Baking meshes\")");
    try {
        // The help and version exceptions derive from ParseError, so they have to be caught first;
        // otherwise asking for help would be reported as a usage error with status 2. app.exit()
        // prints the text and returns 0 for them.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usageError(app, e.what());
    }

    // An empty path would quietly stand for the default (or for nothing): say so instead.
    for (const auto& [flag, value] : {std::pair<const char*, const std::string*>{"--data-dir", &dataDir},
                                      {"--scenario", &scenarioFile},
                                      {"--trace", &traceFile},
                                      {"--assets", &assetsDir},
                                      {"--bench-pictures", &benchPictures}}) {
        // The count tells a flag given with an empty value from one not given at all, as the
        // string is empty in both cases.
        if (app.count(flag) > 0 && value->empty()) return usageError(app, std::string(flag) + " needs a path, not an empty text");
    }

    if (app.count("--config-url") > 0 && configUrl.empty()) return usageError(app, "--config-url needs an address, not an empty text");

    std::vector<PrefSetting> prefs;
    for (const std::string& p : prefArgs) {
        // Every pair is parsed before the game exists, so one bad --pref stops the run with no
        // preference stored. The values are written once the game has opened its store.
        auto parsed = parsePref(p);
        if (!parsed) return usageError(app, "--pref takes KEY=INT with a whole 32-bit number, not '" + p + "'");
        prefs.push_back(*parsed);
    }
    sc::RunOptions run;
    for (const std::string& s : screenshotArgs) {
        auto shot = parseScreenshot(s);
        if (!shot) return usageError(app, "--screenshot takes T:FILE.png (seconds, then a file), not '" + s + "'");
        run.screenshots.push_back(*shot);
    }
    if (app.count("--window-size") > 0) {
        const auto size = parseWindowSize(windowSize);
        if (!size) return usageError(app, "--window-size takes WxH in pixels, each from 64 to 16384, not '" + windowSize + "'");
        // Asked after the size is parsed, so a malformed size is reported first even with
        // --headless.
        if (headless) return usageError(app, "--window-size sizes the window: drop --headless");
        run.windowWidth = size->first;
        run.windowHeight = size->second;
    }
    if (dtJitter && !headless) return usageError(app, "--dt-jitter steps a headless run: add --headless");
    // The count is tested instead of `gles`, which starts out true on Android and would make every
    // headless run there an error.
    if (headless && app.count("--gles") > 0) return usageError(app, "--gles chooses how a window draws: drop --headless");
    if (checkTraffic && !headless) return usageError(app, "--check-traffic watches a headless run: add --headless");
    if (headless && !run.screenshots.empty()) return usageError(app, "--screenshot needs a window: drop --headless");
    if (soakCareers > 0 && !headless) return usageError(app, "--soak runs headless: add --headless");
    // The scene is compared with its default, so an explicit "--scene 0" is accepted: it is the
    // menu the bot starts from anyway.
    if ((playBot || soakCareers > 0) && (!scenarioFile.empty() || scene != 0))
        return usageError(app, "the bot plays from the menu by itself: drop --scenario and --scene");
    if (soakCareers > 0 && playBot) return usageError(app, "--soak plays its own careers: drop --bot");
    const std::filesystem::path assets = assetsDir.empty() ? sc::defaultAssetsDir() : std::filesystem::path(assetsDir);
    if (benchStartup && (headless || benchFps || !scenarioFile.empty() || playBot || soakCareers > 0))
        return usageError(app, "--bench-startup starts the game in a window on its own: drop --headless, --bench-fps and --scenario");
    if (!mergeRequests.empty()) {
        // The merge works on the asset files and returns here, before a game, trace or data folder
        // is set up.
        if (headless || benchFps || benchStartup || !scenarioFile.empty())
            return usageError(app, "--merge runs on its own: drop --headless, --bench-fps, --bench-startup and --scenario");
        return sc::runMergeCommand(assets, mergeRequests);
    }
    if (benchFps) {
        if (headless) return usageError(app, "--bench-fps draws in a window: drop --headless");
        std::optional<std::filesystem::path> pictures;
        if (!benchPictures.empty()) pictures = benchPictures;
        // A `seconds` of 0 means the option was not given, since its check only lets values above
        // 0 through.
        return sc::runFpsBenchmark(assets, seconds > 0 ? seconds : 5.0, pictures);
    }

    // The UI's fonts are rasterised on a worker while the game, its window and renderer start.
    std::optional<sc::ui::PreparedFonts> fonts;
    // A headless run draws no text, so it starts no font work and later passes a null font
    // pointer.
    if (!headless) fonts.emplace(sc::ui::fontFileIn(assets));

    std::unique_ptr<sc::FileTrace> trace;
    std::optional<sc::Scenario> scenario;
    // The trace file is opened and the scenario read before the game is made, so a bad path or
    // malformed action ends the run quickly with status 2.
    try {
        if (!traceFile.empty()) trace = std::make_unique<sc::FileTrace>(traceFile);
        if (!scenarioFile.empty()) scenario = sc::Scenario::load(scenarioFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stormcity: %s\n", e.what());
        return 2;
    }

    sc::GameOptions options;
    options.assetsDir = assets;
    options.dataDir = dataDir.empty() ? sc::defaultDataDir() : std::filesystem::path(dataDir);
    options.cacheDir = sc::defaultCacheDir();
    options.headless = headless;

    // Ads: the settings file beside the preference store, then the flags.
    sc::ads::AdRunSettings adSettings;
    // The file is read into the defaults first and the flags are applied after it, so a flag wins
    // over the file and the file over the built-in value. Its problems are only warnings and do
    // not stop the run.
    for (const std::string& warning : sc::ads::readAdSettingsFile(*options.dataDir / sc::ads::kAdSettingsFileName, adSettings))
        std::fprintf(stderr, "stormcity: warning: %s\n", warning.c_str());
    if (app.count("--config-url") > 0) adSettings.configUrl = configUrl;
    if (configTimeout) adSettings.requestTimeoutSeconds = *configTimeout;
    // One choice decides both networks: "primary" also switches the secondary off, even if the
    // file had it on, and "none" makes both comparisons false.
    if (!adNetworks.empty()) {
        adSettings.primary.present = adNetworks == "both" || adNetworks == "primary";
        adSettings.secondary.present = adNetworks == "both" || adNetworks == "secondary";
    }
    // The flags have no per-network form, so one value goes to both; only the settings file can
    // make the networks differ.
    if (adDelay) adSettings.primary.loadDelaySeconds = adSettings.secondary.loadDelaySeconds = *adDelay;
    if (adFill) adSettings.primary.fillRate = adSettings.secondary.fillRate = *adFill;
    if (adCloseAfter) adSettings.closeAfterSeconds = *adCloseAfter;
    if (adSeed) adSettings.seed = *adSeed;
    options.ads = sc::AdNetworks::Local;
    options.primaryNetwork = adSettings.primary;
    options.secondaryNetwork = adSettings.secondary;
    options.adSeed = adSettings.seed;
    // The bot taps only the game's own buttons: in a window too, its full-screen ads close by themselves.
    options.adCloseAfterSeconds = adSettings.closeAfterSeconds.value_or(headless || playBot ? 5.0 : 0.0);
    options.web = true;
    options.webSettings.timeoutSeconds = adSettings.requestTimeoutSeconds;
    options.adConfigUrl = adSettings.configUrl;
    sc::NullTrace noTrace;
    // The game is handed a trace object in either case; without --trace it is the null one. The
    // cast gives both branches of the conditional one pointer type.
    options.trace = trace ? static_cast<sc::Trace*>(trace.get()) : &noTrace;
    if (benchStartup) options.startup = &startup;

    std::unique_ptr<sc::Game> game;
    try {
        game = std::make_unique<sc::Game>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stormcity: %s\n", e.what());
        return 2;
    }
    sc::World& world = game->world();
    // A trace that cannot be written stops the run with status 2, as a trace file that cannot be
    // made does: what the run was asked to record would be lost. The world says so in one line.
    bool traceFailureReported = false;
    // Detaches the callback whichever way main returns. It is declared after the game and so
    // destroyed before it, which matters for the early returns below that reset nothing
    // themselves.
    struct TraceFailureHook {
        sc::FileTrace* trace;
        // The hook reaches into the world, which goes with the game, whose last records follow.
        ~TraceFailureHook() {
            if (trace) trace->onFailure({});
        }
    };
    std::optional<TraceFailureHook> hook;
    if (trace) {
        // The temporary built here is destroyed at the end of this statement, and its destructor
        // clears the callback. The real callback must therefore be set after this line, never
        // before it.
        hook.emplace(TraceFailureHook{trace.get()});
        trace->onFailure([&world, &traceFailureReported](const std::string& error) {
            // Remembers that the world has been told of the failure, so the end of main does not
            // print the same error twice.
            traceFailureReported = true;
            world.fail(error);
        });
        if (world.failure()) return 2;  // failed while the game was being made
    }
    // Stored before the scene is loaded, so whatever reads preferences while loading already sees
    // these values.
    for (const PrefSetting& p : prefs) game->prefs().setInt(p.key, p.value);
    if (!prefs.empty()) game->settings().load();  // settings given with --pref apply from the first frame

    // The --scene check only bounds the number; an index that cannot be loaded is noticed here and
    // ends the run with status 2.
    if (!world.loadSceneNow(scene)) return 2;
    if (!headless) {
        // Once the first frame is on screen, the template files are parsed on a worker, so that
        // the frame that loads the gameplay scene only checks and builds them.
        world.addHook(sc::FramePhase::Render, [&game, frames = 0]() mutable {
            // The count lives in the mutable lambda and passes 2 once, so the read is started a
            // single time, at the second Render phase.
            if (++frames == 2) game->assets().readTemplatesAhead();
        });
    }
    if (benchStartup) {
        startup.mark("first scene");
        run.startup = &startup;
        // Overwrites any --seconds value, as the benchmark is over after one frame.
        seconds = 1e-9;  // the run ends once the first frame (at time 0) is shown: 0 + 1e-9 ≥ this
    }
    // The soak takes its own path: it drives the careers with its own loops and never reaches
    // runGame, and it has its own time limit per career in place of --seconds.
    if (soakCareers > 0) {
        sc::SoakOptions soak;
        soak.careers = soakCareers;
        soak.seed = botSeed;
        soak.dt = dt;
        const int soakStatus = sc::runSoak(*game, soak, stdout);
        // Same order as at the end of main: the callback goes first, then the game, and only then
        // is the trace asked for an error, so that records written while the game closes are
        // covered. A trace error outranks the soak's own result.
        hook.reset();
        game.reset();
        return trace && trace->error() ? 2 : soakStatus;
    }
    std::optional<sc::bot::CareerBot> bot;
    if (playBot) bot.emplace(world);
    // The run borrows the bot and the fonts by plain pointer; both are locals here and stay alive
    // until runGame has returned.
    run.bot = bot ? &*bot : nullptr;
    run.headless = headless;
    run.gles = gles;
    run.seconds = seconds;
    run.dt = dt;
    run.dtJitterSeed = dtJitter;
    // Moves the scenario out, so the local one must not be read after this line. The file name is
    // passed separately.
    run.scenario = std::move(scenario);
    run.scenarioFile = scenarioFile;
    run.fonts = fonts ? &*fonts : nullptr;
    std::optional<sc::TrafficCheck> trafficCheck;
    // Added after the first scene is loaded, so its frame count and starting vehicle number come
    // from the frames that runGame plays.
    if (checkTraffic) trafficCheck.emplace(world);
    int status = sc::runGame(*game, run);
    if (benchStartup) startup.print(stdout);
    if (bot) {
        // Names the step that was really used: a window runs in real time whatever --dt says, and
        // a jittered run has no single step to print.
        const std::string step = !headless ? "real time" : dtJitter ? "varying"
                                                                    : std::to_string(dt) + " s";
        std::printf("bot: %s, frame step %s\n", bot->summaryLine().c_str(), step.c_str());
        // When the bot gave up, its reason is printed and the status stays as runGame set it. The
        // branch below handles a run that merely ended early, by --seconds for example, and turns
        // a 0 into 1.
        if (bot->failure()) std::fprintf(stderr, "stormcity: bot: %s\n", bot->failure()->c_str());
        else if (!bot->won() && status == 0) {
            std::fprintf(stderr, "stormcity: bot: the run ended before the career was won\n");
            status = 1;
        }
    }
    if (trafficCheck) {
        trafficCheck->print(stdout);
        // The report is printed even after a failed run, but a failed check changes only a status
        // of 0, so an earlier error code is kept.
        if (status == 0 && !trafficCheck->passed()) status = 1;
    }
    // The check goes while the world it hooks into still exists, then the trace callback, which
    // refers to that world, and the game last.
    trafficCheck.reset();
    hook.reset();
    game.reset();
    if (trace && trace->error()) {
        // With the callback detached, an error met while the game was closing has not been
        // reported yet, so it is printed here. Status 2 then replaces whatever the run returned.
        if (!traceFailureReported) std::fprintf(stderr, "stormcity: %s\n", trace->error()->c_str());
        status = 2;
    }
    return status;
}
