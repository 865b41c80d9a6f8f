#pragma once
// The primary mobile advertising network as the game uses it, by role: banners, interstitials,
// rewarded ads, rewarded interstitials, app-open ads, the ad inspector and the SDK's main-thread
// executor. The network has no SDK on Linux; NullAds, ScriptedAds and TracedAds implement these
// interfaces here, and an Android build puts the vendor's SDK behind the same ones.
//
// Threads: the game calls in from the main thread, with one exception: it replaces its
// interstitial from inside that interstitial's closed event, which the SDK may raise on a thread
// of its own. Implementations therefore accept calls from their own event threads as well. Load
// callbacks and ad events may run on an SDK thread; a handler that needs more than its own flags
// hands the rest to runOnMainThread.
//
// Handles: the game holds every handle through std::shared_ptr. destroy() may be called any number
// of times, and a destroyed handle ignores later calls and reports itself not loaded, because the
// game keeps a destroyed banner in its handle and destroys it again before replacing it.
//
// Events: every add...Handler call adds one more handler; nothing is replaced. The game subscribes
// to an app-open ad's events on every show call that gets that far, and each of those
// subscriptions must really run, as they do in the event model the game was written against.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sc::ads {

// Targeting of one load. The game sends exactly one keyword and nothing else.
struct AdRequest {
    std::vector<std::string> keywords;
};

enum class BannerSize {
    SmartBanner,      // full screen width; the SDK picks the height from the screen size
    MediumRectangle,  // 300 x 250 density-independent pixels
};

enum class AdPosition { Top,
                        Bottom,
                        TopLeft,
                        TopRight,
                        BottomLeft,
                        BottomRight,
                        Center };

enum class ScreenOrientation { Portrait,
                               Landscape };

struct AdError {
    int code = 0;         // the network's own error code
    std::string message;  // readable cause, for the log
};

// Revenue reported by a paid event.
struct AdValue {
    std::string currencyCode;  // ISO 4217 code, e.g. "USD"
    int64_t valueMicros = 0;   // millionths of one unit of the currency
};

struct Reward {
    std::string type;   // the network's name for the reward, e.g. "coins"
    double amount = 0;  // in units of `type`
};

using AdHandler = std::function<void()>;
using AdErrorHandler = std::function<void(const AdError&)>;
using AdValueHandler = std::function<void(const AdValue&)>;
using RewardHandler = std::function<void(const Reward&)>;

// Names used in the trace and in call records.
constexpr std::string_view name(BannerSize size) {
    switch (size) {
        case BannerSize::SmartBanner: return "SmartBanner";
        case BannerSize::MediumRectangle: return "MediumRectangle";
    }
    return "?";
}

constexpr std::string_view name(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return "Top";
        case AdPosition::Bottom: return "Bottom";
        case AdPosition::TopLeft: return "TopLeft";
        case AdPosition::TopRight: return "TopRight";
        case AdPosition::BottomLeft: return "BottomLeft";
        case AdPosition::BottomRight: return "BottomRight";
        case AdPosition::Center: return "Center";
    }
    return "?";
}

constexpr std::string_view name(ScreenOrientation orientation) {
    switch (orientation) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::Landscape: return "Landscape";
    }
    return "?";
}

// A banner at a fixed size and position. The game listens to no banner event: a banner shows once
// its load completes and never if the load fails.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void destroy() = 0;  // removes it from the screen; harmless when already destroyed
};

// A full-screen interstitial. Loaded from a completed load until it is shown or destroyed.
class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;  // does nothing unless loaded
    virtual void destroy() = 0;
    // The player closed the ad. May be raised on an SDK thread.
    virtual void addClosedHandler(AdHandler handler) = 0;
};

// A full-screen rewarded ad. The game grants no reward and subscribes to no event.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;  // does nothing unless loaded
};

// A rewarded interstitial, handed over already loaded by PrimaryAdsSdk::loadRewardedInterstitial.
class RewardedInterstitialAd {
public:
    virtual ~RewardedInterstitialAd() = default;
    // `onReward` runs when the player has earned the reward (possibly on an SDK thread).
    virtual void show(RewardHandler onReward) = 0;
    virtual void addPresentedHandler(AdHandler handler) = 0;
    virtual void addDismissedHandler(AdHandler handler) = 0;
    virtual void addPresentFailedHandler(AdErrorHandler handler) = 0;
};

// An app-open ad, handed over already loaded by PrimaryAdsSdk::loadAppOpen.
class AppOpenAd {
public:
    virtual ~AppOpenAd() = default;
    virtual void show() = 0;
    virtual void destroy() = 0;
    virtual void addDismissedHandler(AdHandler handler) = 0;
    virtual void addPresentFailedHandler(AdErrorHandler handler) = 0;
    virtual void addPresentedHandler(AdHandler handler) = 0;
    virtual void addImpressionHandler(AdHandler handler) = 0;
    virtual void addPaidHandler(AdValueHandler handler) = 0;
};

// Load completions receive either the loaded ad or an error, never both, at most once per load,
// possibly on an SDK thread.
using RewardedInterstitialLoaded =
    std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error)>;
using AppOpenLoaded = std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;
// Runs when the ad inspector closes; carries an error when it could not open or failed.
using InspectorClosed = std::function<void(std::optional<AdError> error)>;

class PrimaryAdsSdk {
public:
    virtual ~PrimaryAdsSdk() = default;

    virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                                     AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
    virtual void loadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                          RewardedInterstitialLoaded onLoaded) = 0;
    virtual void loadAppOpen(const std::string& unitId, ScreenOrientation orientation,
                             const AdRequest& request, AppOpenLoaded onLoaded) = 0;
    virtual void openAdInspector(InspectorClosed onClosed) = 0;
    // Safe from any thread: runs `action` on the main thread during the next frame's update.
    virtual void runOnMainThread(std::function<void()> action) = 0;
};

}  // namespace sc::ads
