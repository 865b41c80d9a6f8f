// The ad placement service: interstitial routing, banners, the primary formats and their events,
// the service's lifecycle and its trace of operations.

#include "ads/AdsTestSupport.h"

#include "ads/AdSettings.h"
#include "ads/Ad_Plugins.h"
#include "ads/InterstitialAdExample.h"
#include "platform/ads/ScriptedAds.h"
#include "platform/system/System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc::test {
namespace {

using ads::AdFormat;
using ads::LoadPolicy;
using ads::LoadState;

// ---- Interstitial routing ------------------------------------------------------------------------

enum class Shown { None,
                   Primary,
                   Secondary };

// shown is what got presented and secondaryAsked what was attempted. They differ in the row where
// the primary goes first, nothing is loaded and the secondary is present: it is asked, yet nothing
// appears.
struct RoutingCase {
    bool firstDarvo;
    bool primaryLoaded;
    bool secondaryLoaded;
    bool secondaryPresent;
    Shown shown;
    bool secondaryAsked;  // the secondary network was asked to show (even with nothing loaded)
};

std::string describe(const RoutingCase& c) {
    return std::string("FirstDarvo=") + (c.firstDarvo ? "true" : "false") +
           " primaryLoaded=" + (c.primaryLoaded ? "yes" : "no") +
           " secondaryLoaded=" + (c.secondaryLoaded ? "yes" : "no") +
           " secondary=" + (c.secondaryPresent ? "present" : "absent");
}

// Covers all sixteen combinations of the four flags. Each one gets a fresh game, so the operation
// counts start from zero.
TEST(AdPluginsRouting, ShowAdmobDarvoInterstitialPicksOneNetwork) {
    const std::vector<RoutingCase> cases = {
        // Primary first: a loaded primary wins; otherwise the secondary is asked blindly.
        {false, false, false, false, Shown::None, false},
        {false, false, false, true, Shown::None, true},
        {false, false, true, false, Shown::None, false},
        {false, false, true, true, Shown::Secondary, true},
        {false, true, false, false, Shown::Primary, false},
        {false, true, false, true, Shown::Primary, false},
        {false, true, true, false, Shown::Primary, false},
        {false, true, true, true, Shown::Primary, false},
        // Secondary first: only a loaded secondary is asked; then a loaded primary; else nothing.
        {true, false, false, false, Shown::None, false},
        {true, false, false, true, Shown::None, false},
        {true, false, true, false, Shown::None, false},
        {true, false, true, true, Shown::Secondary, true},
        {true, true, false, false, Shown::Primary, false},
        {true, true, false, true, Shown::Primary, false},
        {true, true, true, false, Shown::Primary, false},
        {true, true, true, true, Shown::Secondary, true},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(describe(c));
        AdsGame g("", c.secondaryPresent);
        g.start();
        // Pending leaves the interstitial created but not loaded, so the lookup at(0) below finds
        // one in every row. The policy has to be in place before the request.
        g.primary().setLoadPolicy(AdFormat::Interstitial, c.primaryLoaded ? LoadPolicy::Succeed : LoadPolicy::Pending);
        g.service().RequestAndLoadInterstitialAd();
        if (c.secondaryLoaded) {
            // The network has an ad for the unit; the component hears it only when it is there.
            if (InterstitialAdExample* s = g.secondaryComponent()) {
                // LoadAd counts as one load operation; that is why the count checked further down
                // is 2 when an ad was loaded and 1 when the show alone started a load.
                s->LoadAd();
                g.secondary().raiseLoaded(s->_adUnitId);
            } else {
                // Without the component there is nobody to ask: the network has an ad, but the
                // routing must neither show it nor count it as available.
                g.secondary().setLoaded("Interstitial_Android");
            }
        }

        g.service().ShowAdmob_Darvo_Interstitial(c.firstDarvo);

        const auto primary = g.primary().interstitials().at(0);
        // A show request alone proves nothing, because an unloaded network answers it with the
        // NOT_READY error. Shown therefore means exactly one request and no such error.
        const bool secondaryShown = g.logCount(
                                        "Error showing Ad Unit Interstitial_Android: NOT_READY - "
                                        "No ad loaded for ad unit Interstitial_Android") == 0 &&
                                    g.secondaryOps("show") == 1;
        EXPECT_EQ(primary->presentations(), c.shown == Shown::Primary ? 1 : 0);
        EXPECT_EQ(g.secondaryOps("show"), c.secondaryAsked ? 1 : 0);
        EXPECT_EQ(secondaryShown, c.shown == Shown::Secondary);
        if (c.shown != Shown::Primary) {
            EXPECT_EQ(g.primaryOps("interstitial.show"), 0);
        }
        if (c.secondaryAsked) {
            EXPECT_EQ(g.secondaryOps("load"), c.secondaryLoaded ? 2 : 1) << "a show starts a load";
        }
        // The record must be the last one, so the steps taken inside the routing call may not
        // write records after it.
        EXPECT_EQ(g.adRecords().back(), (Json{{"op", "ShowAdmob_Darvo_Interstitial"}, {"arg", c.firstDarvo}}));
    }
}

// ---- Banners --------------------------------------------------------------------------------------

TEST(AdPluginsBanners, TwoShowsLeaveOnlyTheSecondBanner) {
    // Banner handles are per kind. A second show of the same kind destroys the banner held for it
    // and creates another, while the other kind's banner is untouched; loading banners take
    // indexes 0 and 1 here, top banners 2 and 3.
    AdsGame g(R"("ShowLoadingBanner": true, "ShowTopBanner": true, "Final_banner_ID": "banner-1")");
    g.start();
    g.primary().setLoadPolicy(AdFormat::Banner, LoadPolicy::Succeed);
    Ad_Plugins& ads = g.service();

    ads.Show_Loading_BannerAd();
    ads.Show_Loading_BannerAd();
    auto banners = g.primary().banners();
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_TRUE(banners[0]->destroyed());
    EXPECT_TRUE(banners[1]->visible());
    ASSERT_NE(AdPluginsAccess::loadingBanner(ads), nullptr);
    EXPECT_EQ(banners[1]->size(), ads::BannerSize::MediumRectangle);
    EXPECT_EQ(banners[1]->position(), ads::AdPosition::BottomLeft);

    ads.Show_SMART_BannerAd();
    ads.Show_SMART_BannerAd();
    banners = g.primary().banners();
    ASSERT_EQ(banners.size(), 4u);
    EXPECT_TRUE(banners[2]->destroyed());
    EXPECT_TRUE(banners[3]->visible());
    EXPECT_TRUE(banners[1]->visible()) << "the kinds are independent";
    EXPECT_EQ(banners[3]->size(), ads::BannerSize::SmartBanner);
    EXPECT_EQ(banners[3]->position(), ads::AdPosition::Top);

    const Json load = g.primary().calls().back();
    EXPECT_EQ(load["op"], "banner.loadAd");
    EXPECT_EQ(load["unit"], "banner-1");
    EXPECT_EQ(load["keywords"], Json::array({"darvo-admob-sample"}));
}

// The handle has three states: none, a live banner, and a destroyed banner that is still held.
// Destroy must cope with each of them.
TEST(AdPluginsBanners, DestroyWithoutBannerOrTwiceDoesNothing) {
    AdsGame g(R"("ShowLoadingBanner": true, "ShowTopBanner": true)");
    g.start();
    g.primary().setLoadPolicy(AdFormat::Banner, LoadPolicy::Succeed);
    Ad_Plugins& ads = g.service();

    ads.Destroy_Loading_BannerAd();
    ads.Destroy_SMART_BannerAd();
    // With no handle, destroy must not reach the network at all.
    EXPECT_TRUE(g.primary().calls().empty());

    ads.Show_Loading_BannerAd();
    ads.Destroy_Loading_BannerAd();
    ads.Destroy_Loading_BannerAd();
    const auto banners = g.primary().banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_TRUE(banners[0]->destroyed());
    EXPECT_FALSE(banners[0]->visible());
    EXPECT_EQ(g.primaryOps("createBanner"), 1);

    // The destroyed banner stays in its handle and is destroyed again, harmlessly, by the next show.
    ads.Show_Loading_BannerAd();
    EXPECT_EQ(g.primary().banners().size(), 2u);
    EXPECT_TRUE(g.primary().banners()[1]->visible());
}

// The top banner needs ShowTopBanner on and TopBannerDarvo off; the loading banner looks at
// ShowLoadingBanner alone. The second row has both top switches on, so true and not true keeps the
// top banner away while the loading banner appears.
TEST(AdPluginsBanners, SwitchesKeepBannersAway) {
    struct Case {
        const char* fields;
        bool topShown;
        bool loadingShown;
    };
    const std::vector<Case> cases = {
        {R"("ShowTopBanner": false, "TopBannerDarvo": false, "ShowLoadingBanner": false)", false, false},
        {R"("ShowTopBanner": true, "TopBannerDarvo": true, "ShowLoadingBanner": true)", false, true},
        {R"("ShowTopBanner": true, "TopBannerDarvo": false, "ShowLoadingBanner": false)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        AdsGame g(c.fields);
        g.start();
        g.service().Show_SMART_BannerAd();
        EXPECT_EQ(AdPluginsAccess::smartBanner(g.service()) != nullptr, c.topShown);
        g.service().Show_Loading_BannerAd();
        EXPECT_EQ(AdPluginsAccess::loadingBanner(g.service()) != nullptr, c.loadingShown);
        EXPECT_EQ(g.primaryOps("createBanner"), int(c.topShown) + int(c.loadingShown));
    }
}

// The id is taken when a banner is created, so a banner already made keeps its old one: the first
// stays at the empty id after the change. Both kinds read the same setting.
TEST(AdPluginsBanners, UnitIdIsReadAtEachShow) {
    AdsGame g(R"("ShowLoadingBanner": true, "ShowTopBanner": true)");
    g.start();
    Ad_Plugins& ads = g.service();
    ads.Show_Loading_BannerAd();  // before any configuration: the empty id is what is in effect
    AdPluginsAccess::setBannerId(ads, "configured-banner");
    ads.Show_Loading_BannerAd();
    ads.Show_SMART_BannerAd();
    const auto banners = g.primary().banners();
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(banners[0]->unitId(), "");
    EXPECT_EQ(banners[1]->unitId(), "configured-banner");
    EXPECT_EQ(banners[2]->unitId(), "configured-banner");
}

// ---- Primary interstitial -------------------------------------------------------------------------

TEST(AdPluginsInterstitial, CloseLogsOnceAndStartsANewLoad) {
    // Both threads must end in the same state; on the main thread no frame is needed, because the
    // log line is written within the event.
    for (const bool fromSdkThread : {false, true}) {
        SCOPED_TRACE(fromSdkThread ? "closed on the SDK thread" : "closed on the main thread");
        AdsGame g(R"("Final_banner_ID": "b", "In_ID": "local")");
        g.start();
        g.primary().setLoadPolicy(AdFormat::Interstitial, LoadPolicy::Succeed);
        Ad_Plugins& ads = g.service();
        ads.RequestAndLoadInterstitialAd();
        ads.ShowInterstitialAd();
        const auto first = g.primary().interstitials().at(0);
        EXPECT_EQ(first->presentations(), 1);

        if (fromSdkThread) {
            ads::ScriptedPrimaryAds::onSdkThread([&] { first->raiseClosed(); });
            // The handle is replaced in the event; its log line waits for the main thread.
            EXPECT_EQ(g.logCount("HandleAdClosed event received"), 0);
            EXPECT_EQ(g.primary().interstitials().size(), 2u);
            EXPECT_TRUE(AdPluginsAccess::interstitialAd(ads)->isLoaded()) << "the new one is held";
            g.game().frame();
        } else {
            first->raiseClosed();
        }

        EXPECT_EQ(g.logCount("HandleAdClosed event received"), 1);
        const auto interstitials = g.primary().interstitials();
        ASSERT_EQ(interstitials.size(), 2u);
        EXPECT_TRUE(first->destroyed());
        EXPECT_EQ(interstitials[1]->loadState(), LoadState::Loaded);
        EXPECT_TRUE(AdPluginsAccess::interstitialAd(ads)->isLoaded()) << "the new one is held";
        // One handler for each of the two interstitials. Had the second load subscribed again to
        // the first, one close could log twice.
        EXPECT_EQ(g.primaryOps("interstitial.addClosedHandler"), 2);
        // The reload goes through the public operation, so it leaves the same record as a direct
        // call.
        EXPECT_EQ(g.adRecords().back(), (Json{{"op", "RequestAndLoadInterstitialAd"}}));

        // The new interstitial reloads after its own close too.
        ads.ShowInterstitialAd();
        interstitials[1]->raiseClosed();
        EXPECT_EQ(g.logCount("HandleAdClosed event received"), 2);
        EXPECT_EQ(g.primary().interstitials().size(), 3u);
    }
}

// Show needs a loaded interstitial, but destroy needs only a held one: the one whose load failed
// is not shown, yet the last call destroys it.
TEST(AdPluginsInterstitial, ShowAndDestroyNeedALoadedInterstitial) {
    AdsGame g;
    g.start();
    Ad_Plugins& ads = g.service();
    ads.ShowInterstitialAd();
    ads.DestroyInterstitialAd();
    EXPECT_TRUE(g.primary().calls().empty());

    ads.RequestAndLoadInterstitialAd();  // pending
    ads.ShowInterstitialAd();
    const auto ad = g.primary().interstitials().at(0);
    EXPECT_EQ(g.primaryOps("interstitial.show"), 0);
    ad->completeLoad(false);  // a failed load is silent and not retried
    ads.ShowInterstitialAd();
    EXPECT_EQ(g.primaryOps("interstitial.show"), 0);
    EXPECT_EQ(g.primaryOps("createInterstitial"), 1);
    ads.DestroyInterstitialAd();
    EXPECT_TRUE(ad->destroyed());
}

// ---- App-open ad ----------------------------------------------------------------------------------

TEST(AdPluginsAppOpen, NothingHeldShowsNothing) {
    // Going to the background, true, does nothing but record itself. Coming back, false, calls
    // ShowAppOpenAd, which records itself even with no ad to show; hence three records for two
    // calls.
    AdsGame g;
    g.start();
    g.service().OnApplicationPause(true);
    g.service().OnApplicationPause(false);
    EXPECT_TRUE(g.primary().calls().empty());
    EXPECT_EQ(g.adRecords(), (std::vector<Json>{{{"op", "OnApplicationPause"}, {"arg", true}},
                                                {{"op", "OnApplicationPause"}, {"arg", false}},
                                                {{"op", "ShowAppOpenAd"}}}));

    // A failed load leaves nothing held, so the next return from the background has nothing to
    // show.
    g.primary().setLoadPolicy(AdFormat::AppOpen, LoadPolicy::Fail);
    g.service().RequestAndLoadAppOpenAd();
    EXPECT_EQ(AdPluginsAccess::appOpenAd(g.service()), nullptr);
    g.service().OnApplicationPause(false);
    EXPECT_EQ(g.primaryOps("appOpen.show"), 0);
}

// The unit id comes from a constant in adsettings; no scene field is given here.
TEST(AdPluginsAppOpen, LoadsTheFixedUnitInPortrait) {
    AdsGame g;
    g.start();
    g.service().RequestAndLoadAppOpenAd();
    const Json call = g.primary().calls().at(0);
    EXPECT_EQ(call["op"], "loadAppOpen");
    EXPECT_EQ(call["unit"], std::string(adsettings::kAppOpenUnitId));
    EXPECT_EQ(call["orientation"], "Portrait");
    EXPECT_EQ(call["keywords"], Json::array({"darvo-admob-sample"}));
    // Held only once its load completes.
    EXPECT_EQ(AdPluginsAccess::appOpenAd(g.service()), nullptr);
    g.primary().appOpenAds().at(0)->completeLoad(true);
    EXPECT_NE(AdPluginsAccess::appOpenAd(g.service()), nullptr);
}

// Four runs: each way of ending, with the events raised on each thread. The showing flag must
// change inside the event, because a return from the background can come before the next frame and
// must already see it.
TEST(AdPluginsAppOpen, NotShownTwiceWhileOnScreenAndReleasedWhenItEnds) {
    enum class End { Dismissed,
                     FailedToPresent };
    for (const End end : {End::Dismissed, End::FailedToPresent}) {
        for (const bool fromSdkThread : {false, true}) {
            SCOPED_TRACE(std::string(end == End::Dismissed ? "dismissed" : "failed to present") +
                         (fromSdkThread ? " on the SDK thread" : " on the main thread"));
            AdsGame g;
            g.start();
            g.primary().setLoadPolicy(AdFormat::AppOpen, LoadPolicy::Succeed);
            Ad_Plugins& ads = g.service();
            ads.RequestAndLoadAppOpenAd();
            const auto ad = g.primary().appOpenAds().at(0);
            // Raises an event on the thread this run is about. The checks right after it need the
            // event to have finished by the time the call returns.
            auto onSdk = [&](const std::function<void()>& event) {
                if (fromSdkThread) ads::ScriptedPrimaryAds::onSdkThread(event);
                else event();
            };

            ads.OnApplicationPause(false);
            EXPECT_EQ(ad->presentations(), 1);
            onSdk([&] { ad->raisePresented(); });
            EXPECT_TRUE(AdPluginsAccess::isShowingAppOpenAd(ads)) << "set in the event itself";
            onSdk([&] { ad->raiseImpression(); });
            onSdk([&] { ad->raisePaid({"USD", 1500}); });
            g.game().frame();
            EXPECT_EQ(g.logCount("AppOpenAd presented."), 1);
            EXPECT_EQ(g.logCount("AppOpenAd recorded an impression."), 1);

            ads.OnApplicationPause(false);
            EXPECT_EQ(g.primaryOps("appOpen.show"), 1) << "no second show while one is on screen";

            if (end == End::Dismissed) onSdk([&] { ad->raiseDismissed(); });
            else onSdk([&] { ad->raiseFailedToPresent({1, "Could not present."}); });
            EXPECT_FALSE(AdPluginsAccess::isShowingAppOpenAd(ads)) << "cleared in the event itself";
            // This holds on the main thread too, so the ad is not destroyed inside its own
            // callback.
            EXPECT_FALSE(ad->destroyed()) << "the release waits for the main thread";
            g.game().frame();
            EXPECT_TRUE(ad->destroyed());
            EXPECT_EQ(AdPluginsAccess::appOpenAd(ads), nullptr);
            EXPECT_EQ(g.logCount("AppOpenAd dismissed."), end == End::Dismissed ? 1 : 0);
            // A failure to present ends the ad silently: no dismissed line, and its error text
            // appears nowhere in the log.
            for (const std::string& line : g.logs()) EXPECT_EQ(line.find("Could not present"), std::string::npos);

            // Nothing reloads it: the next return from the background shows nothing.
            ads.OnApplicationPause(false);
            // The count is still the one from the first show, and a single loadAppOpen shows that
            // no replacement was requested.
            EXPECT_EQ(g.primaryOps("appOpen.show"), 1);
            EXPECT_EQ(g.primaryOps("loadAppOpen"), 1);
        }
    }
}

// ---- Rewarded formats ------------------------------------------------------------------------------

TEST(AdPluginsRewarded, RewardedInterstitialIsForgottenWhenItEnds) {
    // Both ends must clear the handle. Unlike the app-open ad, this one is let go within the
    // event, with no frame in between.
    for (const bool dismissed : {true, false}) {
        SCOPED_TRACE(dismissed ? "dismissed" : "failed to present");
        AdsGame g;
        g.start();
        Ad_Plugins& ads = g.service();
        ads.RequestAndLoadRewardedInterstitialAd();
        EXPECT_EQ(g.primary().calls().at(0)["unit"], std::string(adsettings::kRewardedInterstitialUnitId));
        const auto ad = g.primary().rewardedInterstitials().at(0);
        // The load completes on the SDK thread and the ad is held at once, without waiting for a
        // frame.
        ads::ScriptedPrimaryAds::onSdkThread([&] { ad->completeLoad(true); });
        EXPECT_NE(AdPluginsAccess::rewardedInterstitialAd(ads), nullptr);

        ads.ShowRewardedInterstitialAd();
        EXPECT_EQ(ad->presentations(), 1);
        EXPECT_TRUE(ad->grantReward({"coins", 10})) << "the reward callback exists and does nothing";
        ad->raisePresented();
        if (dismissed) ad->raiseDismissed();
        else ad->raiseFailedToPresent({2, "Failed."});
        EXPECT_EQ(AdPluginsAccess::rewardedInterstitialAd(ads), nullptr);

        // With the handle cleared, a second show must not reach the ad that has ended, so the
        // count stays at 1.
        ads.ShowRewardedInterstitialAd();
        EXPECT_EQ(g.primaryOps("rewardedInterstitial.show"), 1);
    }
}

// A load replaces the held ad only when it succeeds. The second request here fails, so show
// presents the ad from the first one.
TEST(AdPluginsRewarded, FailedLoadsKeepWhatIsHeld) {
    AdsGame g(R"("Final_Rewarded_ID": "rewarded-unit")");
    g.start();
    Ad_Plugins& ads = g.service();
    ads.ShowRewardedAd();
    ads.ShowRewardedInterstitialAd();
    EXPECT_TRUE(g.primary().calls().empty());

    ads.RequestAndLoadRewardedInterstitialAd();
    const auto held = g.primary().rewardedInterstitials().at(0);
    held->completeLoad(true);
    ads.RequestAndLoadRewardedInterstitialAd();
    g.primary().rewardedInterstitials().at(1)->completeLoad(false);
    ads.ShowRewardedInterstitialAd();
    EXPECT_EQ(held->presentations(), 1) << "the failed load left the first ad held";

    // The rewarded ad takes its unit from Final_Rewarded_ID, whereas the rewarded interstitial
    // uses a constant.
    g.primary().setLoadPolicy(AdFormat::Rewarded, LoadPolicy::Succeed);
    ads.RequestAndLoadRewardedAd();
    ads.ShowRewardedAd();
    const auto rewarded = g.primary().rewardedAds().at(0);
    EXPECT_EQ(rewarded->unitId(), "rewarded-unit");
    EXPECT_EQ(rewarded->presentations(), 1);
}

// ---- Inspector and the trace of operations ------------------------------------------------------

TEST(AdPluginsOperations, EveryRegisteredOperationWritesItsAdRecord) {
    AdsGame g;
    g.start();
    // The sequence runs on one service, so earlier calls leave state for later ones, and some find
    // nothing loaded; the record is due either way. OnApplicationPause comes with true, because
    // false would also call ShowAppOpenAd and add a seventeenth record.
    const std::vector<std::pair<std::string, Value>> ops = {
        {"ShowAdmob_Darvo_Interstitial", Value(false)},
        {"Show_SMART_BannerAd", Value()},
        {"Destroy_SMART_BannerAd", Value()},
        {"Show_Loading_BannerAd", Value()},
        {"Destroy_Loading_BannerAd", Value()},
        {"RequestAndLoadInterstitialAd", Value()},
        {"ShowInterstitialAd", Value()},
        {"DestroyInterstitialAd", Value()},
        {"RequestAndLoadRewardedAd", Value()},
        {"ShowRewardedAd", Value()},
        {"RequestAndLoadRewardedInterstitialAd", Value()},
        {"ShowRewardedInterstitialAd", Value()},
        {"RequestAndLoadAppOpenAd", Value()},
        {"ShowAppOpenAd", Value()},
        {"OpenAdInspector", Value()},
        {"OnApplicationPause", Value(true)},
    };
    std::vector<Json> expected;
    for (const auto& [op, arg] : ops) {
        std::string error;
        // Called by name, so an operation that is not registered fails here with the reason in
        // error.
        ASSERT_TRUE(g.game().registry().callOperation(g.service(), op, arg, &error)) << op << ": " << error;
        Json record{{"op", op}};
        // An empty Value holds no bool, so its record must have no arg at all.
        if (const bool* b = std::get_if<bool>(&arg)) record["arg"] = *b;
        expected.push_back(record);
    }
    // Whole-list equality checks the order as well, and that no operation writes twice or brings
    // in records of others it calls.
    EXPECT_EQ(g.adRecords(), expected);
    EXPECT_TRUE(g.primary().inspectorOpen());
    EXPECT_TRUE(g.primary().closeInspector(ads::AdError{1, "Inspector failed."}));
}

// ---- Lifecycle -----------------------------------------------------------------------------------

TEST(AdPluginsLifecycle, StartKeepsTheScreenOnAndTheUrlComesFromTheBuild) {
    // These are the effects of start alone: no web service is set up here and no fields are given,
    // so 300 is the Adtime the service begins with.
    AdsGame g;
    g.start();
    EXPECT_TRUE(g.world().system().screenNeverSleeps());
    EXPECT_EQ(AdPluginsAccess::jsonURL(g.service()), std::string(adsettings::kConfigUrl));
    EXPECT_EQ(Ad_Plugins::Instance.get(), g.world().findObjectOfType<Ad_Plugins>());
    EXPECT_EQ(g.service().Adtime, 300);
}

// The service outlives a scene load, so reloading brings a second copy. The first must win
// together with the ads it holds, and the copy must go along with its own secondary components.
TEST(AdPluginsLifecycle, ReloadedSceneKeepsTheFirstServiceAndItsAds) {
    AdsGame g(R"("LoadLevelAd": true)");
    // Set before start, since the secondary network is initialised there and the completion line
    // is counted below.
    g.secondary().setInitPolicy(LoadPolicy::Succeed);
    g.start();
    g.primary().setLoadPolicy(AdFormat::Interstitial, LoadPolicy::Succeed);
    Ad_Plugins* first = &g.service();
    // Gives the first service a loaded ad on each network, so a swap for the copy would show up as
    // lost ads.
    first->RequestAndLoadInterstitialAd();
    InterstitialAdExample* firstSecondary = g.secondaryComponent();
    firstSecondary->LoadAd();
    g.secondary().raiseLoaded("Interstitial_Android");

    g.world().loadScene(0);
    // The reload and the removal of the copy are given two frames before anything is checked.
    g.game().frame();
    g.game().frame();

    EXPECT_EQ(Ad_Plugins::Instance.get(), first);
    EXPECT_EQ(g.world().findObjectsOfType<Ad_Plugins>().size(), 1u);
    const std::vector<InterstitialAdExample*> secondaries{firstSecondary};
    // Comparing pointers shows that the survivor is the first component and not merely that one is
    // left.
    EXPECT_EQ(g.world().findObjectsOfType<InterstitialAdExample>(), secondaries);
    EXPECT_TRUE(firstSecondary->isLoaded);
    EXPECT_EQ(g.secondaryOps("initialize"), 1) << "the copy's initializer went with its object";
    EXPECT_EQ(g.logCount("Darvo Ads initialization complete."), 1);
    const auto interstitial = g.primary().interstitials().at(0);
    EXPECT_FALSE(interstitial->destroyed());
    EXPECT_TRUE(interstitial->isLoaded());
    first->ShowAdmob_Darvo_Interstitial(false);
    EXPECT_EQ(interstitial->presentations(), 1);
}

// SDK objects can outlive the service and still raise events. After the destroy the three ads
// raise events that a living service would react to, and none may reach it: no log line and no
// replacement interstitial.
TEST(AdPluginsLifecycle, DestroyedServiceIsNeverCalledBack) {
    AdsGame g;
    g.start();
    g.primary().setLoadPolicy(AdFormat::Interstitial, LoadPolicy::Succeed);
    g.primary().setLoadPolicy(AdFormat::AppOpen, LoadPolicy::Succeed);
    Ad_Plugins& ads = g.service();
    ads.RequestAndLoadInterstitialAd();
    ads.RequestAndLoadAppOpenAd();
    ads.ShowAppOpenAd();
    ads.RequestAndLoadRewardedInterstitialAd();
    // Taken before the destroy, because the events are raised on these objects afterwards and ads
    // may no longer be used by then.
    const auto interstitial = g.primary().interstitials().at(0);
    const auto appOpen = g.primary().appOpenAds().at(0);
    const auto rewardedInterstitial = g.primary().rewardedInterstitials().at(0);

    // The destroy takes effect at once: the next line already finds no Instance, with no frame run
    // in between.
    g.world().destroy(ads.gameObject(), true);
    EXPECT_EQ(Ad_Plugins::Instance.get(), nullptr);
    interstitial->raiseClosed();
    appOpen->raisePresented();
    appOpen->raiseDismissed();
    // No policy was set for this format, so its load is still pending and completes only now,
    // after its owner is gone.
    rewardedInterstitial->completeLoad(true);
    g.game().frame();
    EXPECT_EQ(g.logCount("HandleAdClosed event received"), 0);
    EXPECT_EQ(g.logCount("AppOpenAd dismissed."), 0);
    // A reaction to the close would have made a second interstitial.
    EXPECT_EQ(g.primary().interstitials().size(), 1u);
}

}  // namespace
}  // namespace sc::test
