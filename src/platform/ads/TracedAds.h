#pragma once
// Decorators that write one "sdk" trace record for every call the game makes into an ad network,
// calls on handles included, and then forward the call unchanged:
//   {"network": "primary" | "secondary", "op": "<call>", ...details: "unit", "size", "position",
//    "orientation", "keywords", "gameId", "testMode"}
// Call names are those of the scripted doubles: "createBanner", "banner.loadAd",
// "interstitial.isLoaded", "appOpen.addDismissedHandler", "initialize", "load", "show"...
//
// interstitial.isLoaded is traced, with its answer in "loaded": the game asks it only when it
// decides whether to show an interstitial, so it never floods the trace and tells why an ad did
// or did not show. Events and load results coming back from the networks are not traced here.
//
// The trace is written on the main thread only. The game calls the networks from the main thread,
// except that it reloads its interstitial from inside the interstitial's closed event, which the
// primary SDK may raise on a thread of its own; the record of such a call is handed to the main
// thread through the primary SDK's own executor and written there on the next frame.

#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"
#include "platform/core/Trace.h"

namespace sc::ads {

namespace detail {
class PrimaryTracer;
}

class TracedPrimaryAds final : public PrimaryAdsSdk {
public:
    // Construct on the main thread: calls from any other thread are traced through `inner`'s
    // executor. `trace` may be null; then calls are only forwarded.
    TracedPrimaryAds(std::shared_ptr<PrimaryAdsSdk> inner, Trace* trace);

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
    // Shared with the traced handles, which the game may keep longer than this object.
    std::shared_ptr<detail::PrimaryTracer> tracer_;
};

// The game calls the second network from the main thread only, so records are written at once.
class TracedSecondaryAds final : public SecondaryAdsSdk {
public:
    // `trace` may be null; then calls are only forwarded.
    TracedSecondaryAds(std::shared_ptr<SecondaryAdsSdk> inner, Trace* trace);

    void initialize(const std::string& gameId, bool testMode,
                    std::weak_ptr<InitializationListener> listener) override;
    void load(const std::string& unitId, std::weak_ptr<LoadListener> listener) override;
    void show(const std::string& unitId, std::weak_ptr<ShowListener> listener) override;

private:
    void write(Json call) const;

    std::shared_ptr<SecondaryAdsSdk> inner_;
    Trace* trace_;
};

}  // namespace sc::ads
