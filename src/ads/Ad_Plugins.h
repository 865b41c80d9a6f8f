#pragma once
// The game's one advertising service. Scenes reach it through `Instance`; each placement tests
// its own switch and passes the placement's first-network flag. The service owns every ad
// handle and routes interstitials between the primary SDK and the secondary network.

#include "platform/ads/PrimaryAds.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <memory>
#include <string>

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
    // The ads engineer fills in the handles, the private flags and ids in effect, and the
    // event handlers here.
};
