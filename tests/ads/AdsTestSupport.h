#pragma once
// Shared by the ad tests: a game on a scene that holds the ad service object, and a look at the
// service's private handles.

#include "ads/Ad_Plugins.h"
#include "ads/InterstitialAdExample.h"
#include "platform/ads/NullAds.h"
#include "platform/ads/ScriptedAds.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Traces.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/system/System.h"
#include "support/GameFixture.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The service's handles and ids as the tests need to see and set them.
class AdPluginsAccess {
public:
    static std::shared_ptr<sc::ads::AppOpenAd> appOpenAd(const Ad_Plugins& a) { return a.appOpenAd.load(); }
    static std::shared_ptr<sc::ads::InterstitialAd> interstitialAd(const Ad_Plugins& a) {
        return a.interstitialAd.load();
    }
    static std::shared_ptr<sc::ads::RewardedInterstitialAd> rewardedInterstitialAd(const Ad_Plugins& a) {
        return a.rewardedInterstitialAd.load();
    }
    static std::shared_ptr<sc::ads::BannerView> smartBanner(const Ad_Plugins& a) { return a.Smartbanner; }
    static std::shared_ptr<sc::ads::BannerView> loadingBanner(const Ad_Plugins& a) { return a.LoadingBanner; }
    static bool isShowingAppOpenAd(const Ad_Plugins& a) { return a.isShowingAppOpenAd; }
    static void setBannerId(Ad_Plugins& a, std::string id) { a.Final_banner_ID = std::move(id); }
    static const std::string& jsonURL(const Ad_Plugins& a) { return a.jsonURL; }

    // The ids and the three private switches the configuration sets.
    struct InEffect {
        std::string app, rewarded, interstitial, banner;
        bool ShowLoadingBanner, TopBannerDarvo, ShowTopBanner;
    };
    static InEffect inEffect(const Ad_Plugins& a) {
        return {a.Final_App_ID, a.Final_Rewarded_ID, a.Final_Interstitial_ID, a.Final_banner_ID,
                a.ShowLoadingBanner, a.TopBannerDarvo, a.ShowTopBanner};
    }
};

namespace sc::test {

// The service object as the menu scene places it, with `adFields` added to the service's
// component ("\"ShowLoadingBanner\": true"); `withSecondary` puts the secondary interstitial on it.
inline std::string adsObject(const std::string& adFields = "", bool withSecondary = true) {
    std::string components = R"({"type": "Ad_Plugins")" + (adFields.empty() ? "" : ", " + adFields) + "}";
    if (withSecondary) components += R"(, {"type": "InterstitialAdExample"})";
    components += R"(, {"type": "DarvoAds", "_androidGameId": "android-game", "_iOSGameId": "ios-game"})";
    return R"({"name": "Ads", "components": [)" + components + "]}";
}

// A game whose scene 0 holds the ad service object, loaded and run for one frame.
class AdsGame {
public:
    // `tune` changes the game's options before it is made (a web client, the address...).
    explicit AdsGame(const std::string& adFields = "", bool withSecondary = true,
                     const std::string& moreObjects = "", const std::function<void(GameOptions&)>& tune = {}) {
        assets_.scene("menu", "[" + adsObject(adFields, withSecondary) +
                                  (moreObjects.empty() ? "" : ", " + moreObjects) + "]");
        GameOptions options = testOptions(assets_.root());
        if (tune) tune(options);
        game_ = std::make_unique<Game>(options);
    }

    // Loads the scene and runs its first frame; load policies set before this apply from Awake on.
    void start() {
        ASSERT_TRUE(game_->world().loadSceneNow(0)) << game_->world().failure().value_or("");
        game_->frame();
    }

    Game& game() { return *game_; }
    World& world() { return game_->world(); }
    ads::ScriptedPrimaryAds& primary() { return *game_->scriptedPrimary(); }
    ads::ScriptedSecondaryAds& secondary() { return *game_->scriptedSecondary(); }
    Ad_Plugins& service() { return *Ad_Plugins::Instance; }
    InterstitialAdExample* secondaryComponent() { return world().findObjectOfType<InterstitialAdExample>(); }

    std::vector<std::string> logs() { return logTexts(*game_->memoryTrace()); }
    int logCount(const std::string& text) {
        auto all = logs();
        return int(std::count(all.begin(), all.end(), text));
    }
    int primaryOps(const std::string& op) {
        auto all = primary().ops();
        return int(std::count(all.begin(), all.end(), op));
    }
    int secondaryOps(const std::string& op) {
        auto all = secondary().ops();
        return int(std::count(all.begin(), all.end(), op));
    }
    // The "ad" records of the service's operations, in order.
    std::vector<Json> adRecords() {
        std::vector<Json> out;
        for (const Json& r : game_->memoryTrace()->records())
            if (r["kind"] == "ad") {
                Json fields = r;
                fields.erase("t");
                fields.erase("frame");
                fields.erase("kind");
                out.push_back(fields);
            }
        return out;
    }

private:
    TempAssets assets_;
    std::unique_ptr<Game> game_;
};

// An analytics SDK whose dependency check ends, with a chosen status, only when the test calls
// finishChecks(): the continuations then run on a worker thread, which is joined before it returns.
class CheckedAnalytics final : public Analytics {
public:
    explicit CheckedAnalytics(DependencyStatus status) : status_(status) {}
    ~CheckedAnalytics() override { finishChecks(); }

    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override {
        pending_.push_back(std::move(continuation));
        ++started_;
    }
    std::shared_ptr<AnalyticsApp> defaultApp() override { return app_; }
    void logEvent(std::string_view) override {}

    int checksStarted() const { return started_; }
    void finishChecks() {
        std::vector<std::function<void(DependencyStatus)>> due;
        due.swap(pending_);
        std::thread worker([&due, status = status_] {
            for (auto& continuation : due) continuation(status);
        });
        worker.join();
    }

private:
    DependencyStatus status_;
    std::shared_ptr<AnalyticsApp> app_ = std::make_shared<AnalyticsApp>(AnalyticsApp{"[DEFAULT]"});
    std::vector<std::function<void(DependencyStatus)>> pending_;
    int started_ = 0;
};

// A desktop system that says it is an iOS device.
class IosSystem final : public System {
public:
    void openUrl(const std::string&) override {}
    void setScreenNeverSleep() override {}
    bool screenNeverSleeps() const override { return false; }
    DeviceType deviceType() const override { return DeviceType::Handheld; }
    bool isIos() const override { return true; }
};

// A world with services of the test's choosing: the analytics check's outcome and the device.
struct ServicesWorld {
    explicit ServicesWorld(DependencyStatus status, bool ios = false) : analytics(status) {
        Services s;
        s.log = &log;
        s.trace = &trace;
        s.prefs = &prefs;
        s.analytics = &analytics;
        s.system = ios ? static_cast<System*>(&iosSystem) : &system;
        s.primaryAds = &primary;
        s.secondaryAds = &secondary;
        s.mainThread = &mainThread;
        s.input = &input;
        world = std::make_unique<World>(s);
    }

    MemoryTrace trace;
    Log log{&trace, false};
    MemoryPrefs prefs{&trace};
    CheckedAnalytics analytics;
    DesktopSystem system{trace, true};
    IosSystem iosSystem;
    MainThreadQueue mainThread;
    ads::NullPrimaryAds primary{mainThread};
    ads::NullSecondaryAds secondary{mainThread};
    Input input;
    std::unique_ptr<World> world;
};

}  // namespace sc::test
