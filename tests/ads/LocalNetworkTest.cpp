// Every ad format end to end on the local house-ads networks: loads after their delay and by the
// fill rate, events from the primary's event thread handed to the main thread, full-screen ads
// that close by themselves in headless runs (closed, dismissed and paid included), banners on
// screen at their sizes and positions.

#include "ads/AdsTestSupport.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace sc::test {
namespace {

constexpr double kDelay = 0.5;     // s, both networks
constexpr double kCloseAfter = 2;  // s a full-screen ad stays

// The ad service on the local networks, its switches and ids as a configuration would leave them.
class LocalGame {
public:
    explicit LocalGame(double fill = 1, uint64_t seed = 1, bool secondaryPresent = true,
                       const std::string& url = "")
        : g_(R"("ShowLoadingBanner": true, "ShowTopBanner": true, "Final_banner_ID": "bn",
               "Final_Interstitial_ID": "in", "Bn_ID": "local-bn", "In_ID": "local-in")",
             true, "", [&](GameOptions& o) {
                 o.ads = AdNetworks::Local;
                 o.primaryNetwork = {true, kDelay, fill};
                 o.secondaryNetwork = {secondaryPresent, kDelay, fill};
                 o.adSeed = seed;
                 o.adCloseAfterSeconds = kCloseAfter;
                 if (!url.empty()) {
                     o.web = true;
                     o.adConfigUrl = url;
                 }
             }) {
        g_.start();
    }

    // Frames of 1/60 s up to `seconds` more; after each, the event thread and the web client are
    // waited for (on their conditions), so what they hand to the main thread arrives next frame.
    void run(double seconds) {
        const double end = world().clock().unscaledTime + seconds;
        while (world().clock().unscaledTime + 1e-9 < end) {
            g_.game().frame();
            g_.game().waitForAdsAndWeb();
        }
    }

    Ad_Plugins& ads() { return g_.service(); }
    World& world() { return g_.world(); }
    ads::AdScreen& screen() { return g_.game().adScreen(); }
    int logCount(const std::string& line) { return g_.logCount(line); }
    std::vector<std::string> logs() { return g_.logs(); }
    std::string fullScreenFormat() {
        const auto ad = screen().fullScreen();
        return ad ? ad->network + " " + ad->format : "none";
    }
    AdsGame& g() { return g_; }

private:
    AdsGame g_;
};

TEST(LocalAds, InterstitialLoadsShowsClosesAndReloads) {
    LocalGame t;
    Ad_Plugins& ads = t.ads();
    ads.RequestAndLoadInterstitialAd();
    t.run(kDelay - 0.1);
    EXPECT_FALSE(AdPluginsAccess::interstitialAd(ads)->isLoaded()) << "not before its delay";
    t.run(0.2);
    ASSERT_TRUE(AdPluginsAccess::interstitialAd(ads)->isLoaded());

    ads.ShowAdmob_Darvo_Interstitial(false);
    EXPECT_EQ(t.fullScreenFormat(), "primary interstitial");
    EXPECT_EQ(t.screen().fullScreen()->unitId, "in");
    EXPECT_FALSE(AdPluginsAccess::interstitialAd(ads)->isLoaded()) << "spent by the show";
    ads.ShowInterstitialAd();  // nothing loaded now: nothing more on screen
    t.run(kCloseAfter - 0.1);
    EXPECT_EQ(t.fullScreenFormat(), "primary interstitial");
    EXPECT_EQ(t.logCount("HandleAdClosed event received"), 0);

    t.run(0.2);
    EXPECT_EQ(t.fullScreenFormat(), "none");
    EXPECT_EQ(t.logCount("HandleAdClosed event received"), 1);
    // The closed event replaced the interstitial with a new one, which loads after its delay.
    t.run(kDelay + 0.1);
    ASSERT_TRUE(AdPluginsAccess::interstitialAd(ads)->isLoaded());
    ads.ShowInterstitialAd();
    t.run(kCloseAfter + 0.1);
    EXPECT_EQ(t.logCount("HandleAdClosed event received"), 2);
}

TEST(LocalAds, BannersSitAtTheirPositionsAndGoWhenDestroyed) {
    LocalGame t;
    Ad_Plugins& ads = t.ads();
    ads.Show_SMART_BannerAd();
    ads.Show_Loading_BannerAd();
    EXPECT_TRUE(t.screen().banners().empty()) << "shown once loaded";
    t.run(kDelay + 0.1);
    auto banners = t.screen().banners();
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0].size, ads::BannerSize::SmartBanner);
    EXPECT_EQ(banners[0].position, ads::AdPosition::Top);
    EXPECT_EQ(banners[1].size, ads::BannerSize::MediumRectangle);
    EXPECT_EQ(banners[1].position, ads::AdPosition::BottomLeft);

    // A second show replaces the banner of its kind; destroy takes it off, twice harmlessly.
    ads.Show_Loading_BannerAd();
    EXPECT_EQ(t.screen().banners().size(), 1u);
    t.run(kDelay + 0.1);
    EXPECT_EQ(t.screen().banners().size(), 2u);
    ads.Destroy_Loading_BannerAd();
    ads.Destroy_Loading_BannerAd();
    ads.Destroy_SMART_BannerAd();
    EXPECT_TRUE(t.screen().banners().empty());

    // A banner destroyed while it loads never shows.
    ads.Show_Loading_BannerAd();
    ads.Destroy_Loading_BannerAd();
    t.run(kDelay + 0.1);
    EXPECT_TRUE(t.screen().banners().empty());
}

TEST(LocalAds, NoFillKeepsEveryFormatAway) {
    LocalGame t(0);
    Ad_Plugins& ads = t.ads();
    ads.Show_Loading_BannerAd();
    ads.RequestAndLoadInterstitialAd();
    ads.RequestAndLoadAppOpenAd();
    ads.RequestAndLoadRewardedInterstitialAd();
    InterstitialAdExample* secondary = t.g().secondaryComponent();
    secondary->LoadAd();
    t.run(kDelay + 0.2);
    EXPECT_TRUE(t.screen().banners().empty());
    EXPECT_NE(AdPluginsAccess::loadingBanner(ads), nullptr) << "a failed banner stays in its handle";
    EXPECT_FALSE(AdPluginsAccess::interstitialAd(ads)->isLoaded());
    EXPECT_EQ(AdPluginsAccess::appOpenAd(ads), nullptr);
    EXPECT_EQ(AdPluginsAccess::rewardedInterstitialAd(ads), nullptr);
    EXPECT_FALSE(secondary->isLoaded);
    EXPECT_EQ(t.logCount("Error loading Ad Unit: Interstitial_Android - NO_FILL - No house ad to fill ad unit "
                         "Interstitial_Android"),
              1);
    ads.ShowAdmob_Darvo_Interstitial(true);
    ads.OnApplicationPause(false);
    ads.ShowRewardedInterstitialAd();
    t.run(0.1);
    EXPECT_EQ(t.fullScreenFormat(), "none");
}

TEST(LocalAds, FillRateFollowsItsSeed) {
    // Twenty loads at half fill: the same seed gives the same outcomes, another seed others.
    auto outcomes = [](uint64_t seed) {
        LocalGame t(0.5, seed);
        std::string out;
        for (int i = 0; i < 20; ++i) {
            t.ads().RequestAndLoadInterstitialAd();
            t.run(kDelay + 0.05);
            out += AdPluginsAccess::interstitialAd(t.ads())->isLoaded() ? '1' : '0';
        }
        return out;
    };
    const std::string first = outcomes(7);
    EXPECT_EQ(outcomes(7), first);
    EXPECT_NE(outcomes(8), first);
    EXPECT_NE(first.find('1'), std::string::npos);
    EXPECT_NE(first.find('0'), std::string::npos);
}

TEST(LocalAds, AppOpenPresentsOnceAndIsReleasedWhenDismissed) {
    LocalGame t;
    Ad_Plugins& ads = t.ads();
    ads.OnApplicationPause(false);
    t.run(0.1);
    EXPECT_EQ(t.fullScreenFormat(), "none") << "nothing held";

    ads.RequestAndLoadAppOpenAd();
    t.run(kDelay + 0.1);
    ASSERT_NE(AdPluginsAccess::appOpenAd(ads), nullptr);
    ads.OnApplicationPause(true);
    ads.OnApplicationPause(false);
    EXPECT_EQ(t.fullScreenFormat(), "primary appOpen");
    EXPECT_TRUE(t.screen().fullScreen()->portrait);
    t.run(0.1);
    EXPECT_TRUE(AdPluginsAccess::isShowingAppOpenAd(ads));
    EXPECT_EQ(t.logCount("AppOpenAd presented."), 1);
    EXPECT_EQ(t.logCount("AppOpenAd recorded an impression."), 1);

    ads.OnApplicationPause(false);  // on screen already: not shown again
    t.run(0.1);
    EXPECT_EQ(t.logCount("AppOpenAd presented."), 1);

    t.run(kCloseAfter);
    EXPECT_EQ(t.fullScreenFormat(), "none");
    EXPECT_EQ(t.logCount("AppOpenAd dismissed."), 1);
    EXPECT_FALSE(AdPluginsAccess::isShowingAppOpenAd(ads));
    EXPECT_EQ(AdPluginsAccess::appOpenAd(ads), nullptr);
    ads.OnApplicationPause(false);
    t.run(0.1);
    EXPECT_EQ(t.fullScreenFormat(), "none") << "nothing reloads it";
}

TEST(LocalAds, AppOpenOverAnotherAdFailsToPresentAndIsReleased) {
    LocalGame t;
    Ad_Plugins& ads = t.ads();
    ads.RequestAndLoadInterstitialAd();
    ads.RequestAndLoadAppOpenAd();
    t.run(kDelay + 0.1);
    ads.ShowInterstitialAd();
    ads.OnApplicationPause(false);
    t.run(0.1);
    EXPECT_EQ(t.fullScreenFormat(), "primary interstitial");
    EXPECT_FALSE(AdPluginsAccess::isShowingAppOpenAd(ads));
    EXPECT_EQ(AdPluginsAccess::appOpenAd(ads), nullptr) << "a failed presentation releases the ad";
    EXPECT_EQ(t.logCount("AppOpenAd presented."), 0);
}

TEST(LocalAds, RewardedFormatsShowAndTheRewardedInterstitialIsForgotten) {
    LocalGame t;
    Ad_Plugins& ads = t.ads();
    ads.RequestAndLoadRewardedInterstitialAd();
    ads.RequestAndLoadRewardedAd();
    t.run(kDelay + 0.1);
    ASSERT_NE(AdPluginsAccess::rewardedInterstitialAd(ads), nullptr);
    ads.ShowRewardedInterstitialAd();
    EXPECT_EQ(t.fullScreenFormat(), "primary rewardedInterstitial");
    t.run(kCloseAfter + 0.1);
    EXPECT_EQ(AdPluginsAccess::rewardedInterstitialAd(ads), nullptr) << "dismissed: forgotten";
    ads.ShowRewardedInterstitialAd();
    EXPECT_EQ(t.fullScreenFormat(), "none");

    ads.ShowRewardedAd();
    EXPECT_EQ(t.fullScreenFormat(), "primary rewarded");
    t.run(kCloseAfter + 0.1);
    ads.ShowRewardedAd();
    EXPECT_EQ(t.fullScreenFormat(), "none") << "spent, and nothing reloads it";
}

TEST(LocalAds, SecondaryLoadsOnTheMainThreadAndShowsFirstWhenAsked) {
    LocalGame t;
    Ad_Plugins& ads = t.ads();
    InterstitialAdExample& secondary = *t.g().secondaryComponent();
    secondary.ShowAd();  // nothing loaded: the network says so, and the next load starts
    t.run(0.05);
    EXPECT_EQ(t.logCount("Error showing Ad Unit Interstitial_Android: NOT_READY - No ad loaded for ad unit "
                         "Interstitial_Android"),
              1);
    EXPECT_FALSE(secondary.isLoaded);
    t.run(kDelay);
    EXPECT_TRUE(secondary.isLoaded);
    EXPECT_EQ(t.logCount("ad loaded successfully"), 1);
    EXPECT_EQ(t.logCount("Darvo Ads initialization complete."), 1);

    ads.RequestAndLoadInterstitialAd();
    t.run(kDelay + 0.1);
    ads.ShowAdmob_Darvo_Interstitial(true);
    EXPECT_EQ(t.fullScreenFormat(), "secondary interstitial");
    EXPECT_FALSE(secondary.isLoaded) << "until the load the show started reports";
    t.run(kCloseAfter + 0.1);
    EXPECT_EQ(t.fullScreenFormat(), "none");
    EXPECT_TRUE(secondary.isLoaded);
    EXPECT_TRUE(AdPluginsAccess::interstitialAd(ads)->isLoaded()) << "the primary was not asked";
}

TEST(LocalAds, StartUpWithTheFallbackOnLocalNetworks) {
    // No server: the fall-back switches everything on with the secondary network first; both
    // interstitials load; the top banner is the secondary's, so the primary shows none.
    LocalGame t(1, 1, true, LoopbackHttpServer::unreachableUrl());
    t.run(2.5 + kDelay + 0.2);
    EXPECT_EQ(t.logCount("Error"), 1);
    EXPECT_EQ(t.logCount("<color=#00FF00>ADMOB INTERSTITIAL ID =   </color>local-in"), 1);
    ASSERT_NE(AdPluginsAccess::interstitialAd(t.ads()), nullptr);
    EXPECT_TRUE(AdPluginsAccess::interstitialAd(t.ads())->isLoaded());
    EXPECT_TRUE(t.g().secondaryComponent()->isLoaded);
    EXPECT_TRUE(t.screen().banners().empty());

    t.ads().Show_Loading_BannerAd();
    t.ads().ShowAdmob_Darvo_Interstitial(t.ads().FirstDarvoatLEVEL);
    t.run(kDelay + 0.1);
    EXPECT_EQ(t.fullScreenFormat(), "secondary interstitial");
    ASSERT_EQ(t.screen().banners().size(), 1u);
    EXPECT_EQ(t.screen().banners()[0].size, ads::BannerSize::MediumRectangle);
}

TEST(LocalAds, AbsentNetworksNeverLoad) {
    LocalGame t(1, 1, false);
    t.g().secondaryComponent()->LoadAd();
    t.run(kDelay + 0.1);
    EXPECT_FALSE(t.g().secondaryComponent()->isLoaded);
    EXPECT_EQ(t.logCount("ad loaded successfully"), 0);
}

}  // namespace
}  // namespace sc::test
