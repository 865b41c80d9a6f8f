/*
 * Imitates both ad networks with outcomes set by a script, and logs calls so that they can be read
 * back in order. On the primary side the handles and the SDK share one state, holding the log and
 * a load policy per format; a load ends at once by policy or stays pending until completeLoad. The
 * secondary side keeps a loaded flag and weak listeners per ad unit, and its raise methods deliver
 * the events. Callbacks are copied or taken out under a mutex and run after it is released, so
 * they can call back in.
 */
#include "platform/ads/ScriptedAds.h"

#include "platform/ads/AdCallJson.h"
#include "platform/core/MainThreadQueue.h"

#include <thread>
#include <utility>

namespace sc::ads {

void AdCallLog::add(Json call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<Json> AdCallLog::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> AdCallLog::ops() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ops;
    ops.reserve(calls_.size());
    // Each logged entry must carry a string under "op", since at() and get() throw without one.
    for (const auto& call : calls_) ops.push_back(call.at("op").get<std::string>());
    return ops;
}

namespace detail {

// What the scripted primary SDK shares with its handles, which may outlive it.
struct ScriptedPrimaryState {
    AdCallLog log;
    mutable std::mutex mutex;
    // Indexed by the integer value of AdFormat, so a new format needs a larger array; at() throws
    // past the end. With Pending as the start value, no load ends until a policy is set or
    // completeLoad is called.
    std::array<LoadPolicy, 5> policies{LoadPolicy::Pending, LoadPolicy::Pending, LoadPolicy::Pending,
                                       LoadPolicy::Pending, LoadPolicy::Pending};

    LoadPolicy policy(AdFormat format) const {
        std::lock_guard lock(mutex);
        return policies.at(static_cast<std::size_t>(format));
    }
};

}  // namespace detail

// ---- handles ----

ScriptedAdHandle::ScriptedAdHandle(std::string_view kind, AdFormat format, std::string unitId,
                                   std::shared_ptr<detail::ScriptedPrimaryState> state)
    : kind_(kind), format_(format), unitId_(std::move(unitId)), state_(std::move(state)) {}

LoadState ScriptedAdHandle::loadState() const {
    std::lock_guard lock(mutex_);
    return loadState_;
}

bool ScriptedAdHandle::destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

int ScriptedAdHandle::presentations() const {
    std::lock_guard lock(mutex_);
    return presentations_;
}

// Sets the state only, and must be called without mutex_ held. Once the handle is destroyed, a
// late completion changes nothing.
void ScriptedAdHandle::completeLoad(bool ok) {
    std::lock_guard lock(mutex_);
    if (destroyed_) return;
    loadState_ = ok ? LoadState::Loaded : LoadState::Failed;
}

// Prefixes the call with the handle's kind, so "show" on an interstitial becomes
// "interstitial.show". Callers record before they lock mutex_, so the log's mutex is not taken
// inside the handle's.
void ScriptedAdHandle::record(std::string_view call) const {
    state_->log.add(adCall(kind_ + "." + std::string(call), unitId_));
}

void ScriptedAdHandle::requestLoad(const AdRequest& request) {
    // Logged before the destroyed check, so a load on a destroyed handle still shows in the log
    // although it starts nothing.
    state_->log.add(adCall(kind_ + ".loadAd", unitId_, request));
    if (destroyed()) return;
    beginLoad();
}

void ScriptedAdHandle::beginLoad() {
    {
        std::lock_guard lock(mutex_);
        loadState_ = LoadState::Pending;
    }
    // The lock above has ended because completeLoad takes mutex_ itself. The policy is read as
    // each load starts, so a later setLoadPolicy does not touch a load already pending.
    switch (state_->policy(format_)) {
        case LoadPolicy::Succeed: completeLoad(true); break;
        case LoadPolicy::Fail: completeLoad(false); break;
        case LoadPolicy::Pending: break;
    }
}

// Moves a loaded handle to Shown and returns whether the ad went up. One load gives one
// presentation: starting from 0, the first show returns true and makes presentations_ 1, while a
// second show without a new load finds Shown, returns false and leaves it at 1.
bool ScriptedAdHandle::present() {
    record("show");
    std::lock_guard lock(mutex_);
    if (destroyed_ || loadState_ != LoadState::Loaded) return false;
    loadState_ = LoadState::Shown;
    ++presentations_;
    return true;
}

void ScriptedAdHandle::destroyHandle() {
    record("destroy");
    std::lock_guard lock(mutex_);
    // loadState_ is left as it was, so loadState() may still say Loaded; loadedNow and present
    // therefore test destroyed_ too. A repeated destroy only adds a log entry.
    destroyed_ = true;
}

bool ScriptedAdHandle::loadedNow() const {
    std::lock_guard lock(mutex_);
    return !destroyed_ && loadState_ == LoadState::Loaded;
}

ScriptedBanner::ScriptedBanner(std::string unitId, BannerSize size, AdPosition position,
                               std::shared_ptr<detail::ScriptedPrimaryState> state)
    : ScriptedAdHandle("banner", AdFormat::Banner, std::move(unitId), std::move(state)),
      size_(size),
      position_(position) {}

ScriptedInterstitial::ScriptedInterstitial(std::string unitId,
                                           std::shared_ptr<detail::ScriptedPrimaryState> state)
    : ScriptedAdHandle("interstitial", AdFormat::Interstitial, std::move(unitId), std::move(state)) {}

bool ScriptedInterstitial::isLoaded() const {
    record("isLoaded");
    return loadedNow();
}

void ScriptedInterstitial::addClosedHandler(AdHandler handler) {
    record("addClosedHandler");
    closed_.add(std::move(handler));
}

ScriptedRewarded::ScriptedRewarded(std::string unitId, std::shared_ptr<detail::ScriptedPrimaryState> state)
    : ScriptedAdHandle("rewarded", AdFormat::Rewarded, std::move(unitId), std::move(state)) {}

ScriptedRewardedInterstitial::ScriptedRewardedInterstitial(
    std::string unitId, RewardedInterstitialLoaded onLoaded,
    std::shared_ptr<detail::ScriptedPrimaryState> state)
    : ScriptedAdHandle("rewardedInterstitial", AdFormat::RewardedInterstitial, std::move(unitId),
                       std::move(state)),
      onLoaded_(std::move(onLoaded)) {}

// Ends the load once. The state is set before the callback runs, so a game that shows the ad from
// inside the callback finds it loaded.
void ScriptedRewardedInterstitial::completeLoad(bool ok) {
    RewardedInterstitialLoaded onLoaded;
    {
        std::lock_guard lock(callbackMutex_);
        if (loadEnded_) return;  // a load completes once
        loadEnded_ = true;
        // The swap leaves onLoaded_ empty, so whatever the callback captured is freed after it has
        // run. It runs outside the lock because it may call show, which takes callbackMutex_ too.
        onLoaded.swap(onLoaded_);
    }
    ScriptedAdHandle::completeLoad(ok);
    if (!onLoaded) return;
    if (ok) {
        onLoaded(shared_from_this(), std::nullopt);
    } else {
        onLoaded(nullptr, scriptedLoadError());
    }
}

// Copies the handler rather than taking it, so each call pays the reward again. Returns false when
// no successful show has stored a handler.
bool ScriptedRewardedInterstitial::grantReward(const Reward& reward) const {
    RewardHandler onReward;
    {
        std::lock_guard lock(callbackMutex_);
        onReward = onReward_;
    }
    if (!onReward) return false;
    onReward(reward);
    return true;
}

void ScriptedRewardedInterstitial::show(RewardHandler onReward) {
    // A show that presents nothing drops its handler, so it can never be paid for. present() has
    // released mutex_ before callbackMutex_ is taken, so the two are not held together.
    if (!present()) return;
    std::lock_guard lock(callbackMutex_);
    onReward_ = std::move(onReward);
}

void ScriptedRewardedInterstitial::addPresentedHandler(AdHandler handler) {
    record("addPresentedHandler");
    presented_.add(std::move(handler));
}

void ScriptedRewardedInterstitial::addDismissedHandler(AdHandler handler) {
    record("addDismissedHandler");
    dismissed_.add(std::move(handler));
}

void ScriptedRewardedInterstitial::addPresentFailedHandler(AdErrorHandler handler) {
    record("addPresentFailedHandler");
    presentFailed_.add(std::move(handler));
}

ScriptedAppOpen::ScriptedAppOpen(std::string unitId, ScreenOrientation orientation, AppOpenLoaded onLoaded,
                                 std::shared_ptr<detail::ScriptedPrimaryState> state)
    : ScriptedAdHandle("appOpen", AdFormat::AppOpen, std::move(unitId), std::move(state)),
      orientation_(orientation),
      onLoaded_(std::move(onLoaded)) {}

// Claims the completion under callbackMutex_, sets the state, then runs the callback unlocked. Two
// threads completing at the same time cannot both report, because only the first finds loadEnded_
// false.
void ScriptedAppOpen::completeLoad(bool ok) {
    AppOpenLoaded onLoaded;
    {
        std::lock_guard lock(callbackMutex_);
        if (loadEnded_) return;  // a load completes once
        loadEnded_ = true;
        onLoaded.swap(onLoaded_);
    }
    ScriptedAdHandle::completeLoad(ok);
    if (!onLoaded) return;
    if (ok) {
        onLoaded(shared_from_this(), std::nullopt);
    } else {
        onLoaded(nullptr, scriptedLoadError());
    }
}

void ScriptedAppOpen::addDismissedHandler(AdHandler handler) {
    // Each subscription gets its own log entry, so repeated subscriptions can be counted in ops().
    record("addDismissedHandler");
    dismissed_.add(std::move(handler));
}

void ScriptedAppOpen::addPresentFailedHandler(AdErrorHandler handler) {
    record("addPresentFailedHandler");
    presentFailed_.add(std::move(handler));
}

void ScriptedAppOpen::addPresentedHandler(AdHandler handler) {
    record("addPresentedHandler");
    presented_.add(std::move(handler));
}

void ScriptedAppOpen::addImpressionHandler(AdHandler handler) {
    record("addImpressionHandler");
    impression_.add(std::move(handler));
}

void ScriptedAppOpen::addPaidHandler(AdValueHandler handler) {
    record("addPaidHandler");
    paid_.add(std::move(handler));
}

// ---- primary SDK ----

ScriptedPrimaryAds::ScriptedPrimaryAds(MainThreadQueue& mainThread)
    : mainThread_(mainThread), state_(std::make_shared<detail::ScriptedPrimaryState>()) {}

// Applies to loads that start afterwards; ads still pending have to be ended with completeLoad.
void ScriptedPrimaryAds::setLoadPolicy(AdFormat format, LoadPolicy policy) {
    std::lock_guard lock(state_->mutex);
    state_->policies.at(static_cast<std::size_t>(format)) = policy;
}

std::vector<Json> ScriptedPrimaryAds::calls() const { return state_->log.calls(); }

std::vector<std::string> ScriptedPrimaryAds::ops() const { return state_->log.ops(); }

// Returns a copy that shares ownership of the handles, in order of creation. The SDK keeps its own
// reference to each, so a handle can be inspected after the game has let go of it.
std::vector<std::shared_ptr<ScriptedBanner>> ScriptedPrimaryAds::banners() const {
    std::lock_guard lock(mutex_);
    return banners_;
}

std::vector<std::shared_ptr<ScriptedInterstitial>> ScriptedPrimaryAds::interstitials() const {
    std::lock_guard lock(mutex_);
    return interstitials_;
}

std::vector<std::shared_ptr<ScriptedRewarded>> ScriptedPrimaryAds::rewardedAds() const {
    std::lock_guard lock(mutex_);
    return rewarded_;
}

std::vector<std::shared_ptr<ScriptedRewardedInterstitial>> ScriptedPrimaryAds::rewardedInterstitials() const {
    std::lock_guard lock(mutex_);
    return rewardedInterstitials_;
}

std::vector<std::shared_ptr<ScriptedAppOpen>> ScriptedPrimaryAds::appOpenAds() const {
    std::lock_guard lock(mutex_);
    return appOpen_;
}

bool ScriptedPrimaryAds::inspectorOpen() const {
    std::lock_guard lock(mutex_);
    return inspectorOpen_;
}

// Returns whether an inspector was open: the first close after an open gives true, even if the
// callback is empty, and a second close gives false.
bool ScriptedPrimaryAds::closeInspector(std::optional<AdError> error) {
    InspectorClosed onClosed;
    {
        std::lock_guard lock(mutex_);
        if (!inspectorOpen_) return false;
        inspectorOpen_ = false;
        onClosed.swap(inspectorClosed_);
    }
    // mutex_ is free by now, so the callback may open the inspector again without its new callback
    // being lost.
    if (onClosed) onClosed(std::move(error));
    return true;
}

// Runs the action on a new thread and waits for it, so its effects are visible on return. The
// caller must hold no lock that the action needs, and an exception leaving the action terminates
// the process.
void ScriptedPrimaryAds::onSdkThread(const std::function<void()>& action) { std::thread(action).join(); }

std::shared_ptr<BannerView> ScriptedPrimaryAds::createBanner(const std::string& unitId, BannerSize size,
                                                             AdPosition position) {
    state_->log.add(createBannerCall(unitId, size, position));
    auto banner = std::make_shared<ScriptedBanner>(unitId, size, position, state_);
    std::lock_guard lock(mutex_);
    banners_.push_back(banner);
    return banner;
}

std::shared_ptr<InterstitialAd> ScriptedPrimaryAds::createInterstitial(const std::string& unitId) {
    state_->log.add(adCall("createInterstitial", unitId));
    auto ad = std::make_shared<ScriptedInterstitial>(unitId, state_);
    std::lock_guard lock(mutex_);
    interstitials_.push_back(ad);
    return ad;
}

std::shared_ptr<RewardedAd> ScriptedPrimaryAds::createRewarded(const std::string& unitId) {
    state_->log.add(adCall("createRewarded", unitId));
    auto ad = std::make_shared<ScriptedRewarded>(unitId, state_);
    std::lock_guard lock(mutex_);
    rewarded_.push_back(ad);
    return ad;
}

void ScriptedPrimaryAds::loadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                                  RewardedInterstitialLoaded onLoaded) {
    state_->log.add(adCall("loadRewardedInterstitial", unitId, request));
    auto ad = std::make_shared<ScriptedRewardedInterstitial>(unitId, std::move(onLoaded), state_);
    {
        std::lock_guard lock(mutex_);
        rewardedInterstitials_.push_back(ad);
    }
    // The ad is listed and mutex_ released before the load starts, because a load that ends by
    // policy may run game code that calls this SDK again.
    ad->beginLoad();
}

void ScriptedPrimaryAds::loadAppOpen(const std::string& unitId, ScreenOrientation orientation,
                                     const AdRequest& request, AppOpenLoaded onLoaded) {
    state_->log.add(loadAppOpenCall(unitId, orientation, request));
    auto ad = std::make_shared<ScriptedAppOpen>(unitId, orientation, std::move(onLoaded), state_);
    {
        std::lock_guard lock(mutex_);
        appOpen_.push_back(ad);
    }
    ad->beginLoad();
}

void ScriptedPrimaryAds::openAdInspector(InspectorClosed onClosed) {
    state_->log.add(adCall("openAdInspector"));
    std::lock_guard lock(mutex_);
    inspectorOpen_ = true;
    inspectorClosed_ = std::move(onClosed);
}

void ScriptedPrimaryAds::runOnMainThread(std::function<void()> action) {
    state_->log.add(adCall("runOnMainThread"));
    // An empty action is logged but not queued.
    if (action) mainThread_.post(std::move(action));
}

// ---- secondary network ----

void ScriptedSecondaryAds::setInitPolicy(LoadPolicy policy) {
    std::lock_guard lock(mutex_);
    initPolicy_ = policy;
}

void ScriptedSecondaryAds::setLoadPolicy(LoadPolicy policy) {
    std::lock_guard lock(mutex_);
    loadPolicy_ = policy;
}

void ScriptedSecondaryAds::setLoaded(const std::string& unitId, bool loaded) {
    std::lock_guard lock(mutex_);
    loaded_[unitId] = loaded;
}

bool ScriptedSecondaryAds::isLoaded(const std::string& unitId) const {
    std::lock_guard lock(mutex_);
    // Using find rather than operator[] keeps this method const and adds no entry for an unknown
    // unit, which counts as not loaded.
    auto found = loaded_.find(unitId);
    return found != loaded_.end() && found->second;
}

std::vector<Json> ScriptedSecondaryAds::calls() const { return log_.calls(); }

std::vector<std::string> ScriptedSecondaryAds::ops() const { return log_.ops(); }

namespace {

// The caller must hold the mutex that guards the map. An unknown unit gives an empty weak_ptr,
// whose lock() yields null just as for a listener that has died.
template <class Listener>
std::weak_ptr<Listener> listenerOf(const std::map<std::string, std::weak_ptr<Listener>>& listeners,
                                   const std::string& unitId) {
    auto found = listeners.find(unitId);
    return found == listeners.end() ? std::weak_ptr<Listener>() : found->second;
}

}  // namespace

std::weak_ptr<InitializationListener> ScriptedSecondaryAds::initializationListener() const {
    std::lock_guard lock(mutex_);
    return initListener_;
}

std::weak_ptr<LoadListener> ScriptedSecondaryAds::loadListener(const std::string& unitId) const {
    std::lock_guard lock(mutex_);
    return listenerOf(loadListeners_, unitId);
}

std::weak_ptr<ShowListener> ScriptedSecondaryAds::showListener(const std::string& unitId) const {
    std::lock_guard lock(mutex_);
    return listenerOf(showListeners_, unitId);
}

// False means that no listener was left to hear the event. The local shared_ptr keeps the listener
// alive during the call, and mutex_ is not held, so the listener may call load or show from inside
// it.
bool ScriptedSecondaryAds::raiseInitializationComplete() {
    auto listener = initializationListener().lock();
    if (!listener) return false;
    listener->onInitializationComplete();
    return true;
}

bool ScriptedSecondaryAds::raiseInitializationFailed(InitializationError error, const std::string& message) {
    auto listener = initializationListener().lock();
    if (!listener) return false;
    listener->onInitializationFailed(error, message);
    return true;
}

bool ScriptedSecondaryAds::raiseLoaded(const std::string& unitId) {
    // Set before the listener hears of it, so a show made inside onAdLoaded finds the ad. The flag
    // stays set even when no listener is left and the result is false.
    setLoaded(unitId);
    auto listener = loadListener(unitId).lock();
    if (!listener) return false;
    listener->onAdLoaded(unitId);
    return true;
}

// Only reports the failure; a unit already marked loaded stays so and can still be shown.
bool ScriptedSecondaryAds::raiseLoadFailed(const std::string& unitId, LoadError error,
                                           const std::string& message) {
    auto listener = loadListener(unitId).lock();
    if (!listener) return false;
    listener->onAdFailedToLoad(unitId, error, message);
    return true;
}

bool ScriptedSecondaryAds::raiseShowFailure(const std::string& unitId, ShowError error,
                                            const std::string& message) {
    auto listener = showListener(unitId).lock();
    if (!listener) return false;
    listener->onShowFailure(unitId, error, message);
    return true;
}

bool ScriptedSecondaryAds::raiseShowStart(const std::string& unitId) {
    auto listener = showListener(unitId).lock();
    if (!listener) return false;
    listener->onShowStart(unitId);
    return true;
}

// show itself raises only a start or a failure; clicks and completions have to be raised by the
// script, and go to the listener of the unit's last show.
bool ScriptedSecondaryAds::raiseShowClick(const std::string& unitId) {
    auto listener = showListener(unitId).lock();
    if (!listener) return false;
    listener->onShowClick(unitId);
    return true;
}

bool ScriptedSecondaryAds::raiseShowComplete(const std::string& unitId, ShowCompletion completion) {
    auto listener = showListener(unitId).lock();
    if (!listener) return false;
    listener->onShowComplete(unitId, completion);
    return true;
}

void ScriptedSecondaryAds::initialize(const std::string& gameId, bool testMode,
                                      std::weak_ptr<InitializationListener> listener) {
    log_.add(initializeCall(gameId, testMode));
    LoadPolicy policy;
    {
        // The lock must end before the switch, because the raise methods lock mutex_ again to
        // fetch the listener.
        std::lock_guard lock(mutex_);
        initListener_ = std::move(listener);
        policy = initPolicy_;
    }
    switch (policy) {
        case LoadPolicy::Succeed: raiseInitializationComplete(); break;
        case LoadPolicy::Fail:
            raiseInitializationFailed(InitializationError::InternalError, "Scripted initialization failure");
            break;
        case LoadPolicy::Pending: break;
    }
}

// One listener is kept per unit, so a second load of the same unit replaces the first one's.
// Unless the policy is Pending, the answer comes before load returns.
void ScriptedSecondaryAds::load(const std::string& unitId, std::weak_ptr<LoadListener> listener) {
    log_.add(adCall("load", unitId));
    LoadPolicy policy;
    {
        std::lock_guard lock(mutex_);
        loadListeners_[unitId] = std::move(listener);
        policy = loadPolicy_;
    }
    switch (policy) {
        case LoadPolicy::Succeed: raiseLoaded(unitId); break;
        case LoadPolicy::Fail:
            raiseLoadFailed(unitId, LoadError::NoFill, "No fill for ad unit " + unitId);
            break;
        case LoadPolicy::Pending: break;
    }
}

void ScriptedSecondaryAds::show(const std::string& unitId, std::weak_ptr<ShowListener> listener) {
    log_.add(adCall("show", unitId));
    bool wasLoaded;
    {
        std::lock_guard lock(mutex_);
        showListeners_[unitId] = std::move(listener);
        // operator[] adds a false entry for a unit never loaded, so its show fails. For a loaded
        // unit the first show reads true, stores false and raises the start; a second show without
        // a new load reads false and raises NotReady.
        auto& loaded = loaded_[unitId];
        wasLoaded = loaded;
        loaded = false;  // a shown ad is spent
    }
    if (wasLoaded) {
        raiseShowStart(unitId);
    } else {
        raiseShowFailure(unitId, ShowError::NotReady, "No ad loaded for ad unit " + unitId);
    }
}

}  // namespace sc::ads
