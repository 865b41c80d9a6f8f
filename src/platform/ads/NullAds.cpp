/*
 * Answers the game's ad calls with no ad network behind them. The primary side hands out real
 * handles whose methods do nothing, so callers need no null checks, and the calls that have
 * something to answer go through the main-thread queue. The secondary side posts one fixed outcome
 * per call: initialisation completes, loads and shows fail. Both classes hold the queue by
 * reference, so it must outlive them.
 */
#include "platform/ads/NullAds.h"

#include "platform/core/MainThreadQueue.h"

#include <utility>

namespace sc::ads {

namespace {

class NullBanner final : public BannerView {
public:
    void loadAd(const AdRequest&) override {}
    void destroy() override {}
};

class NullInterstitial final : public InterstitialAd {
public:
    void loadAd(const AdRequest&) override {}
    bool isLoaded() const override { return false; }
    void show() override {}
    void destroy() override {}
    void addClosedHandler(AdHandler) override {}
};

class NullRewarded final : public RewardedAd {
public:
    void loadAd(const AdRequest&) override {}
    void show() override {}
};

}  // namespace

std::shared_ptr<BannerView> NullPrimaryAds::createBanner(const std::string&, BannerSize, AdPosition) {
    return std::make_shared<NullBanner>();
}

std::shared_ptr<InterstitialAd> NullPrimaryAds::createInterstitial(const std::string&) {
    return std::make_shared<NullInterstitial>();
}

std::shared_ptr<RewardedAd> NullPrimaryAds::createRewarded(const std::string&) {
    return std::make_shared<NullRewarded>();
}

void NullPrimaryAds::loadRewardedInterstitial(const std::string&, const AdRequest&,
                                              RewardedInterstitialLoaded) {}

void NullPrimaryAds::loadAppOpen(const std::string&, ScreenOrientation, const AdRequest&, AppOpenLoaded) {}

void NullPrimaryAds::openAdInspector(InspectorClosed onClosed) {
    // Calling an empty std::function throws std::bad_function_call, so it is stopped here, before
    // it reaches the queue.
    if (!onClosed) return;
    mainThread_.post([onClosed = std::move(onClosed)] { onClosed(std::nullopt); });
}

void NullPrimaryAds::runOnMainThread(std::function<void()> action) {
    if (action) mainThread_.post(std::move(action));
}

void NullSecondaryAds::initialize(const std::string&, bool, std::weak_ptr<InitializationListener> listener) {
    // The queued task holds only a weak_ptr, so a waiting report does not keep its listener alive.
    mainThread_.post([listener = std::move(listener)] {
        if (auto alive = listener.lock()) alive->onInitializationComplete();
    });
}

void NullSecondaryAds::load(const std::string& unitId, std::weak_ptr<LoadListener> listener) {
    // unitId is copied into the task because the caller's string may be gone when the task runs.
    mainThread_.post([unitId, listener = std::move(listener)] {
        if (auto alive = listener.lock())
            alive->onAdFailedToLoad(unitId, LoadError::NoFill, "No fill for ad unit " + unitId);
    });
}

void NullSecondaryAds::show(const std::string& unitId, std::weak_ptr<ShowListener> listener) {
    mainThread_.post([unitId, listener = std::move(listener)] {
        if (auto alive = listener.lock())
            alive->onShowFailure(unitId, ShowError::NotReady, "No ad loaded for ad unit " + unitId);
    });
}

}  // namespace sc::ads
