#pragma once
// The ad networks when none is configured (the default): a network that is there but never has an
// ad to give. Nothing ever loads, so every show does nothing, and the game's placements pass
// without delay.

#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"

namespace sc {
class MainThreadQueue;
}

namespace sc::ads {

// Banners never become visible; interstitials and rewarded ads report not loaded and show nothing;
// the load callbacks of rewarded interstitials and app-open ads are never called, and are dropped
// at once rather than kept; handlers are dropped too, since no event is ever raised. The ad
// inspector closes without an error on the next frame; the executor posts to `mainThread`.
class NullPrimaryAds final : public PrimaryAdsSdk {
public:
    explicit NullPrimaryAds(MainThreadQueue& mainThread) : mainThread_(mainThread) {}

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
    MainThreadQueue& mainThread_;
};

// Behaves as a reachable network with no fill: initialisation completes, every load fails with
// NO_FILL, and every show fails with NOT_READY since nothing was ever loaded. Like a real network it
// never answers inside the call: each report is posted to `mainThread` and reaches its listener on
// the next frame, if the listener still exists then.
class NullSecondaryAds final : public SecondaryAdsSdk {
public:
    explicit NullSecondaryAds(MainThreadQueue& mainThread) : mainThread_(mainThread) {}

    void initialize(const std::string& gameId, bool testMode,
                    std::weak_ptr<InitializationListener> listener) override;
    void load(const std::string& unitId, std::weak_ptr<LoadListener> listener) override;
    void show(const std::string& unitId, std::weak_ptr<ShowListener> listener) override;

private:
    MainThreadQueue& mainThread_;
};

}  // namespace sc::ads
