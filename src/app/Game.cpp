/*
 * Builds the game from its options and takes it down again. The constructor works from the bottom
 * up: stores, sound and settings, then the ad networks, the registry and assets, and last the
 * world, which receives the services as plain pointers while the game keeps ownership. Hooks on
 * the world's frame phases then drive the local ads, navigation and physics, so stepping the world
 * moves them too. Teardown runs the other way, with the world going before the services its
 * components use. A separate function finds the assets folder.
 */
#include "app/Game.h"

#include "app/RegisterAll.h"
#include "app/StartupMarks.h"
#include "platform/ads/NullAds.h"
#include "platform/ads/ScriptedAds.h"
#include "platform/ads/TracedAds.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/LocalAnalytics.h"
#include "platform/anim/Register.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Register.h"
#include "platform/files/Files.h"
#include "platform/model/Register.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/Prefs.h"
#include "platform/render/Register.h"
#include "platform/render/RenderScene.h"
#include "platform/system/System.h"

#include <cstdlib>
#include <unistd.h>

namespace sc {

std::filesystem::path defaultAssetsDir() {
    // A variable that is set but empty counts as unset, while any other value is taken as it
    // stands, without looking for scenes in it.
    if (const char* env = std::getenv("STORMCITY_ASSETS"); env && *env) return env;
#if defined(__ANDROID__)
    // Relative paths are the package's assets (SDL_RWops reads them from the APK).
    return {};
#else
    std::error_code ec;
    // The error_code overload reports a link that cannot be read without throwing, and the search
    // then falls through to the source tree's folder.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // A build folder (assets beside it or one up), then an installed prefix (bin/ and
        // share/stormcity/), wherever the prefix was moved.
        const std::filesystem::path bin = exe.parent_path();
        // For /opt/x/bin/game the order is /opt/x/bin/assets, /opt/x/assets, then the installed
        // path relative to bin. The first one holding scenes/scenes.json wins, so an unrelated
        // folder named assets is passed over.
        for (const auto& candidate : {bin / "assets", bin.parent_path() / "assets",
                                      (bin / STORMCITY_ASSETS_FROM_BIN).lexically_normal()})
            if (files::exists(candidate / "scenes" / "scenes.json")) return candidate;
    }
    return STORMCITY_SOURCE_ASSETS;
#endif
}

// The initialisers read options_, because the parameter has already been moved from. They rely on
// the declaration order in the class: options_, memoryTrace_, trace_, log_. One of the two trace
// sources is always chosen, so trace_ is never null.
Game::Game(GameOptions options)
    : options_(std::move(options)),
      memoryTrace_(options_.trace ? nullptr : std::make_unique<MemoryTrace>()),
      trace_(options_.trace ? options_.trace : memoryTrace_.get()),
      log_(trace_, options_.echoLog) {
    if (options_.dataDir) {
        prefs_ = SqlitePrefs::open(*options_.dataDir / "prefs.sqlite", log_, trace_, SqlitePrefs::kDefaultLockWait,
                                   &mainThread_);
        analytics_ = std::make_unique<LocalAnalytics>(*options_.dataDir / "analytics.sqlite", log_, trace_);
    } else {
        prefs_ = std::make_unique<MemoryPrefs>(trace_);
        analytics_ = std::make_unique<NullAnalytics>(trace_);
    }
    mark("prefs and analytics");
    system_ = std::make_unique<DesktopSystem>(*trace_, options_.headless,
                                              options_.dataDir ? options_.dataDir->string() : std::string());
    audio_ = openAudio(options_.headless, log_);
    mark("audio");
    // The player's music and voice volumes scale the mixer groups of those sources.
    settings_ = std::make_unique<UserSettings>(*prefs_, log_);
    // Settings hold percentages and the mixer takes fractions, so a music volume of 50 becomes
    // 0.5.
    const auto applyVolumes = [this] {
        audio_->setGroupVolume(AudioGroup::Music, float(settings_->musicVolume()) / 100.0f);
        audio_->setGroupVolume(AudioGroup::Voice, float(settings_->voiceVolume()) / 100.0f);
    };
    audioFollowsSettings_ = settings_->subscribe([applyVolumes](UserSettings::Setting) { applyVolumes(); });
    settings_->load();
    // Sets both groups directly, so the starting volumes do not depend on load() notifying
    // subscribers.
    applyVolumes();

    adScreen_ = std::make_unique<ads::AdScreen>(options_.adCloseAfterSeconds);
    // Every branch below fills both pointers, with a null network standing in for an absent one,
    // so the wrappers always have something to wrap.
    std::shared_ptr<ads::PrimaryAdsSdk> primary;
    std::shared_ptr<ads::SecondaryAdsSdk> secondary;
    if (options_.ads == AdNetworks::Local) {
        if (options_.primaryNetwork.present) {
            auto p = std::make_shared<ads::LocalPrimaryAds>(mainThread_, *adScreen_, options_.primaryNetwork,
                                                            options_.adSeed);
            // Keeps the concrete type within reach for tick, waitIdle and shutdown, which are
            // called on the network itself and not through the traced wrapper.
            localPrimary_ = p.get();
            primary = p;
        } else {
            primary = std::make_shared<ads::NullPrimaryAds>(mainThread_);
        }
        if (options_.secondaryNetwork.present) {
            // Its own fill sequence, so one network's loads do not change the other's luck.
            auto s = std::make_shared<ads::LocalSecondaryAds>(*adScreen_, options_.secondaryNetwork,
                                                              options_.adSeed ^ 0x5EC0'0DA5ull);
            localSecondary_ = s.get();
            secondary = s;
        } else {
            secondary = std::make_shared<ads::NullSecondaryAds>(mainThread_);
        }
    } else if (options_.ads == AdNetworks::Scripted) {
        auto p = std::make_shared<ads::ScriptedPrimaryAds>(mainThread_);
        auto s = std::make_shared<ads::ScriptedSecondaryAds>();
        scriptedPrimary_ = p.get();
        scriptedSecondary_ = s.get();
        primary = p;
        secondary = s;
    } else {
        primary = std::make_shared<ads::NullPrimaryAds>(mainThread_);
        secondary = std::make_shared<ads::NullSecondaryAds>(mainThread_);
    }
    // Whichever networks were chosen, the world reaches them through these wrappers, which are
    // given the game's trace.
    primaryAds_ = std::make_shared<ads::TracedPrimaryAds>(primary, trace_);
    secondaryAds_ = std::make_shared<ads::TracedSecondaryAds>(secondary, trace_);

    // The asset library and the world both refer to this registry. It is declared before them in
    // the class, so it is destroyed after them.
    registerAllComponents(registry_);
    assets_ = std::make_unique<AssetLibrary>(options_.assetsDir, registry_);
    audio::registerAssetTypes(*assets_);
    render::registerAssetTypes(*assets_);
    anim::registerAssetTypes(*assets_);
    model::registerAssetTypes(*assets_);
    scenes_ = std::make_unique<JsonSceneSource>(*assets_);
    mark("registry and assets");

    Services services;
    services.log = &log_;
    services.trace = trace_;
    services.prefs = prefs_.get();
    services.analytics = analytics_.get();
    services.system = system_.get();
    services.primaryAds = primaryAds_.get();
    services.secondaryAds = secondaryAds_.get();
    services.mainThread = &mainThread_;
    services.input = &input_;
    services.audio = audio_.get();
    navigation_ = std::make_unique<nav::Navigation>(log_, options_.cacheDir, options_.assetsDir / "scenes");
    services.navigation = navigation_.get();
    physics_ = std::make_unique<physics::PhysicsWorld>();
    services.physics = physics_.get();
    services.settings = settings_.get();
    renderScene_ = std::make_unique<render::RenderScene>();
    services.renderScene = renderScene_.get();
    if (options_.web) web_ = std::make_unique<web::CurlWebClient>(options_.webSettings);
    // Null when downloads are off, since web_ is then never made.
    services.web = web_.get();
    services.adConfigUrl = options_.adConfigUrl;
    world_ = std::make_unique<World>(services);
    world_->setOperations(&registry_);
    world_->setSceneSource(scenes_.get());
    if (options_.ads == AdNetworks::Local) {
        // The local networks count the unscaled clock: full-screen ads whose time ran out close
        // first, then loads whose delay has passed end.
        world_->addHook(FramePhase::Input, [this] {
            // One reading serves all three ticks, so the screen and both networks agree on the
            // time within a frame.
            const double now = world_->clock().unscaledTime;
            adScreen_->tick(now);
            if (localPrimary_) localPrimary_->tick(now);
            if (localSecondary_) localSecondary_->tick(now);
        });
    }
    // Agents move before Update, so game code reads where they are this frame.
    world_->addHook(FramePhase::Input, [this] { navigation_->step(float(world_->clock().deltaTime)); });
    // One physics step per fixed step, after that step's FixedUpdate calls; contact callbacks follow it.
    world_->addHook(FramePhase::Physics, [this] { physics_->step(float(Clock::kFixedStep)); });
    // Only some traces take a clock; the cast gives null for the others and they are left alone.
    if (auto* clocked = dynamic_cast<ClockedTrace*>(trace_)) clocked->setClock(&world_->clock());
    mark("world");
}

void Game::mark(const char* step) {
    if (options_.startup) options_.startup->mark(step);
}

Game::~Game() {
    // No ad event may reach a component while the world goes.
    if (localPrimary_) localPrimary_->shutdown();
    // The world goes first: its components still talk to the services while they shut down.
    world_.reset();
    // A trace passed in by the caller can outlive the game, so it must not keep a pointer to the
    // destroyed world's clock.
    if (auto* clocked = dynamic_cast<ClockedTrace*>(trace_)) clocked->setClock(nullptr);
}

void Game::runFor(double seconds, double dt) {
    // Counts from the current time, so successive calls add up. The 1e-9 margin absorbs rounding:
    // 60 steps of 1/60 s may sum to just under 1 s, and without it a 61st frame would run. With
    // `seconds` at 0 one frame still runs.
    const double end = world_->clock().unscaledTime + seconds;
    do {
        world_->step(dt);
    } while (world_->clock().unscaledTime + 1e-9 < end && !world_->failure());
}

}  // namespace sc

namespace sc {

// Each wait has its own 30 s limit, so the two together can take up to about 60 s. HeadlessLoop
// calls this after every step.
void Game::waitForAdsAndWeb() {
    constexpr std::chrono::seconds kLimit{30};
    if (web_) web_->waitIdle(kLimit);
    if (localPrimary_) localPrimary_->waitIdle(kLimit);
}

}  // namespace sc
