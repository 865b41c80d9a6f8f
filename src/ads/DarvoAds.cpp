/*
 * Starts the secondary ad network as soon as the component awakes and logs how that went.
 * InitializeAds picks the platform's game id and passes it to the network together with the test
 * flag and a listener. The outcome comes back through the listener, which writes it to the log
 * while the component still exists.
 */
#include "ads/DarvoAds.h"

#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/system/System.h"

// Writes the network's initialisation outcome while the component exists.
class DarvoAds::Listener final : public sc::ads::InitializationListener {
public:
    explicit Listener(DarvoAds& owner) : owner_(&owner) {}

    void onInitializationComplete() override {
        if (auto* o = owner_.get()) o->world().log().info("Darvo Ads initialization complete.");
    }
    void onInitializationFailed(sc::ads::InitializationError error, const std::string& message) override {
        if (auto* o = owner_.get())
            o->world().log().info("Darvo Ads Initialization Failed: " + std::string(sc::ads::name(error)) +
                                  " - " + message);
    }

private:
    sc::Ref<DarvoAds> owner_;
};

DarvoAds::DarvoAds() : listener_(std::make_shared<Listener>(*this)) {}

void DarvoAds::Awake() { InitializeAds(); }

void DarvoAds::InitializeAds() {
    // Overwrites any scene value of `_gameId`, so on iOS the network gets `_iOSGameId` and on
    // other systems `_androidGameId`.
    _gameId = world().system().isIos() ? _iOSGameId : _androidGameId;
    world().secondaryAds().initialize(_gameId, _testMode, listener_);
}

void DarvoAds::bind(sc::TypeBinder<DarvoAds>& b) {
    b.field("_androidGameId", &DarvoAds::_androidGameId)
        .field("_iOSGameId", &DarvoAds::_iOSGameId)
        .field("_testMode", &DarvoAds::_testMode)
        .field("_gameId", &DarvoAds::_gameId);
    b.op("InitializeAds", &DarvoAds::InitializeAds);
}
