// Analytics start-up (Firebase_Plugin), the store link (OhterGamesAds) and the event names.

#include "ads/AdsTestSupport.h"
#include "ads/AnalyticsEvents.h"
#include "ads/Firebase_Plugin.h"
#include "ads/OhterGamesAds.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace sc::test {
namespace {

// The outcome crosses two threads: finishChecks() runs the continuation on a worker, and the error
// line appears only after a later world step on the main thread.
TEST(Firebase_Plugin, FailedCheckWritesOneErrorLineAndKeepsNoApp) {
    ServicesWorld w(DependencyStatus::UnavailableMissing);
    Firebase_Plugin& plugin = w.world->createObject("Analytics").addComponent<Firebase_Plugin>();
    w.world->step(0.02);  // Start
    EXPECT_EQ(w.analytics.checksStarted(), 1);
    // finishChecks() joins its worker before returning, so the continuation has already run here
    // and the empty log checked next does not depend on timing.
    w.analytics.finishChecks();
    EXPECT_TRUE(logTexts(w.trace).empty()) << "the worker thread leaves the log to the main thread";
    w.world->step(0.02);
    // The second step gives a repeated line or a new check the chance to appear; one line and one
    // started check must still be all there is.
    w.world->step(0.02);

    std::vector<Json> lines = w.trace.ofKind("log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["level"], "error");
    EXPECT_EQ(lines[0]["text"], "Could not resolve all Firebase dependencies: UnavailableMissing");
    EXPECT_EQ(plugin.app, nullptr);
    EXPECT_EQ(w.analytics.checksStarted(), 1) << "no retry";
}

TEST(Firebase_Plugin, AvailableStoresTheDefaultApp) {
    ServicesWorld w(DependencyStatus::Available);
    Firebase_Plugin& plugin = w.world->createObject("Analytics").addComponent<Firebase_Plugin>();
    w.world->step(0.02);
    // The worker has finished when this returns, so the null app checked next shows that the
    // result waits for the following step.
    w.analytics.finishChecks();
    EXPECT_EQ(plugin.app, nullptr) << "stored on the main thread";
    w.world->step(0.02);
    // An ASSERT, because the next line reads through the pointer.
    ASSERT_NE(plugin.app, nullptr);
    EXPECT_EQ(plugin.app->name, "[DEFAULT]");
    EXPECT_TRUE(logTexts(w.trace).empty());
}

TEST(Firebase_Plugin, ComponentGoneBeforeTheCheckEnds) {
    ServicesWorld w(DependencyStatus::Available);
    GameObject& o = w.world->createObject("Analytics");
    o.addComponent<Firebase_Plugin>();
    w.world->step(0.02);
    // The analytics object still holds the continuation at this point, so finishChecks() below
    // runs it for a component that is already destroyed.
    w.world->destroy(o, true);
    w.analytics.finishChecks();
    w.world->step(0.02);  // the posted continuation finds no component and touches nothing
    EXPECT_TRUE(logTexts(w.trace).empty());
}

TEST(OhterGamesAds, TaketostoreOpensTheStorePage) {
    TempAssets assets;
    assets.scene("menu", R"([{"name": "More", "components": [
        {"type": "OhterGamesAds", "AppURL": "https://store.example/dev?id=storm"},
        {"type": "Firebase_Plugin"}]}])");
    Game game(testOptions(assets.root()));
    ASSERT_TRUE(game.world().loadSceneNow(0)) << game.world().failure().value_or("");
    game.frame();
    std::string error;
    // The operation is called by name through the registry, so its registration is covered as well
    // as its effect; a failed call prints the reason left in error.
    ASSERT_TRUE(game.registry().callOperation(*game.world().findObjectOfType<OhterGamesAds>(), "taketostore",
                                              Value(), &error))
        << error;
    const std::vector<Json> urls = game.memoryTrace()->ofKind("url");
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]["address"], "https://store.example/dev?id=storm");
}

TEST(AnalyticsEvents, NumberedNamesCarryTheSignedDecimal) {
    // The number follows the prefix directly, without separator or padding: -1 ends in "New-1", 1
    // in "New1".
    EXPECT_EQ(analyticsevents::missionLocationReached(-1), "MissionlocationReachedNew-1");
    EXPECT_EQ(analyticsevents::missionLocationReached(1), "MissionlocationReachedNew1");
    EXPECT_EQ(analyticsevents::missionCompleted(0), "MissionCompletedNew0");
    EXPECT_EQ(analyticsevents::missionCompleted(12), "MissionCompletedNew12");
}

}  // namespace
}  // namespace sc::test
