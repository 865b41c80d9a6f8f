#pragma once
// Scriptable doubles of both ad networks, for tests: they record every call in order, keep every
// handle they made so a test can reach it, and let the test decide each load's outcome and raise
// any event, from the test's thread or from a thread of its own as a real SDK would.
//
// Call records are JSON objects such as {"op":"createInterstitial","unit":"x"}; calls on handles
// are named "<kind>.<call>": "banner.loadAd", "interstitial.isLoaded", "appOpen.addPaidHandler".
// Every method is safe from any thread. Nothing is called back while a lock is held, so a handler
// may call into the double again, as the game does when it reloads its interstitial on close.

#include "platform/ads/AdEvent.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/ads/SecondaryAds.h"
#include "platform/core/Trace.h"

#include <array>
#include <map>
#include <mutex>

namespace sc {
class MainThreadQueue;
}

namespace sc::ads {

// What a load does when it is asked for. Every format and the secondary network start as Pending,
// so nothing happens behind a test's back.
enum class LoadPolicy {
    Succeed,  // completes at once, inside the load call, on the calling thread
    Fail,     // fails at once, inside the load call
    Pending,  // waits until the test calls completeLoad (primary) or raiseLoaded... (secondary)
};

enum class AdFormat { Banner,
                      Interstitial,
                      Rewarded,
                      RewardedInterstitial,
                      AppOpen };

enum class LoadState {
    NotRequested,
    Pending,
    Loaded,
    Failed,
    Shown,  // was loaded and then shown: spent, so no longer loaded
};

// The error a scripted load fails with: the network had no ad to give.
inline AdError scriptedLoadError() { return AdError{3, "No fill."}; }

// Calls in the order they were made.
class AdCallLog {
public:
    void add(Json call);
    std::vector<Json> calls() const;
    std::vector<std::string> ops() const;  // just the "op" of each call

private:
    mutable std::mutex mutex_;
    std::vector<Json> calls_;
};

namespace detail {
struct ScriptedPrimaryState;
}

// What every scripted handle of the primary SDK shares: its unit id, its load state, whether it
// was destroyed and how many show calls found it loaded. A destroyed handle still records calls
// but ignores them otherwise.
class ScriptedAdHandle {
public:
    virtual ~ScriptedAdHandle() = default;

    const std::string& unitId() const { return unitId_; }
    LoadState loadState() const;
    bool destroyed() const;
    int presentations() const;

    // Ends the load in flight: loaded when `ok`, failed otherwise. For rewarded interstitials and
    // app-open ads this runs the load callback on the calling thread (once; later calls do nothing).
    virtual void completeLoad(bool ok);

protected:
    ScriptedAdHandle(std::string_view kind, AdFormat format, std::string unitId,
                     std::shared_ptr<detail::ScriptedPrimaryState> state);

    // Records "<kind>.<call>" with the unit id.
    void record(std::string_view call) const;
    // Records "<kind>.loadAd"; unless destroyed, starts a load.
    void requestLoad(const AdRequest& request);
    // The load becomes pending, then ends at once if the format's policy says so.
    void beginLoad();
    // Records "<kind>.show"; a loaded ad is presented and becomes Shown. True when presented.
    bool present();
    // Records "<kind>.destroy" and marks the handle destroyed.
    void destroyHandle();
    // Loaded and not destroyed.
    bool loadedNow() const;

private:
    friend class ScriptedPrimaryAds;  // starts the loads of the formats it loads itself

    std::string kind_;
    AdFormat format_;
    std::string unitId_;
    std::shared_ptr<detail::ScriptedPrimaryState> state_;
    mutable std::mutex mutex_;
    LoadState loadState_ = LoadState::NotRequested;
    bool destroyed_ = false;
    int presentations_ = 0;
};

class ScriptedBanner final : public BannerView, public ScriptedAdHandle {
public:
    ScriptedBanner(std::string unitId, BannerSize size, AdPosition position,
                   std::shared_ptr<detail::ScriptedPrimaryState> state);

    BannerSize size() const { return size_; }
    AdPosition position() const { return position_; }
    // On screen: loaded and not destroyed.
    bool visible() const { return loadedNow(); }

    void loadAd(const AdRequest& request) override { requestLoad(request); }
    void destroy() override { destroyHandle(); }

private:
    BannerSize size_;
    AdPosition position_;
};

class ScriptedInterstitial final : public InterstitialAd, public ScriptedAdHandle {
public:
    ScriptedInterstitial(std::string unitId, std::shared_ptr<detail::ScriptedPrimaryState> state);

    void raiseClosed() const { closed_.raise(); }

    void loadAd(const AdRequest& request) override { requestLoad(request); }
    bool isLoaded() const override;
    void show() override { present(); }
    void destroy() override { destroyHandle(); }
    void addClosedHandler(AdHandler handler) override;

private:
    AdEvent<> closed_;
};

class ScriptedRewarded final : public RewardedAd, public ScriptedAdHandle {
public:
    ScriptedRewarded(std::string unitId, std::shared_ptr<detail::ScriptedPrimaryState> state);

    void loadAd(const AdRequest& request) override { requestLoad(request); }
    void show() override { present(); }
};

// Made by the load call itself, so a test can reach a pending load; the game receives it only
// through the load callback once the load succeeds.
class ScriptedRewardedInterstitial final : public RewardedInterstitialAd,
                                           public ScriptedAdHandle,
                                           public std::enable_shared_from_this<ScriptedRewardedInterstitial> {
public:
    ScriptedRewardedInterstitial(std::string unitId, RewardedInterstitialLoaded onLoaded,
                                 std::shared_ptr<detail::ScriptedPrimaryState> state);

    void completeLoad(bool ok) override;
    void raisePresented() const { presented_.raise(); }
    void raiseDismissed() const { dismissed_.raise(); }
    void raiseFailedToPresent(const AdError& error) const { presentFailed_.raise(error); }
    // Runs the reward callback of the last show that presented the ad; false when there is none.
    bool grantReward(const Reward& reward) const;

    void show(RewardHandler onReward) override;
    void addPresentedHandler(AdHandler handler) override;
    void addDismissedHandler(AdHandler handler) override;
    void addPresentFailedHandler(AdErrorHandler handler) override;

private:
    mutable std::mutex callbackMutex_;
    bool loadEnded_ = false;
    RewardedInterstitialLoaded onLoaded_;
    RewardHandler onReward_;
    AdEvent<> presented_;
    AdEvent<> dismissed_;
    AdEvent<const AdError&> presentFailed_;
};

// Made by the load call itself, like ScriptedRewardedInterstitial.
class ScriptedAppOpen final : public AppOpenAd,
                              public ScriptedAdHandle,
                              public std::enable_shared_from_this<ScriptedAppOpen> {
public:
    ScriptedAppOpen(std::string unitId, ScreenOrientation orientation, AppOpenLoaded onLoaded,
                    std::shared_ptr<detail::ScriptedPrimaryState> state);

    ScreenOrientation orientation() const { return orientation_; }

    void completeLoad(bool ok) override;
    void raiseDismissed() const { dismissed_.raise(); }
    void raiseFailedToPresent(const AdError& error) const { presentFailed_.raise(error); }
    void raisePresented() const { presented_.raise(); }
    void raiseImpression() const { impression_.raise(); }
    void raisePaid(const AdValue& value) const { paid_.raise(value); }

    void show() override { present(); }
    void destroy() override { destroyHandle(); }
    void addDismissedHandler(AdHandler handler) override;
    void addPresentFailedHandler(AdErrorHandler handler) override;
    void addPresentedHandler(AdHandler handler) override;
    void addImpressionHandler(AdHandler handler) override;
    void addPaidHandler(AdValueHandler handler) override;

private:
    ScreenOrientation orientation_;
    mutable std::mutex callbackMutex_;
    bool loadEnded_ = false;
    AppOpenLoaded onLoaded_;
    AdEvent<> dismissed_;
    AdEvent<const AdError&> presentFailed_;
    AdEvent<> presented_;
    AdEvent<> impression_;
    AdEvent<const AdValue&> paid_;
};

class ScriptedPrimaryAds final : public PrimaryAdsSdk {
public:
    // The executor posts to `mainThread`.
    explicit ScriptedPrimaryAds(MainThreadQueue& mainThread);

    void setLoadPolicy(AdFormat format, LoadPolicy policy);

    std::vector<Json> calls() const;
    std::vector<std::string> ops() const;

    // Every handle made so far, oldest first.
    std::vector<std::shared_ptr<ScriptedBanner>> banners() const;
    std::vector<std::shared_ptr<ScriptedInterstitial>> interstitials() const;
    std::vector<std::shared_ptr<ScriptedRewarded>> rewardedAds() const;
    std::vector<std::shared_ptr<ScriptedRewardedInterstitial>> rewardedInterstitials() const;
    std::vector<std::shared_ptr<ScriptedAppOpen>> appOpenAds() const;

    bool inspectorOpen() const;
    // Closes the open inspector and runs its callback on the calling thread; false when none is open.
    bool closeInspector(std::optional<AdError> error = std::nullopt);

    // Runs `action` on a thread of its own, as an SDK delivers its events, and returns once it ended.
    static void onSdkThread(const std::function<void()>& action);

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
    std::shared_ptr<detail::ScriptedPrimaryState> state_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<ScriptedBanner>> banners_;
    std::vector<std::shared_ptr<ScriptedInterstitial>> interstitials_;
    std::vector<std::shared_ptr<ScriptedRewarded>> rewarded_;
    std::vector<std::shared_ptr<ScriptedRewardedInterstitial>> rewardedInterstitials_;
    std::vector<std::shared_ptr<ScriptedAppOpen>> appOpen_;
    bool inspectorOpen_ = false;
    InspectorClosed inspectorClosed_;
};

// The second network. It keeps the listener last given for initialisation and, per ad unit, for
// load and show; the raise... methods call that listener (if it still exists) on the calling
// thread and return whether it was reached. Records: {"op":"initialize","gameId":..,"testMode":..},
// {"op":"load","unit":..}, {"op":"show","unit":..}.
//
// Show is answered at once: an ad unit that is loaded (by a successful load, raiseLoaded or
// setLoaded) starts showing (onShowStart) and is spent; any other reports NOT_READY. Click and
// completion are the test's to raise.
class ScriptedSecondaryAds final : public SecondaryAdsSdk {
public:
    // A failed initialisation reports INTERNAL_ERROR; a failed load NO_FILL.
    void setInitPolicy(LoadPolicy policy);
    void setLoadPolicy(LoadPolicy policy);
    void setLoaded(const std::string& unitId, bool loaded = true);
    bool isLoaded(const std::string& unitId) const;

    std::vector<Json> calls() const;
    std::vector<std::string> ops() const;

    std::weak_ptr<InitializationListener> initializationListener() const;
    std::weak_ptr<LoadListener> loadListener(const std::string& unitId) const;
    std::weak_ptr<ShowListener> showListener(const std::string& unitId) const;

    bool raiseInitializationComplete();
    bool raiseInitializationFailed(InitializationError error, const std::string& message);
    bool raiseLoaded(const std::string& unitId);  // also marks the unit loaded
    bool raiseLoadFailed(const std::string& unitId, LoadError error, const std::string& message);
    bool raiseShowFailure(const std::string& unitId, ShowError error, const std::string& message);
    bool raiseShowStart(const std::string& unitId);
    bool raiseShowClick(const std::string& unitId);
    bool raiseShowComplete(const std::string& unitId, ShowCompletion completion);

    void initialize(const std::string& gameId, bool testMode,
                    std::weak_ptr<InitializationListener> listener) override;
    void load(const std::string& unitId, std::weak_ptr<LoadListener> listener) override;
    void show(const std::string& unitId, std::weak_ptr<ShowListener> listener) override;

private:
    AdCallLog log_;
    mutable std::mutex mutex_;
    LoadPolicy initPolicy_ = LoadPolicy::Pending;
    LoadPolicy loadPolicy_ = LoadPolicy::Pending;
    std::map<std::string, bool> loaded_;
    std::weak_ptr<InitializationListener> initListener_;
    std::map<std::string, std::weak_ptr<LoadListener>> loadListeners_;
    std::map<std::string, std::weak_ptr<ShowListener>> showListeners_;
};

}  // namespace sc::ads
