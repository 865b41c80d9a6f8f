/*
 * Loads and shows the secondary network's interstitial for the unit id that Awake picks by
 * platform. LoadAd and ShowAd pass the component's listener to the network, and its reports return
 * through that listener to the private handlers. Those handlers write to the log, and the loaded
 * report also sets `isLoaded`. Awake has to run before the first load or show, because both use
 * the id it stores.
 */
#include "ads/InterstitialAdExample.h"

#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/system/System.h"

// Forwards the network's reports to the component while it exists.
class InterstitialAdExample::Listener final : public sc::ads::LoadListener, public sc::ads::ShowListener {
public:
    explicit Listener(InterstitialAdExample& owner) : owner_(&owner) {}

    void onAdLoaded(const std::string& unitId) override {
        if (auto* o = owner_.get()) o->onAdLoaded(unitId);
    }
    void onAdFailedToLoad(const std::string& unitId, sc::ads::LoadError error, const std::string& message) override {
        if (auto* o = owner_.get()) o->onAdFailedToLoad(unitId, error, message);
    }
    void onShowFailure(const std::string& unitId, sc::ads::ShowError error, const std::string& message) override {
        if (auto* o = owner_.get()) o->onShowFailure(unitId, error, message);
    }
    // Show start, click and completion need nothing from the game.
    void onShowStart(const std::string&) override {}
    void onShowClick(const std::string&) override {}
    void onShowComplete(const std::string&, sc::ads::ShowCompletion) override {}

private:
    // Checked through get() before each forward, so a report that arrives after the component has
    // gone is dropped.
    sc::Ref<InterstitialAdExample> owner_;
};

InterstitialAdExample::InterstitialAdExample() : listener_(std::make_shared<Listener>(*this)) {}

void InterstitialAdExample::Awake() {
    // Replaces whatever the scene stored in `_adUnitId`; to change the unit, edit the platform
    // fields instead.
    _adUnitId = world().system().isIos() ? _iOsAdUnitId : _androidAdUnitId;
}

void InterstitialAdExample::LoadAd() {
    world().log().info("Loading Ad: " + _adUnitId);
    world().secondaryAds().load(_adUnitId, listener_);
}

// The request goes out whatever `isLoaded` says. A failure comes back through onShowFailure, which
// logs it and starts nothing.
void InterstitialAdExample::ShowAd() {
    world().log().info("Showing Ad: " + _adUnitId);
    world().secondaryAds().show(_adUnitId, listener_);
    // The next ad starts loading right away, whether this one showed or not.
    LoadAd();
    // Stays false until a later loaded report sets it again.
    isLoaded = false;
}

// The unit id is not compared, since this component only requests `_adUnitId`.
void InterstitialAdExample::onAdLoaded(const std::string&) {
    world().log().info("ad loaded successfully");
    isLoaded = true;
}

void InterstitialAdExample::onAdFailedToLoad(const std::string& unitId, sc::ads::LoadError error,
                                             const std::string& message) {
    // Not retried: the next show request starts the next load.
    world().log().info("Error loading Ad Unit: " + unitId + " - " + std::string(sc::ads::name(error)) + " - " +
                       message);
}

void InterstitialAdExample::onShowFailure(const std::string& unitId, sc::ads::ShowError error,
                                          const std::string& message) {
    world().log().info("Error showing Ad Unit " + unitId + ": " + std::string(sc::ads::name(error)) + " - " +
                       message);
}

// The strings are the names under which scene data and callers find these members, so they must
// stay in step with both.
void InterstitialAdExample::bind(sc::TypeBinder<InterstitialAdExample>& b) {
    b.field("_androidAdUnitId", &InterstitialAdExample::_androidAdUnitId)
        .field("_iOsAdUnitId", &InterstitialAdExample::_iOsAdUnitId)
        .field("_adUnitId", &InterstitialAdExample::_adUnitId)
        .field("isLoaded", &InterstitialAdExample::isLoaded);
    b.op("LoadAd", &InterstitialAdExample::LoadAd).op("ShowAd", &InterstitialAdExample::ShowAd);
}
