// The secondary network's components: the initializer DarvoAds and the interstitial
// InterstitialAdExample, with their log lines and the loaded flag the routing reads.

#include "ads/AdsTestSupport.h"

#include "ads/DarvoAds.h"
#include "ads/InterstitialAdExample.h"
#include "platform/ads/ScriptedAds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc::test {
namespace {

using ads::LoadError;
using ads::LoadPolicy;

// The scripted network holds its answer until the test raises it, so the flag can be checked
// between the request and the report.
TEST(InterstitialAdExample, LoadReportsAndFlag) {
    AdsGame g;
    g.start();
    InterstitialAdExample& ad = *g.secondaryComponent();
    EXPECT_EQ(ad._adUnitId, "Interstitial_Android") << "not an iOS device";

    ad.LoadAd();
    EXPECT_EQ(g.secondary().calls().back(), (Json{{"op", "load"}, {"unit", "Interstitial_Android"}}));
    EXPECT_FALSE(ad.isLoaded);
    g.secondary().raiseLoaded("Interstitial_Android");
    EXPECT_TRUE(ad.isLoaded);

    // A failed load leaves the flag as it was and starts nothing.
    g.secondary().raiseLoadFailed("Interstitial_Android", LoadError::NoFill, "No ads today");
    EXPECT_TRUE(ad.isLoaded);
    // Still the single load from LoadAd() above: neither the success nor the failure report made
    // the component ask again.
    EXPECT_EQ(g.secondaryOps("load"), 1);

    // Compares the whole log, so it also shows that start-up wrote nothing: the initialization has
    // had no answer in this game.
    EXPECT_EQ(g.logs(), (std::vector<std::string>{
                            "Loading Ad: Interstitial_Android",
                            "ad loaded successfully",
                            "Error loading Ad Unit: Interstitial_Android - NO_FILL - No ads today",
                        }));
}

TEST(InterstitialAdExample, ShowWithNothingLoadedFailsAndStartsTheNextLoad) {
    AdsGame g;
    g.start();
    InterstitialAdExample& ad = *g.secondaryComponent();
    ad.ShowAd();
    EXPECT_FALSE(ad.isLoaded);
    // The order matters: the show request goes out before the load for the next ad. "initialize"
    // comes from the DarvoAds component on the same object.
    EXPECT_EQ(g.secondary().ops(), (std::vector<std::string>{"initialize", "show", "load"}));
    EXPECT_EQ(g.logs(), (std::vector<std::string>{
                            "Showing Ad: Interstitial_Android",
                            "Error showing Ad Unit Interstitial_Android: NOT_READY - No ad loaded for ad unit "
                            "Interstitial_Android",
                            "Loading Ad: Interstitial_Android",
                        }));
}

// Follows the flag through one full cycle: true after the first report, false after the show
// request, true again once the second load reports.
TEST(InterstitialAdExample, ShowSpendsTheLoadedAdAndTheNextLoadReportsLater) {
    AdsGame g;
    g.start();
    InterstitialAdExample& ad = *g.secondaryComponent();
    ad.LoadAd();
    g.secondary().raiseLoaded("Interstitial_Android");
    ad.ShowAd();
    EXPECT_FALSE(ad.isLoaded) << "cleared by the show request until the next load reports";
    // The counterpart of the show with nothing loaded: the same line must be absent here, which
    // tells that the network did have an ad to show.
    EXPECT_EQ(g.logCount("Error showing Ad Unit Interstitial_Android: NOT_READY - No ad loaded for ad unit "
                         "Interstitial_Android"),
              0);
    g.secondary().raiseShowStart("Interstitial_Android");
    g.secondary().raiseShowClick("Interstitial_Android");
    g.secondary().raiseShowComplete("Interstitial_Android", ads::ShowCompletion::Completed);
    g.secondary().raiseLoaded("Interstitial_Android");
    EXPECT_TRUE(ad.isLoaded);
    // One line from the report before the show and one from the report after it; the start, click
    // and complete events add none.
    EXPECT_EQ(g.logCount("ad loaded successfully"), 2);
}

TEST(InterstitialAdExample, LoadedInsideTheLoadCallIsClearedByTheShow) {
    // A network that answers inside the load call reports before the show request clears the
    // flag; the order of the show request is kept as it is.
    AdsGame g;
    g.start();
    // Set after start(), so it affects the load that ShowAd() makes. That load then reports before
    // LoadAd() returns.
    g.secondary().setLoadPolicy(LoadPolicy::Succeed);
    InterstitialAdExample& ad = *g.secondaryComponent();
    ad.ShowAd();
    EXPECT_FALSE(ad.isLoaded);
    // The one success line proves the report did arrive, so the false flag above comes from the
    // clearing and not from a load that never answered.
    EXPECT_EQ(g.logCount("ad loaded successfully"), 1);
}

TEST(InterstitialAdExample, SceneIdsReplaceTheDefaults) {
    // withSecondary is false, so the service object carries no interstitial component and the
    // search below can find only the one with the scene's ids.
    AdsGame g("", false,
              R"({"name": "Other", "components": [{"type": "InterstitialAdExample",
                  "_androidAdUnitId": "scene-android", "_iOsAdUnitId": "scene-ios"}]})");
    g.start();
    EXPECT_EQ(g.world().findObjectOfType<InterstitialAdExample>()->_adUnitId, "scene-android");
}

// The second argument selects IosSystem, whose isIos() returns true; the components must then pick
// their iOS ids on waking.
TEST(SecondaryAdsIds, IosDevicesUseTheIosIds) {
    ServicesWorld w(DependencyStatus::Available, true);
    GameObject& o = w.world->createObject("Ads");
    o.setActive(false);  // created inactive, so the ids can be set before the components wake
    auto& interstitial = o.addComponent<InterstitialAdExample>();
    auto& darvo = o.addComponent<DarvoAds>();
    darvo._androidGameId = "android-game";
    darvo._iOSGameId = "ios-game";
    // Activation wakes both components, and only then are _adUnitId and _gameId chosen; ids
    // assigned after this would come too late for that choice.
    o.setActive(true);
    // No id was set on the interstitial, so this is its built-in iOS default, while the game id
    // below is the value assigned above.
    EXPECT_EQ(interstitial._adUnitId, "Interstitial_iOS");
    EXPECT_EQ(darvo._gameId, "ios-game");
}

TEST(InterstitialAdExample, DestroyedComponentHearsNothing) {
    AdsGame g;
    g.start();
    InterstitialAdExample& ad = *g.secondaryComponent();
    ad.LoadAd();
    // The load is still unanswered when the component goes, so both reports below arrive for a
    // listener that no longer exists.
    g.world().destroy(ad, true);
    g.secondary().raiseLoaded("Interstitial_Android");
    g.secondary().raiseLoadFailed("Interstitial_Android", LoadError::NoFill, "late");
    g.game().frame();
    // Only the line written before the destruction remains, even after a further frame in which
    // queued work could have run.
    EXPECT_EQ(g.logs(), std::vector<std::string>{"Loading Ad: Interstitial_Android"});
}

TEST(DarvoAds, InitialisesOnCreationAndLogsTheOutcome) {
    struct Case {
        LoadPolicy policy;
        std::string line;
    };
    const std::vector<Case> cases = {
        {LoadPolicy::Succeed, "Darvo Ads initialization complete."},
        {LoadPolicy::Fail, "Darvo Ads Initialization Failed: INTERNAL_ERROR - Scripted initialization failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        AdsGame g;
        // Must come before start(): the component initializes the network while the scene loads,
        // and a policy set later would miss that request.
        g.secondary().setInitPolicy(c.policy);
        g.start();
        // The first call recorded must be the initialization, with the Android game id from the
        // scene and test mode on.
        EXPECT_EQ(g.secondary().calls().at(0),
                  (Json{{"op", "initialize"}, {"gameId", "android-game"}, {"testMode", true}}));
        EXPECT_EQ(g.world().findObjectOfType<DarvoAds>()->_gameId, "android-game");
        EXPECT_EQ(g.logs(), std::vector<std::string>{c.line});
    }

    // With no policy set, the request stays unanswered after start(), so the test can raise a
    // failure with an error code and message of its own.
    AdsGame pending;
    pending.start();
    pending.secondary().raiseInitializationFailed(ads::InitializationError::AdBlockerDetected, "blocked");
    EXPECT_EQ(pending.logs(),
              std::vector<std::string>{"Darvo Ads Initialization Failed: AD_BLOCKER_DETECTED - blocked"});
}

}  // namespace
}  // namespace sc::test
