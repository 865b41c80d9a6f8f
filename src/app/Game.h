#pragma once
// The whole game put together: platform services, the component registry, the assets and the
// world. The executable, the tests and the benchmarks all start the game through this class,
// so they run the same thing.

#include "app/AppLifecycle.h"
#include "platform/ads/AdScreen.h"
#include "platform/ads/LocalAds.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Traces.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "platform/input/Input.h"
#include "platform/prefs/UserSettings.h"
#include "platform/web/WebClient.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace sc {

class StartupMarks;
class Prefs;
class Analytics;
class System;
class Audio;
namespace nav {
class Navigation;
}  // namespace nav
namespace physics {
class PhysicsWorld;
}  // namespace physics
namespace render {
class RenderScene;
}  // namespace render
namespace ads {
class PrimaryAdsSdk;
class SecondaryAdsSdk;
class ScriptedPrimaryAds;
class ScriptedSecondaryAds;
}  // namespace ads

enum class AdNetworks {
    None,      // no network configured: nothing ever loads
    Scripted,  // the scriptable stand-ins, driven by tests
    Local,     // the local house-ads networks (each present or not, with its delay and fill rate)
};

struct GameOptions {
    std::filesystem::path assetsDir;                // holds scenes/ and prefabs/
    std::optional<std::filesystem::path> dataDir;   // prefs and analytics stores; none: in memory only
    std::optional<std::filesystem::path> cacheDir;  // navigation meshes built here; none: not saved
    bool headless = true;
    bool echoLog = true;  // log lines to standard error as well
    AdNetworks ads = AdNetworks::None;
    // With AdNetworks::Local: each network's presence, delay and fill rate, the seed of the fill
    // sequence, and how long a full-screen ad stays before it closes by itself (0: until closed).
    ads::LocalNetworkSettings primaryNetwork;
    ads::LocalNetworkSettings secondaryNetwork;
    uint64_t adSeed = 1;
    double adCloseAfterSeconds = 0;
    // Downloads (the ad configuration) over libcurl. Off: the world has no web service and a
    // download never hears back (tests that do not exercise it stay off the network).
    bool web = false;
    web::WebSettings webSettings;
    std::string adConfigUrl;          // empty: the build's address
    Trace* trace = nullptr;           // where records go; null: kept in memory (memoryTrace())
    StartupMarks* startup = nullptr;  // marks the steps of making the game when set
};

// The folder of assets: $STORMCITY_ASSETS, beside the executable (a build folder), share/stormcity
// of the prefix it is installed in, or the source tree's; on Android the package's assets.
std::filesystem::path defaultAssetsDir();

class Game {
public:
    // Throws DataError when the scene list is unusable.
    explicit Game(GameOptions options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    World& world() { return *world_; }
    const std::filesystem::path& assetsDir() const { return options_.assetsDir; }
    Registry& registry() { return registry_; }
    AssetLibrary& assets() { return *assets_; }
    Log& log() { return log_; }
    Prefs& prefs() { return *prefs_; }
    Input& input() { return input_; }
    Audio& audio() { return *audio_; }
    // Loaded from the preference store when the game is made; after writing settings keys
    // straight into the store (--pref, tests) call settings().load() again.
    UserSettings& settings() { return *settings_; }
    // The navigation mesh and its agents; caches come with the assets' scenes and are written to
    // GameOptions::cacheDir.
    nav::Navigation& navigation() { return *navigation_; }
    // Rigid bodies, colliders and casts; stepped once per fixed step after every FixedUpdate.
    physics::PhysicsWorld& physics() { return *physics_; }
    Trace& trace() { return *trace_; }
    // Going to the background and back (SDL's app events, or the scenario's actions).
    AppLifecycle& lifecycle() { return lifecycle_; }
    MemoryTrace* memoryTrace() { return memoryTrace_.get(); }  // null when an outside trace was given
    ads::ScriptedPrimaryAds* scriptedPrimary() { return scriptedPrimary_; }
    ads::ScriptedSecondaryAds* scriptedSecondary() { return scriptedSecondary_; }
    web::CurlWebClient* web() { return web_.get(); }  // null unless GameOptions::web
    // What the local networks have on screen (empty with other networks).
    ads::AdScreen& adScreen() { return *adScreen_; }
    ads::LocalPrimaryAds* localPrimary() { return localPrimary_; }  // null unless present
    // Blocks until the local primary network's event thread and the web client are idle (tests).
    void waitForAdsAndWeb();

    // Runs frames of `dt` until the unscaled clock has reached `seconds` more (at least one
    // frame). Stops early when the world has failed.
    void runFor(double seconds, double dt = 1.0 / 60.0);
    void frame(double dt = 1.0 / 60.0) { world_->step(dt); }

private:
    void mark(const char* step);

    GameOptions options_;
    std::unique_ptr<MemoryTrace> memoryTrace_;
    Trace* trace_;
    Log log_;
    MainThreadQueue mainThread_;
    Input input_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Analytics> analytics_;
    std::unique_ptr<System> system_;
    std::unique_ptr<Audio> audio_;  // silent when headless or without a sound card
    std::unique_ptr<UserSettings> settings_;
    UserSettings::Subscription audioFollowsSettings_;  // music and voice group volumes
    std::unique_ptr<ads::AdScreen> adScreen_;          // outlives the networks: shown ads hold their handles
    std::shared_ptr<ads::PrimaryAdsSdk> primaryAds_;
    std::shared_ptr<ads::SecondaryAdsSdk> secondaryAds_;
    std::unique_ptr<web::CurlWebClient> web_;  // outlives the world: its requests end with it
    ads::ScriptedPrimaryAds* scriptedPrimary_ = nullptr;
    ads::ScriptedSecondaryAds* scriptedSecondary_ = nullptr;
    ads::LocalPrimaryAds* localPrimary_ = nullptr;
    ads::LocalSecondaryAds* localSecondary_ = nullptr;
    std::unique_ptr<nav::Navigation> navigation_;       // outlives the world: its agents leave it on teardown
    std::unique_ptr<physics::PhysicsWorld> physics_;    // outlives the world: bodies and colliders leave it on teardown
    std::unique_ptr<render::RenderScene> renderScene_;  // outlives the world: its components leave it on teardown
    Registry registry_;
    std::unique_ptr<AssetLibrary> assets_;
    std::unique_ptr<JsonSceneSource> scenes_;
    std::unique_ptr<World> world_;
    AppLifecycle lifecycle_{*this};
};

}  // namespace sc
