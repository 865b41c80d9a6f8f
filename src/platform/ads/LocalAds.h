#pragma once
// The local house-ads networks: they behave like real ad networks, with the game's own creatives
// (pictures of its heroes, assets/ads/). A load ends after a delay, with an ad as often as the
// fill rate says (drawn from a seeded sequence, so a run repeats), and fails with "no fill"
// otherwise. Loaded banners go on the AdScreen at their size and position; interstitials,
// rewarded ads, rewarded interstitials, app-open ads and the ad inspector take the whole screen
// until closed. The window draws the AdScreen (platform/ui/AdOverlay.h); headless runs close
// full-screen ads by themselves after the screen's close-after time.
//
// Time: a network counts the unscaled time that tick() gives it once a frame (the world's clock),
// so in headless runs a delay lasts the same number of frames every time.
//
// Threads: the primary network raises its events and load completions on an event thread of its
// own, as the mobile SDK does, and runOnMainThread posts to the main-thread queue. The secondary
// network delivers its listener callbacks on the main thread, during tick(), as its SDK does;
// they reach a listener only while it exists. Both accept calls from any thread.

#include "platform/ads/AdScreen.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sc {
class MainThreadQueue;
}

namespace sc::ads {

struct LocalNetworkSettings {
    bool present = true;          // false: the null network stands in (nothing ever loads)
    double loadDelaySeconds = 1;  // unscaled seconds from a load request to its outcome, >= 0
    double fillRate = 1;          // share of loads that get an ad, 0 to 1
};

// Runs posted work, in order, on a thread of its own.
class EventThread {
public:
    EventThread();
    ~EventThread();  // drops what has not run yet and joins
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    void post(std::function<void()> work);
    // Blocks until nothing is queued or running, or `limit` has passed; true when idle.
    bool waitIdle(std::chrono::milliseconds limit);
    // Drops what has not run yet, lets the running work end, joins; later posts are dropped.
    void stop();

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;  // a piece of work is running now
    bool stopping_ = false;
    std::thread thread_;
};

namespace detail {
struct LocalClock;
struct LocalPrimaryCore;
struct LocalSecondaryCore;
}  // namespace detail

class LocalPrimaryAds final : public PrimaryAdsSdk {
public:
    LocalPrimaryAds(MainThreadQueue& mainThread, AdScreen& screen, LocalNetworkSettings settings, uint64_t seed);
    ~LocalPrimaryAds() override;

    // Main thread, once a frame: loads whose delay has passed end now, on the event thread.
    void tick(double unscaledNow);
    // Blocks until the event thread has nothing queued or running; true when idle.
    bool waitIdle(std::chrono::milliseconds limit);
    // Stops the event thread: nothing more is delivered. Made before the game's objects go.
    void shutdown();

    std::shared_ptr<BannerView> createBanner(const std::string& unitId, BannerSize size,
                                             AdPosition position) override;
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
    std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;
    void loadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                  RewardedInterstitialLoaded onLoaded) override;
    void loadAppOpen(const std::string& unitId, ScreenOrientation orientation, const AdRequest& request,
                     AppOpenLoaded onLoaded) override;
    void openAdInspector(InspectorClosed onClosed) override;
    void runOnMainThread(std::function<void()> action) override;

private:
    std::shared_ptr<detail::LocalPrimaryCore> core_;
};

class LocalSecondaryAds final : public SecondaryAdsSdk {
public:
    LocalSecondaryAds(AdScreen& screen, LocalNetworkSettings settings, uint64_t seed);
    ~LocalSecondaryAds() override;

    // Main thread, once a frame: initialisations and loads whose delay has passed report now.
    void tick(double unscaledNow);

    void initialize(const std::string& gameId, bool testMode,
                    std::weak_ptr<InitializationListener> listener) override;
    void load(const std::string& unitId, std::weak_ptr<LoadListener> listener) override;
    void show(const std::string& unitId, std::weak_ptr<ShowListener> listener) override;

private:
    std::shared_ptr<detail::LocalSecondaryCore> core_;
};

}  // namespace sc::ads
