#pragma once
// The game's one advertising service. Scenes reach it through `Instance`; each placement tests
// its own switch and passes the placement's first-network flag. The service owns every ad
// handle and routes interstitials between the primary SDK and the secondary network.

#include "ads/AdSettings.h"
#include "platform/ads/PrimaryAds.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace sc {
template <class T>
class TypeBinder;
}

class Ad_Plugins : public sc::Component {
public:
    static sc::Ref<Ad_Plugins> Instance;  // the live service

    // ---- Placement switches and first-network flags (scene values until the configuration
    //      document has been read) ----
    bool LoadLevelAd = false;
    bool PauseAd = false;
    bool CompleteAd = false;
    bool FailAd = false;
    bool PlaybtnAd = false;
    bool FirstDarvoatLEVEL = false;
    bool FirstDarvoatPAUSE = false;
    bool FirstdarvoatCOM = false;
    bool FirstdarvoatFAIL = false;
    bool FirstdarvoatPLAYbtn = false;

    // ---- Local ad unit ids (fall-back when the configuration cannot be fetched) ----
    std::string Re_ID;
    std::string In_ID;
    std::string Bn_ID;
    std::string App_ID;

    int Adtime = 300;  // seconds between timed interstitials
    bool TimerAd = false;
    bool FirstdarvoatTimerAdd = false;

    void Awake() override;
    void Start() override;

    // ---- Operations ----
    void ShowAdmob_Darvo_Interstitial(bool FirstDarvo);
    void Show_SMART_BannerAd();
    void Destroy_SMART_BannerAd();
    void Show_Loading_BannerAd();
    void Destroy_Loading_BannerAd();
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedAd();
    void ShowRewardedAd();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd();
    void RequestAndLoadAppOpenAd();
    void ShowAppOpenAd();
    void OpenAdInspector();
    void OnApplicationPause(bool paused);

    static void bind(sc::TypeBinder<Ad_Plugins>& b);

private:
    friend class AdPluginsAccess;  // tests look at the handles through it

    // ---- Ad handles. The primary SDK may raise events on a thread of its own; the handles that
    //      its callbacks store or clear are atomic so both threads see whole values. ----
    std::atomic<std::shared_ptr<sc::ads::AppOpenAd>> appOpenAd;
    std::shared_ptr<sc::ads::BannerView> Smartbanner;
    std::shared_ptr<sc::ads::BannerView> LoadingBanner;
    std::atomic<std::shared_ptr<sc::ads::InterstitialAd>> interstitialAd;  // replaced in its closed event
    std::shared_ptr<sc::ads::RewardedAd> rewardedAd;
    std::atomic<std::shared_ptr<sc::ads::RewardedInterstitialAd>> rewardedInterstitialAd;
    std::atomic<bool> isShowingAppOpenAd = false;

    // ---- Switches and ids in effect (the scene's values until the configuration is read) ----
    bool ShowLoadingBanner = false;
    bool TopBannerDarvo = false;
    bool ShowTopBanner = false;
    std::string Final_App_ID;
    std::string Final_Rewarded_ID;
    std::string Final_Interstitial_ID;
    std::string Final_banner_ID;
    std::string jsonURL{sc::adsettings::kConfigUrl};  // the configuration document's address

    // ---- Remote configuration (start-up routines) ----
    sc::Routine ConfirmIDs();
    sc::Routine GetData(std::string url);
    void useLocalIds();  // the fall-back of a failed download

    // ---- Handlers and helpers ----
    sc::ads::AdRequest CreateAdRequest() const;
    void HandleOnAdClosed();
    void HandleInitCompleteAction(std::string_view status);

    // The "ad" trace record of one public operation.
    void traceOperation(std::string_view op, std::optional<bool> arg = std::nullopt);
    // An information line, written now on the main thread and handed to it from any other.
    void logInfo(std::string text);
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }

    const std::thread::id mainThread_ = std::this_thread::get_id();  // components are made there
};
