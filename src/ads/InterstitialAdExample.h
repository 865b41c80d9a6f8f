#pragma once
// The secondary ad network's interstitial, on the ad service's own scene object. The service
// loads it once at start-up and asks it to show; each show request starts the next load at once.

#include "platform/ads/SecondaryAds.h"
#include "platform/core/Object.h"

#include <memory>
#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

class InterstitialAdExample : public sc::Component {
public:
    InterstitialAdExample();

    std::string _androidAdUnitId = "Interstitial_Android";
    std::string _iOsAdUnitId = "Interstitial_iOS";
    std::string _adUnitId;  // the unit in use on this device
    bool isLoaded = false;  // from the network's loaded report until the next show request

    void Awake() override;

    void LoadAd();
    void ShowAd();

    static void bind(sc::TypeBinder<InterstitialAdExample>& b);

private:
    class Listener;
    friend class Listener;

    // What the network reports back; the network holds the listener weakly, so reports stop with
    // the component.
    void onAdLoaded(const std::string& unitId);
    void onAdFailedToLoad(const std::string& unitId, sc::ads::LoadError error, const std::string& message);
    void onShowFailure(const std::string& unitId, sc::ads::ShowError error, const std::string& message);

    std::shared_ptr<Listener> listener_;
};
