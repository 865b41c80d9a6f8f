/*
 * Forwards ad calls to wrapped network objects and writes one record per call into a trace. On the
 * primary side a shared tracer holds the inner SDK, the trace and the constructing thread's id;
 * each handle the SDK returns is wrapped in a decorator holding that same tracer, so its later
 * calls are recorded too. Handles from asynchronous loads are wrapped inside the load callback.
 * Calls are recorded before they are forwarded, except the interstitial's loaded query, whose
 * answer is part of its record. The secondary side hands out no handles, so it keeps its own
 * pointers and writes directly.
 */
#include "platform/ads/TracedAds.h"

#include "platform/ads/AdCallJson.h"
#include "platform/core/Trace.h"

#include <thread>
#include <utility>

namespace sc::ads {

namespace detail {

// Owns the inner SDK for the decorator and its handles together: a handle the game still keeps
// after the decorator is destroyed holds this object, and through it the SDK that made the handle.
class PrimaryTracer {
public:
    // The constructing thread is taken as the main thread, and the id is not updated afterwards.
    // The inner pointer must not be null, since it is dereferenced without a check.
    PrimaryTracer(std::shared_ptr<PrimaryAdsSdk> inner, Trace* trace)
        : inner_(std::move(inner)), trace_(trace), mainThread_(std::this_thread::get_id()) {}

    PrimaryAdsSdk& inner() const { return *inner_; }

    // Takes the record by value because it adds the network field and may move the result into a
    // queued action.
    void write(Json call) const {
        if (!trace_) return;
        call["network"] = "primary";
        if (std::this_thread::get_id() == mainThread_) {
            trace_->record("sdk", call);
            return;
        }
        // Posts through the inner SDK, not through the decorator, whose runOnMainThread would
        // write a record of its own for each post. The action captures the bare trace pointer and
        // does not keep the tracer alive, so the trace must outlive queued records as well as the
        // handles. A record posted here can land after records the main thread writes in the
        // meantime.
        inner_->runOnMainThread([trace = trace_, call = std::move(call)] { trace->record("sdk", call); });
    }

private:
    std::shared_ptr<PrimaryAdsSdk> inner_;
    // Not owned; null turns recording off while calls are still forwarded.
    Trace* trace_;
    std::thread::id mainThread_;
};

}  // namespace detail

namespace {

using Tracer = std::shared_ptr<const detail::PrimaryTracer>;

// What every traced handle keeps: the handle it forwards to, the tracer and the unit id the handle
// was made for, so each record names its ad unit.
template <class Handle>
class TracedHandle : public Handle {
protected:
    TracedHandle(std::shared_ptr<Handle> inner, Tracer tracer, std::string_view kind, std::string unitId)
        : inner_(std::move(inner)), tracer_(std::move(tracer)), kind_(kind), unitId_(std::move(unitId)) {}

    // Joins kind and operation with a dot: kind "banner" and op "destroy" give "banner.destroy",
    // along with the handle's unit id.
    Json call(std::string_view op) const { return adCall(kind_ + "." + std::string(op), unitId_); }
    void trace(std::string_view op) const { tracer_->write(call(op)); }
    // Loads have their own helper because their record also carries details of the request.
    void traceLoad(const AdRequest& request) const {
        tracer_->write(adCall(kind_ + ".loadAd", unitId_, request));
    }

    std::shared_ptr<Handle> inner_;
    Tracer tracer_;

private:
    std::string kind_;
    std::string unitId_;
};

class TracedBanner final : public TracedHandle<BannerView> {
public:
    TracedBanner(std::shared_ptr<BannerView> inner, Tracer tracer, std::string unitId)
        : TracedHandle(std::move(inner), std::move(tracer), "banner", std::move(unitId)) {}

    void loadAd(const AdRequest& request) override {
        // Recorded before forwarding because an inner SDK may finish the load inside this call;
        // anything its callbacks record then follows the load that caused it. The other handles
        // keep the same order.
        traceLoad(request);
        inner_->loadAd(request);
    }
    void destroy() override {
        trace("destroy");
        inner_->destroy();
    }
};

class TracedInterstitial final : public TracedHandle<InterstitialAd> {
public:
    TracedInterstitial(std::shared_ptr<InterstitialAd> inner, Tracer tracer, std::string unitId)
        : TracedHandle(std::move(inner), std::move(tracer), "interstitial", std::move(unitId)) {}

    void loadAd(const AdRequest& request) override {
        traceLoad(request);
        inner_->loadAd(request);
    }
    bool isLoaded() const override {
        // The inner handle is asked once, and the same value goes into the record and back to the
        // caller, so the trace shows the answer the game acted on.
        const bool loaded = inner_->isLoaded();
        Json record = call("isLoaded");
        record["loaded"] = loaded;
        tracer_->write(std::move(record));
        return loaded;
    }
    void show() override {
        trace("show");
        inner_->show();
    }
    void destroy() override {
        trace("destroy");
        inner_->destroy();
    }
    void addClosedHandler(AdHandler handler) override {
        trace("addClosedHandler");
        // The handler is passed on unwrapped, so it runs on whichever thread the inner SDK raises
        // the event. If it reloads through the traced handle from another thread, that call's
        // record takes the queued path in the tracer.
        inner_->addClosedHandler(std::move(handler));
    }
};

class TracedRewarded final : public TracedHandle<RewardedAd> {
public:
    TracedRewarded(std::shared_ptr<RewardedAd> inner, Tracer tracer, std::string unitId)
        : TracedHandle(std::move(inner), std::move(tracer), "rewarded", std::move(unitId)) {}

    void loadAd(const AdRequest& request) override {
        traceLoad(request);
        inner_->loadAd(request);
    }
    void show() override {
        trace("show");
        inner_->show();
    }
};

class TracedRewardedInterstitial final : public TracedHandle<RewardedInterstitialAd> {
public:
    TracedRewardedInterstitial(std::shared_ptr<RewardedInterstitialAd> inner, Tracer tracer,
                               std::string unitId)
        : TracedHandle(std::move(inner), std::move(tracer), "rewardedInterstitial", std::move(unitId)) {}

    void show(RewardHandler onReward) override {
        trace("show");
        // Only the show call is recorded; the reward callback goes to the inner ad as it is, so a
        // granted reward leaves no record.
        inner_->show(std::move(onReward));
    }
    void addPresentedHandler(AdHandler handler) override {
        trace("addPresentedHandler");
        inner_->addPresentedHandler(std::move(handler));
    }
    void addDismissedHandler(AdHandler handler) override {
        trace("addDismissedHandler");
        inner_->addDismissedHandler(std::move(handler));
    }
    void addPresentFailedHandler(AdErrorHandler handler) override {
        trace("addPresentFailedHandler");
        inner_->addPresentFailedHandler(std::move(handler));
    }
};

class TracedAppOpen final : public TracedHandle<AppOpenAd> {
public:
    TracedAppOpen(std::shared_ptr<AppOpenAd> inner, Tracer tracer, std::string unitId)
        : TracedHandle(std::move(inner), std::move(tracer), "appOpen", std::move(unitId)) {}

    void show() override {
        trace("show");
        inner_->show();
    }
    void destroy() override {
        trace("destroy");
        inner_->destroy();
    }
    void addDismissedHandler(AdHandler handler) override {
        trace("addDismissedHandler");
        inner_->addDismissedHandler(std::move(handler));
    }
    void addPresentFailedHandler(AdErrorHandler handler) override {
        trace("addPresentFailedHandler");
        inner_->addPresentFailedHandler(std::move(handler));
    }
    void addPresentedHandler(AdHandler handler) override {
        trace("addPresentedHandler");
        inner_->addPresentedHandler(std::move(handler));
    }
    void addImpressionHandler(AdHandler handler) override {
        trace("addImpressionHandler");
        inner_->addImpressionHandler(std::move(handler));
    }
    void addPaidHandler(AdValueHandler handler) override {
        trace("addPaidHandler");
        inner_->addPaidHandler(std::move(handler));
    }
};

// Wraps a handle the inner SDK returned; an SDK that made none gets none back.
template <class Traced, class Handle>
std::shared_ptr<Handle> wrap(std::shared_ptr<Handle> inner, const Tracer& tracer, const std::string& unitId) {
    if (!inner) return nullptr;
    return std::make_shared<Traced>(std::move(inner), tracer, unitId);
}

// A load callback waits inside the inner SDK, which the tracer keeps alive: it holds the tracer
// weakly, or a load that never completes would keep both alive for ever. Once the decorator and
// every traced handle are gone there is nothing left to trace into, and the ad is handed over as
// the inner SDK made it.
using WeakTracer = std::weak_ptr<const detail::PrimaryTracer>;

template <class Traced, class Handle>
std::shared_ptr<Handle> wrapLoaded(std::shared_ptr<Handle> inner, const WeakTracer& weakTracer,
                                   const std::string& unitId) {
    // Locking yields a strong reference that lasts through the wrapping, so the tracer cannot
    // disappear between the check and its use. A failed load's null ad stays null on either path.
    Tracer tracer = weakTracer.lock();
    if (!tracer) return inner;
    return wrap<Traced>(std::move(inner), tracer, unitId);
}

}  // namespace

TracedPrimaryAds::TracedPrimaryAds(std::shared_ptr<PrimaryAdsSdk> inner, Trace* trace)
    : tracer_(std::make_shared<detail::PrimaryTracer>(std::move(inner), trace)) {}

std::shared_ptr<BannerView> TracedPrimaryAds::createBanner(const std::string& unitId, BannerSize size,
                                                           AdPosition position) {
    tracer_->write(createBannerCall(unitId, size, position));
    return wrap<TracedBanner>(tracer_->inner().createBanner(unitId, size, position), tracer_, unitId);
}

std::shared_ptr<InterstitialAd> TracedPrimaryAds::createInterstitial(const std::string& unitId) {
    tracer_->write(adCall("createInterstitial", unitId));
    return wrap<TracedInterstitial>(tracer_->inner().createInterstitial(unitId), tracer_, unitId);
}

std::shared_ptr<RewardedAd> TracedPrimaryAds::createRewarded(const std::string& unitId) {
    tracer_->write(adCall("createRewarded", unitId));
    return wrap<TracedRewarded>(tracer_->inner().createRewarded(unitId), tracer_, unitId);
}

void TracedPrimaryAds::loadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                                RewardedInterstitialLoaded onLoaded) {
    tracer_->write(adCall("loadRewardedInterstitial", unitId, request));
    // The callback may run after this call has returned, so it holds its own copy of the unit id
    // instead of the caller's reference. It may also run before this call returns, if the inner
    // SDK completes the load at once.
    tracer_->inner().loadRewardedInterstitial(
        unitId, request,
        [tracer = WeakTracer(tracer_), unitId, onLoaded = std::move(onLoaded)](
            std::shared_ptr<RewardedInterstitialAd> ad, std::optional<AdError> error) {
            // With an empty callback nobody can receive the ad, so the result is dropped here;
            // calling an empty std::function would throw.
            if (!onLoaded) return;
            onLoaded(wrapLoaded<TracedRewardedInterstitial>(std::move(ad), tracer, unitId), std::move(error));
        });
}

void TracedPrimaryAds::loadAppOpen(const std::string& unitId, ScreenOrientation orientation,
                                   const AdRequest& request, AppOpenLoaded onLoaded) {
    tracer_->write(loadAppOpenCall(unitId, orientation, request));
    // Same weak capture as for rewarded interstitials: a pending load does not prolong the
    // tracer's life, while a delivered ad that was wrapped does.
    tracer_->inner().loadAppOpen(unitId, orientation, request,
                                 [tracer = WeakTracer(tracer_), unitId, onLoaded = std::move(onLoaded)](
                                     std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                                     if (!onLoaded) return;
                                     onLoaded(wrapLoaded<TracedAppOpen>(std::move(ad), tracer, unitId),
                                              std::move(error));
                                 });
}

void TracedPrimaryAds::openAdInspector(InspectorClosed onClosed) {
    tracer_->write(adCall("openAdInspector"));
    tracer_->inner().openAdInspector(std::move(onClosed));
}

void TracedPrimaryAds::runOnMainThread(std::function<void()> action) {
    // Records only requests made through the decorator. Off the main thread, the record is itself
    // posted to the inner executor before the action is.
    tracer_->write(adCall("runOnMainThread"));
    tracer_->inner().runOnMainThread(std::move(action));
}

TracedSecondaryAds::TracedSecondaryAds(std::shared_ptr<SecondaryAdsSdk> inner, Trace* trace)
    : inner_(std::move(inner)), trace_(trace) {}

// Has no thread check, unlike the primary tracer: the record is written on the calling thread, so
// calls must come from the main thread.
void TracedSecondaryAds::write(Json call) const {
    if (!trace_) return;
    call["network"] = "secondary";
    trace_->record("sdk", call);
}

void TracedSecondaryAds::initialize(const std::string& gameId, bool testMode,
                                    std::weak_ptr<InitializationListener> listener) {
    write(initializeCall(gameId, testMode));
    // The listener stays a weak pointer all the way through, so the decorator does not extend the
    // life of the game component behind it.
    inner_->initialize(gameId, testMode, std::move(listener));
}

void TracedSecondaryAds::load(const std::string& unitId, std::weak_ptr<LoadListener> listener) {
    write(adCall("load", unitId));
    inner_->load(unitId, std::move(listener));
}

void TracedSecondaryAds::show(const std::string& unitId, std::weak_ptr<ShowListener> listener) {
    write(adCall("show", unitId));
    inner_->show(unitId, std::move(listener));
}

}  // namespace sc::ads
