#pragma once
// The secondary ad network's initializer, in the starting scene: initialises the network with the
// game id of the platform as soon as the component is created.

#include "platform/ads/SecondaryAds.h"
#include "platform/core/Object.h"

#include <memory>
#include <string>

namespace sc {
template <class T>
class TypeBinder;
}

class DarvoAds : public sc::Component {
public:
    DarvoAds();

    std::string _androidGameId;  // the network's game id for Android (scene value)
    std::string _iOSGameId;      // the game id for iOS (scene value)
    bool _testMode = true;       // test ads, which earn nothing
    std::string _gameId;         // the id in use on this device

    void Awake() override;

    void InitializeAds();

    static void bind(sc::TypeBinder<DarvoAds>& b);

private:
    class Listener;

    std::shared_ptr<Listener> listener_;  // held weakly by the network
};
