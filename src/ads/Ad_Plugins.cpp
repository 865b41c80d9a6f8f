#include "ads/Ad_Plugins.h"

#include "ads/Data.h"
#include "ads/InterstitialAdExample.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/system/System.h"
#include "platform/web/WebClient.h"

#include <limits>
#include <utility>

using sc::ads::AdPosition;
using sc::ads::BannerSize;

sc::Ref<Ad_Plugins> Ad_Plugins::Instance;

// ---- Lifecycle ----------------------------------------------------------------------------------

void Ad_Plugins::Awake() {
    world().dontDestroyOnLoad(gameObject());
    if (Instance && Instance.get() != this) {
        // A scene loaded again brings its own copy of the service; the first one keeps its ads.
        world().destroy(gameObject(), true);
        return;
    }
    Instance = this;
    // The run's settings may point the configuration elsewhere than the build's address.
    if (!world().services().adConfigUrl.empty()) jsonURL = world().services().adConfigUrl;
}

void Ad_Plugins::Start() {
    startRoutine(ConfirmIDs());
    world().system().setScreenNeverSleep();
}

// ---- Remote configuration -------------------------------------------------------------------------

namespace {
const char* trueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

sc::Routine Ad_Plugins::ConfirmIDs() {
    co_await sc::WaitForSeconds(0.3);
    co_await GetData(jsonURL);
    logInfo("<color=#00FF00>ADMOB INTERSTITIAL ID =   </color>" + Final_Interstitial_ID);
    logInfo("<color=#00FF00>ADMOB BANNER ID =         </color>" + Final_banner_ID);
    logInfo("<color=#00FF00>ADMOB APP ID =            </color>" + Final_App_ID);
    logInfo(std::string("<color=#00FF00>All Bools =            </color>") + trueFalse(LoadLevelAd) + "Pausead==" +
            trueFalse(PauseAd) + "completead==" + trueFalse(CompleteAd) + "failad==" + trueFalse(FailAd) +
            "playbtnad==" + trueFalse(PlaybtnAd) + "ShowLoadingBanner==" + trueFalse(ShowLoadingBanner));
    co_await sc::WaitForSeconds(1);
    RequestAndLoadInterstitialAd();
    if (InterstitialAdExample* secondary = getComponent<InterstitialAdExample>()) secondary->LoadAd();
    Show_SMART_BannerAd();
}

sc::Routine Ad_Plugins::GetData(std::string url) {
    co_await sc::WaitForSeconds(1);
    sc::web::WebClient* web = world().services().web;
    if (!web) {
        // A world made without a web service (some tests) never hears back, like a download
        // that never ends: the scene's values stay in effect.
        co_await sc::WaitForSeconds(std::numeric_limits<double>::infinity());
        co_return;
    }
    std::shared_ptr<sc::web::WebRequest> request = web->get(url);
    // The transfer runs on the web client's thread; this routine looks once a frame, from the
    // next one on (never in this frame, however fast the answer, so a run repeats), and goes on
    // on the main thread.
    do {
        co_await sc::NextFrame();
    } while (!request->done());

    world().trace().record("web", sc::Json{{"url", url},
                                           {"outcome", sc::web::outcomeName(request->outcome())},
                                           {"status", request->status()}});
    bool read = false;
    std::string why = request->error();
    Data data;
    if (request->succeeded()) {
        const sc::JsonRecord::Result result = Data::read(request->body(), data);
        read = result.ok();
        if (!read) why = "the document is " + result.error;
        for (const std::string& note : result.notes)
            world().log().warning("ad configuration " + url + ": member " + note + ", taken as its zero value");
    }
    if (read) {
        Final_banner_ID = data.ServerBanner_ID;
        Final_Interstitial_ID = data.ServerInterstitial_ID;
        Final_App_ID = data.ServerApp_ID;
        Final_Rewarded_ID = data.ServerRewarded_ID;
        TopBannerDarvo = data.TopBannerDarvo;
        FirstDarvoatLEVEL = data.FirstDarvoatLEVEL;
        FirstDarvoatPAUSE = data.FirstDarvoatPAUSE;
        FirstdarvoatCOM = data.FirstdarvoatCOM;
        FirstdarvoatFAIL = data.FirstdarvoatFAIL;
        FirstdarvoatPLAYbtn = data.FirstdarvoatPLAYbtn;
        LoadLevelAd = data.LoadLevelAd;
        PauseAd = data.PauseAd;
        CompleteAd = data.CompleteAd;
        FailAd = data.FailAd;
        PlaybtnAd = data.PlaybtnAd;
        ShowLoadingBanner = data.ShowLoadingBanner;
        ShowTopBanner = data.ShowTopBanner;
        Adtime = data.Adtime;
        TimerAd = data.TimerAd;
        FirstdarvoatTimerAdd = data.FirstdarvoatTimerAdd;
    } else {
        logInfo("Error");
        // Why, for whoever reads the log; the game itself goes on with the local ids.
        world().log().warning("ad configuration " + url + " not read (" + why + "): the local ad ids are used");
        useLocalIds();
    }
    request.reset();
}

void Ad_Plugins::useLocalIds() {
    Final_Rewarded_ID = Re_ID;
    Final_Interstitial_ID = In_ID;
    Final_banner_ID = Bn_ID;
    Final_App_ID = App_ID;
    ShowLoadingBanner = TopBannerDarvo = ShowTopBanner = true;
    LoadLevelAd = PauseAd = CompleteAd = FailAd = PlaybtnAd = true;
    FirstDarvoatLEVEL = FirstDarvoatPAUSE = FirstdarvoatCOM = FirstdarvoatFAIL = FirstdarvoatPLAYbtn = true;
    TimerAd = FirstdarvoatTimerAdd = true;
    // Adtime keeps its value.
}

// ---- Helpers ------------------------------------------------------------------------------------

sc::ads::AdRequest Ad_Plugins::CreateAdRequest() const {
    return sc::ads::AdRequest{{std::string(sc::adsettings::kRequestKeyword)}};
}

void Ad_Plugins::traceOperation(std::string_view op, std::optional<bool> arg) {
    sc::Json fields{{"op", op}};
    if (arg) fields["arg"] = *arg;
    if (onMainThread()) {
        world().trace().record("ad", fields);
        return;
    }
    // The trace belongs to the main thread; an operation run from an SDK event is recorded there.
    sc::Trace* trace = &world().trace();
    world().primaryAds().runOnMainThread([trace, fields = std::move(fields)] { trace->record("ad", fields); });
}

void Ad_Plugins::logInfo(std::string text) {
    if (onMainThread()) {
        world().log().info(text);
        return;
    }
    sc::Log* log = &world().log();
    world().primaryAds().runOnMainThread([log, text = std::move(text)] { log->info(text); });
}

// ---- Interstitial routing -------------------------------------------------------------------------

void Ad_Plugins::ShowAdmob_Darvo_Interstitial(bool FirstDarvo) {
    traceOperation("ShowAdmob_Darvo_Interstitial", FirstDarvo);
    // Without the secondary component on this object the secondary network counts as not loaded.
    InterstitialAdExample* secondary = getComponent<InterstitialAdExample>();
    const std::shared_ptr<sc::ads::InterstitialAd> primary = interstitialAd.load();
    if (!FirstDarvo) {
        if (primary && primary->isLoaded()) {
            primary->show();
            return;
        }
        // Asked without checking: the secondary network reports its own failure, and the
        // component starts its next load either way.
        if (secondary) secondary->ShowAd();
        return;
    }
    if (secondary && secondary->isLoaded) {
        secondary->ShowAd();
        return;
    }
    if (primary && primary->isLoaded()) primary->show();
}

// ---- Banners ------------------------------------------------------------------------------------

void Ad_Plugins::Show_SMART_BannerAd() {
    traceOperation("Show_SMART_BannerAd");
    if (!ShowTopBanner || TopBannerDarvo) return;
    if (Smartbanner) Smartbanner->destroy();
    Smartbanner = world().primaryAds().createBanner(Final_banner_ID, BannerSize::SmartBanner, AdPosition::Top);
    Smartbanner->loadAd(CreateAdRequest());
}

void Ad_Plugins::Destroy_SMART_BannerAd() {
    traceOperation("Destroy_SMART_BannerAd");
    // The handle keeps the destroyed banner; destroying it again is harmless.
    if (Smartbanner) Smartbanner->destroy();
}

void Ad_Plugins::Show_Loading_BannerAd() {
    traceOperation("Show_Loading_BannerAd");
    if (!ShowLoadingBanner) return;
    if (LoadingBanner) LoadingBanner->destroy();
    LoadingBanner = world().primaryAds().createBanner(Final_banner_ID, BannerSize::MediumRectangle,
                                                      AdPosition::BottomLeft);
    LoadingBanner->loadAd(CreateAdRequest());
}

void Ad_Plugins::Destroy_Loading_BannerAd() {
    traceOperation("Destroy_Loading_BannerAd");
    if (LoadingBanner) LoadingBanner->destroy();
}

// ---- Primary interstitial -----------------------------------------------------------------------

void Ad_Plugins::RequestAndLoadInterstitialAd() {
    // Also runs inside the interstitial's closed event, possibly on an SDK thread.
    traceOperation("RequestAndLoadInterstitialAd");
    if (const auto old = interstitialAd.load()) old->destroy();
    std::shared_ptr<sc::ads::InterstitialAd> ad = world().primaryAds().createInterstitial(Final_Interstitial_ID);
    ad->addClosedHandler([self = sc::Ref<Ad_Plugins>(this)] {
        if (Ad_Plugins* service = self.get()) service->HandleOnAdClosed();
    });
    interstitialAd.store(ad);
    ad->loadAd(CreateAdRequest());
}

void Ad_Plugins::HandleOnAdClosed() {
    logInfo("HandleAdClosed event received");
    RequestAndLoadInterstitialAd();
}

void Ad_Plugins::ShowInterstitialAd() {
    traceOperation("ShowInterstitialAd");
    const auto ad = interstitialAd.load();
    if (ad && ad->isLoaded()) ad->show();
}

void Ad_Plugins::DestroyInterstitialAd() {
    traceOperation("DestroyInterstitialAd");
    if (const auto ad = interstitialAd.load()) ad->destroy();
}

// ---- Rewarded ad --------------------------------------------------------------------------------

void Ad_Plugins::RequestAndLoadRewardedAd() {
    traceOperation("RequestAndLoadRewardedAd");
    // A previous rewarded ad is dropped without being destroyed (the format has no destroy).
    rewardedAd = world().primaryAds().createRewarded(Final_Rewarded_ID);
    rewardedAd->loadAd(CreateAdRequest());
}

void Ad_Plugins::ShowRewardedAd() {
    traceOperation("ShowRewardedAd");
    // The game grants no reward.
    if (rewardedAd) rewardedAd->show();
}

// ---- Rewarded interstitial ----------------------------------------------------------------------

void Ad_Plugins::RequestAndLoadRewardedInterstitialAd() {
    traceOperation("RequestAndLoadRewardedInterstitialAd");
    world().primaryAds().loadRewardedInterstitial(
        std::string(sc::adsettings::kRewardedInterstitialUnitId), CreateAdRequest(),
        [self = sc::Ref<Ad_Plugins>(this)](std::shared_ptr<sc::ads::RewardedInterstitialAd> ad,
                                           std::optional<sc::ads::AdError> error) {
            // May run on an SDK thread: only the handle is touched here.
            Ad_Plugins* service = self.get();
            if (!service || error || !ad) return;
            service->rewardedInterstitialAd.store(ad);
            ad->addPresentedHandler([] {});
            ad->addDismissedHandler([self] {
                if (Ad_Plugins* s = self.get()) s->rewardedInterstitialAd.store(nullptr);
            });
            ad->addPresentFailedHandler([self](const sc::ads::AdError&) {
                if (Ad_Plugins* s = self.get()) s->rewardedInterstitialAd.store(nullptr);
            });
        });
}

void Ad_Plugins::ShowRewardedInterstitialAd() {
    traceOperation("ShowRewardedInterstitialAd");
    // The game grants no reward.
    if (const auto ad = rewardedInterstitialAd.load()) ad->show([](const sc::ads::Reward&) {});
}

// ---- App-open ad --------------------------------------------------------------------------------

void Ad_Plugins::RequestAndLoadAppOpenAd() {
    traceOperation("RequestAndLoadAppOpenAd");
    world().primaryAds().loadAppOpen(
        std::string(sc::adsettings::kAppOpenUnitId), sc::ads::ScreenOrientation::Portrait, CreateAdRequest(),
        [self = sc::Ref<Ad_Plugins>(this)](std::shared_ptr<sc::ads::AppOpenAd> ad,
                                           std::optional<sc::ads::AdError> error) {
            // May run on an SDK thread: only the handle is touched here. A loaded ad replaces the
            // held one without destroying it, and has no age limit.
            Ad_Plugins* service = self.get();
            if (!service || error || !ad) return;
            service->appOpenAd.store(std::move(ad));
        });
}

void Ad_Plugins::ShowAppOpenAd() {
    traceOperation("ShowAppOpenAd");
    if (isShowingAppOpenAd) return;
    const std::shared_ptr<sc::ads::AppOpenAd> ad = appOpenAd.load();
    if (!ad) return;

    // Subscribed again on every call that gets this far; every subscription runs. The events may
    // come on an SDK thread: the showing flag changes there, the rest runs on the main thread.
    const sc::Ref<Ad_Plugins> self(this);
    sc::ads::PrimaryAdsSdk* sdk = &world().primaryAds();
    // Destroys and forgets the held app-open ad, on the main thread.
    auto release = [self] {
        if (Ad_Plugins* s = self.get())
            if (const auto held = s->appOpenAd.exchange(nullptr)) held->destroy();
    };
    ad->addDismissedHandler([self, sdk, release] {
        Ad_Plugins* service = self.get();
        if (!service) return;
        service->isShowingAppOpenAd = false;
        sdk->runOnMainThread([self, release] {
            if (Ad_Plugins* s = self.get()) s->world().log().info("AppOpenAd dismissed.");
            release();
        });
    });
    ad->addPresentFailedHandler([self, sdk, release](const sc::ads::AdError&) {
        Ad_Plugins* service = self.get();
        if (!service) return;
        service->isShowingAppOpenAd = false;
        sdk->runOnMainThread(release);  // the error is not logged
    });
    ad->addPresentedHandler([self, sdk] {
        Ad_Plugins* service = self.get();
        if (!service) return;
        service->isShowingAppOpenAd = true;
        sdk->runOnMainThread([self] {
            if (Ad_Plugins* s = self.get()) s->world().log().info("AppOpenAd presented.");
        });
    });
    ad->addImpressionHandler([self, sdk] {
        if (!self) return;
        sdk->runOnMainThread([self] {
            if (Ad_Plugins* s = self.get()) s->world().log().info("AppOpenAd recorded an impression.");
        });
    });
    ad->addPaidHandler([self, sdk](const sc::ads::AdValue& value) {
        if (!self) return;
        sdk->runOnMainThread([self, value] {
            if (!self) return;
            // The game formats the revenue report and keeps nothing of it; no revenue is tracked.
            const std::string message = std::string("AppOpenAd received a paid event.") + " (currency: " +
                                        value.currencyCode + ", value: " + std::to_string(value.valueMicros);
            (void)message;
        });
    });
    ad->show();
}

// ---- Inspector, initialisation, app pause ---------------------------------------------------------

void Ad_Plugins::OpenAdInspector() {
    traceOperation("OpenAdInspector");
    // Nothing follows the inspector's close, with or without an error.
    world().primaryAds().openAdInspector([](std::optional<sc::ads::AdError>) {});
}

void Ad_Plugins::HandleInitCompleteAction(std::string_view) {
    // The game never initialises the primary SDK itself; this handler only hops to the main thread.
    world().primaryAds().runOnMainThread([] {});
}

void Ad_Plugins::OnApplicationPause(bool paused) {
    traceOperation("OnApplicationPause", paused);
    if (!paused) ShowAppOpenAd();
}

// ---- Registration -------------------------------------------------------------------------------

void Ad_Plugins::bind(sc::TypeBinder<Ad_Plugins>& b) {
    // The handles, the app-open showing flag and `jsonURL` (a build setting) are not scene data.
    b.field("ShowLoadingBanner", &Ad_Plugins::ShowLoadingBanner)
        .field("TopBannerDarvo", &Ad_Plugins::TopBannerDarvo)
        .field("ShowTopBanner", &Ad_Plugins::ShowTopBanner)
        .field("LoadLevelAd", &Ad_Plugins::LoadLevelAd)
        .field("PauseAd", &Ad_Plugins::PauseAd)
        .field("CompleteAd", &Ad_Plugins::CompleteAd)
        .field("FailAd", &Ad_Plugins::FailAd)
        .field("PlaybtnAd", &Ad_Plugins::PlaybtnAd)
        .field("FirstDarvoatLEVEL", &Ad_Plugins::FirstDarvoatLEVEL)
        .field("FirstDarvoatPAUSE", &Ad_Plugins::FirstDarvoatPAUSE)
        .field("FirstdarvoatCOM", &Ad_Plugins::FirstdarvoatCOM)
        .field("FirstdarvoatFAIL", &Ad_Plugins::FirstdarvoatFAIL)
        .field("FirstdarvoatPLAYbtn", &Ad_Plugins::FirstdarvoatPLAYbtn)
        .field("Re_ID", &Ad_Plugins::Re_ID)
        .field("In_ID", &Ad_Plugins::In_ID)
        .field("Bn_ID", &Ad_Plugins::Bn_ID)
        .field("App_ID", &Ad_Plugins::App_ID)
        .field("Final_App_ID", &Ad_Plugins::Final_App_ID)
        .field("Final_Rewarded_ID", &Ad_Plugins::Final_Rewarded_ID)
        .field("Final_Interstitial_ID", &Ad_Plugins::Final_Interstitial_ID)
        .field("Final_banner_ID", &Ad_Plugins::Final_banner_ID)
        .field("Adtime", &Ad_Plugins::Adtime)
        .field("TimerAd", &Ad_Plugins::TimerAd)
        .field("FirstdarvoatTimerAdd", &Ad_Plugins::FirstdarvoatTimerAdd);
    b.op("ShowAdmob_Darvo_Interstitial", &Ad_Plugins::ShowAdmob_Darvo_Interstitial)
        .op("Show_SMART_BannerAd", &Ad_Plugins::Show_SMART_BannerAd)
        .op("Destroy_SMART_BannerAd", &Ad_Plugins::Destroy_SMART_BannerAd)
        .op("Show_Loading_BannerAd", &Ad_Plugins::Show_Loading_BannerAd)
        .op("Destroy_Loading_BannerAd", &Ad_Plugins::Destroy_Loading_BannerAd)
        .op("RequestAndLoadInterstitialAd", &Ad_Plugins::RequestAndLoadInterstitialAd)
        .op("ShowInterstitialAd", &Ad_Plugins::ShowInterstitialAd)
        .op("DestroyInterstitialAd", &Ad_Plugins::DestroyInterstitialAd)
        .op("RequestAndLoadRewardedAd", &Ad_Plugins::RequestAndLoadRewardedAd)
        .op("ShowRewardedAd", &Ad_Plugins::ShowRewardedAd)
        .op("RequestAndLoadRewardedInterstitialAd", &Ad_Plugins::RequestAndLoadRewardedInterstitialAd)
        .op("ShowRewardedInterstitialAd", &Ad_Plugins::ShowRewardedInterstitialAd)
        .op("RequestAndLoadAppOpenAd", &Ad_Plugins::RequestAndLoadAppOpenAd)
        .op("ShowAppOpenAd", &Ad_Plugins::ShowAppOpenAd)
        .op("OpenAdInspector", &Ad_Plugins::OpenAdInspector)
        .op("OnApplicationPause", &Ad_Plugins::OnApplicationPause);
}
