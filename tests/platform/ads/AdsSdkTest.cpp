// The ad network layer: the null networks, the scripted doubles and the trace decorators.

#include "platform/ads/NullAds.h"
#include "platform/ads/ScriptedAds.h"
#include "platform/ads/TracedAds.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace sc::ads {
namespace {

// Shared by the load calls below; its single keyword is what the expected load records list under
// keywords.
const AdRequest kRequest{{"darvo-admob-sample"}};

// One trace call as it arrived, with the thread that made it, so a test can check where a record
// was written as well as what it says.
struct TraceRecord {
    std::string kind;
    Json fields;
    std::thread::id thread;
};

// Keeps records in memory in arrival order. The vector has no lock, so record() must not be called
// from two threads at once.
class RecordingTrace final : public Trace {
public:
    void record(std::string_view kind, const Json& fields) override {
        // The thread id is taken inside the call, so it names the writer of the record, not the
        // thread that reads it later.
        records.push_back({std::string(kind), fields, std::this_thread::get_id()});
    }
    std::vector<TraceRecord> records;
};

// Hears every secondary-network callback as one readable line.
class HearingListener final : public InitializationListener, public LoadListener, public ShowListener {
public:
    void onInitializationComplete() override { heard.push_back("init complete"); }
    void onInitializationFailed(InitializationError error, const std::string& message) override {
        heard.push_back("init failed " + std::string(name(error)) + " " + message);
    }
    void onAdLoaded(const std::string& unitId) override { heard.push_back("loaded " + unitId); }
    void onAdFailedToLoad(const std::string& unitId, LoadError error, const std::string& message) override {
        heard.push_back("load failed " + unitId + " " + std::string(name(error)) + " " + message);
    }
    void onShowFailure(const std::string& unitId, ShowError error, const std::string& message) override {
        heard.push_back("show failed " + unitId + " " + std::string(name(error)) + " " + message);
    }
    void onShowStart(const std::string& unitId) override { heard.push_back("show start " + unitId); }
    void onShowClick(const std::string& unitId) override { heard.push_back("click " + unitId); }
    void onShowComplete(const std::string& unitId, ShowCompletion completion) override {
        heard.push_back("complete " + unitId + " " + std::string(name(completion)));
    }
    // One list for all three interfaces, so a test can compare the order of init, load and show
    // answers with each other.
    std::vector<std::string> heard;
};

// ---- null networks ----

TEST(NullAds, PrimaryLoadsNothingAndKeepsNoLoadCallback) {
    // Stands in for the main thread's frame: work posted to it waits until the test calls drain().
    MainThreadQueue queue;
    NullPrimaryAds sdk(queue);

    auto banner = sdk.createBanner("b", BannerSize::SmartBanner, AdPosition::Top);
    banner->loadAd(kRequest);
    banner->destroy();
    banner->destroy();  // the game destroys a kept banner again before replacing it

    auto interstitial = sdk.createInterstitial("i");
    // The handler fails the test if it ever runs; it stays attached through the load, the show and
    // the drain below.
    interstitial->addClosedHandler([] { ADD_FAILURE() << "closed raised"; });
    interstitial->loadAd(kRequest);
    EXPECT_FALSE(interstitial->isLoaded());
    interstitial->show();

    auto rewarded = sdk.createRewarded("r");
    rewarded->loadAd(kRequest);
    rewarded->show();

    // A load callback is never called and not even kept: what it holds is released at once.
    auto token = std::make_shared<int>(0);
    int loadCallbacks = 0;
    // Both lambdas copy the token, so the use count would stay above 1 for as long as either of
    // them was stored somewhere.
    sdk.loadRewardedInterstitial("ri", kRequest, [token, &loadCallbacks](auto, auto) { ++loadCallbacks; });
    sdk.loadAppOpen("ao", ScreenOrientation::Portrait, kRequest,
                    [token, &loadCallbacks](auto, auto) { ++loadCallbacks; });
    // Checked before the drain: a callback waiting in the queue would still hold its copy of the
    // token and fail this.
    EXPECT_EQ(token.use_count(), 1);

    std::vector<std::optional<AdError>> inspectorClosed;
    sdk.openAdInspector([&](std::optional<AdError> error) { inspectorClosed.push_back(error); });
    bool ran = false;
    sdk.runOnMainThread([&] { ran = true; });
    EXPECT_TRUE(inspectorClosed.empty()) << "the inspector closes through the executor, not inside the call";
    EXPECT_FALSE(ran);

    // Runs the two posted pieces of work, the inspector's answer and the test's own lambda. The
    // load counter is checked afterwards so that a late callback would be seen too.
    queue.drain();
    EXPECT_EQ(loadCallbacks, 0);
    ASSERT_EQ(inspectorClosed.size(), 1u);
    // An empty optional means the inspector closed without an error.
    EXPECT_FALSE(inspectorClosed[0].has_value());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(interstitial->isLoaded());
}

TEST(NullAds, SecondaryHasNoFillAndAnswersNextFrameOnlyToLiveListeners) {
    MainThreadQueue queue;
    NullSecondaryAds sdk(queue);
    auto listener = std::make_shared<HearingListener>();
    // A second listener that is dropped before its answer is due.
    auto gone = std::make_shared<HearingListener>();

    sdk.initialize("game", true, listener);
    sdk.load("Interstitial_Android", listener);
    sdk.show("Interstitial_Android", listener);
    sdk.show("Interstitial_Android", gone);
    EXPECT_TRUE(listener->heard.empty()) << "a network never answers inside the call";
    // Released after show() but before the drain, so the queued answer has to cope with a listener
    // that no longer exists.
    gone.reset();

    queue.drain();
    // One answer for each of the three calls made with the live listener, in the order of the
    // calls; the fourth call leaves no line.
    EXPECT_EQ(
        listener->heard,
        (std::vector<std::string>{
            "init complete",
            "load failed Interstitial_Android NO_FILL No fill for ad unit Interstitial_Android",
            "show failed Interstitial_Android NOT_READY No ad loaded for ad unit Interstitial_Android"}));
}

// ---- scripted primary SDK ----

TEST(ScriptedPrimaryAds, RecordsEveryCallInOrder) {
    MainThreadQueue queue;
    ScriptedPrimaryAds sdk(queue);

    auto banner = sdk.createBanner("", BannerSize::MediumRectangle, AdPosition::BottomLeft);
    banner->loadAd(kRequest);
    auto interstitial = sdk.createInterstitial("i");
    interstitial->addClosedHandler([] {});
    interstitial->loadAd(kRequest);
    // The result is not needed: the query itself has to appear among the recorded calls.
    interstitial->isLoaded();
    interstitial->show();
    // Destroyed after the interstitial's calls, so the expected list proves one common order
    // across ads, not one list per ad.
    banner->destroy();
    // No callback is needed here, because without a set policy the load stays pending, as the last
    // check of this test shows.
    sdk.loadAppOpen("ao", ScreenOrientation::Portrait, kRequest, nullptr);
    sdk.openAdInspector(nullptr);

    const std::vector<Json> expected{
        {{"op", "createBanner"}, {"unit", ""}, {"size", "MediumRectangle"}, {"position", "BottomLeft"}},
        {{"op", "banner.loadAd"}, {"unit", ""}, {"keywords", {"darvo-admob-sample"}}},
        {{"op", "createInterstitial"}, {"unit", "i"}},
        {{"op", "interstitial.addClosedHandler"}, {"unit", "i"}},
        {{"op", "interstitial.loadAd"}, {"unit", "i"}, {"keywords", {"darvo-admob-sample"}}},
        {{"op", "interstitial.isLoaded"}, {"unit", "i"}},
        {{"op", "interstitial.show"}, {"unit", "i"}},
        {{"op", "banner.destroy"}, {"unit", ""}},
        {{"op", "loadAppOpen"},
         {"unit", "ao"},
         {"keywords", {"darvo-admob-sample"}},
         {"orientation", "Portrait"}},
        {{"op", "openAdInspector"}},
    };
    EXPECT_EQ(sdk.calls(), expected);
    ASSERT_EQ(sdk.banners().size(), 1u);
    // The double is reached through the SDK's own list, which gives the test state that the game's
    // banner interface is not asked for here.
    EXPECT_EQ(sdk.banners()[0]->position(), AdPosition::BottomLeft);
    EXPECT_TRUE(sdk.banners()[0]->destroyed());
    ASSERT_EQ(sdk.appOpenAds().size(), 1u);
    EXPECT_EQ(sdk.appOpenAds()[0]->loadState(), LoadState::Pending);
}

TEST(ScriptedPrimaryAds, HonoursEachLoadPolicy) {
    // Pairs a policy with the state a load must be in as soon as the load call returns.
    struct Case {
        LoadPolicy policy;
        LoadState afterLoad;
    };
    for (const Case& c :
         {Case{LoadPolicy::Succeed, LoadState::Loaded}, Case{LoadPolicy::Fail, LoadState::Failed},
          Case{LoadPolicy::Pending, LoadState::Pending}}) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        // A new queue and SDK for each policy, so index 0 is this round's ad in each list below.
        MainThreadQueue queue;
        ScriptedPrimaryAds sdk(queue);
        // Policies are kept per format and must be set before the load, since the load call is
        // what applies them.
        for (auto format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::AppOpen})
            sdk.setLoadPolicy(format, c.policy);

        auto banner = sdk.createBanner("b", BannerSize::SmartBanner, AdPosition::Top);
        banner->loadAd(kRequest);
        auto interstitial = sdk.createInterstitial("i");
        interstitial->loadAd(kRequest);
        // Collects what the app-open callback receives; its length shows how often the callback
        // ran.
        std::vector<std::pair<bool, std::optional<AdError>>> delivered;  // {ad given, error}
        sdk.loadAppOpen("ao", ScreenOrientation::Portrait, kRequest,
                        [&](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                            delivered.emplace_back(ad != nullptr, error);
                        });

        // Nothing is drained first: with Succeed or Fail the load has already settled inside the
        // call, and with Pending it has not.
        EXPECT_EQ(sdk.banners()[0]->loadState(), c.afterLoad);
        EXPECT_EQ(sdk.banners()[0]->visible(), c.policy == LoadPolicy::Succeed);
        EXPECT_EQ(interstitial->isLoaded(), c.policy == LoadPolicy::Succeed);
        EXPECT_EQ(sdk.appOpenAds()[0]->loadState(), c.afterLoad);
        // A pending load must not have called back yet. Ending the app-open load with false then
        // gives one failed delivery, so the common checks below hold for this round as they do for
        // Fail.
        if (c.policy == LoadPolicy::Pending) {
            EXPECT_TRUE(delivered.empty());
            // The test ends a pending load when it likes, here from an SDK thread.
            ScriptedPrimaryAds::onSdkThread([&] {
                sdk.interstitials()[0]->completeLoad(true);
                sdk.appOpenAds()[0]->completeLoad(false);
            });
            EXPECT_TRUE(interstitial->isLoaded());
        }
        // In the Fail and Pending rounds the load has already failed, so a wrongly accepted
        // success would add a second delivery.
        sdk.appOpenAds()[0]->completeLoad(true);  // a load completes once; this one is ignored
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].first, c.policy == LoadPolicy::Succeed);
        // A delivery carries either an ad or an error: success gives the ad alone, failure the
        // error alone.
        EXPECT_EQ(delivered[0].second.has_value(), c.policy != LoadPolicy::Succeed);
    }
}

TEST(ScriptedPrimaryAds, ShownInterstitialIsSpentAndDestroyedOneIgnoresCalls) {
    MainThreadQueue queue;
    ScriptedPrimaryAds sdk(queue);
    sdk.setLoadPolicy(AdFormat::Interstitial, LoadPolicy::Succeed);
    auto shown = sdk.createInterstitial("i");
    shown->loadAd(kRequest);
    shown->show();
    // The first show used up the ad, so this one must not present again: the count below stays at
    // 1 and the ad no longer reports itself loaded.
    shown->show();
    EXPECT_FALSE(shown->isLoaded());
    EXPECT_EQ(sdk.interstitials()[0]->presentations(), 1);

    auto destroyed = sdk.createInterstitial("i");
    // Destroyed before it is loaded. The policy is still Succeed, so a load that was let through
    // would end as Loaded instead of staying NotRequested.
    destroyed->destroy();
    destroyed->loadAd(kRequest);
    EXPECT_FALSE(destroyed->isLoaded());
    EXPECT_EQ(sdk.interstitials()[1]->loadState(), LoadState::NotRequested);
}

// The game's own pattern: event handlers raised on an SDK thread set flags at once and hand
// everything else to the main thread through the executor.
TEST(ScriptedPrimaryAds, EventsRaisedOnSdkThreadReachMainThreadThroughExecutor) {
    MainThreadQueue queue;
    ScriptedPrimaryAds sdk(queue);
    sdk.setLoadPolicy(AdFormat::AppOpen, LoadPolicy::Succeed);
    std::shared_ptr<AppOpenAd> ad;
    // With the Succeed policy the callback runs inside this call, so the ad is ready for the check
    // on the next line.
    sdk.loadAppOpen("ao", ScreenOrientation::Portrait, kRequest, [&](auto loaded, auto) { ad = loaded; });
    ASSERT_TRUE(ad);

    const auto mainThread = std::this_thread::get_id();
    // Atomic because the handlers raise it on the SDK thread while the test reads it on its own.
    std::atomic<int> dismissedAtOnce{0};
    std::vector<std::string> onMain;
    // Meant to run through the executor only; the check inside fails if a line is written from
    // another thread.
    auto note = [&](std::string line) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        onMain.push_back(std::move(line));
    };
    // Subscribing twice must give two calls for one dismissal: the counter reaches 2 and the line
    // "dismissed" appears twice.
    for (int show = 0; show < 2; ++show) {  // every subscription adds a handler
        ad->addDismissedHandler([&] {
            ++dismissedAtOnce;
            sdk.runOnMainThread([&] { note("dismissed"); });
        });
    }
    // The lambda copies the value, because the reference is good only during the event and the
    // posted work runs later, in the drain.
    ad->addPaidHandler([&](const AdValue& value) {
        sdk.runOnMainThread(
            [&, value] { note(value.currencyCode + " " + std::to_string(value.valueMicros)); });
    });
    // The error is copied for the same reason as the paid value above.
    ad->addPresentFailedHandler([&](const AdError& error) {
        sdk.runOnMainThread(
            [&, error] { note("failed " + std::to_string(error.code) + " " + error.message); });
    });

    auto scripted = sdk.appOpenAds()[0];
    // The checks after this block rely on onSdkThread() returning once the body has finished.
    ScriptedPrimaryAds::onSdkThread([&] {
        scripted->raisePaid({"USD", 1250});
        scripted->raiseDismissed();
        scripted->raiseFailedToPresent({1, "Ad already shown."});
    });
    // The flag part of the handlers has run on the SDK thread, while the part meant for the main
    // thread is still waiting in the queue.
    EXPECT_EQ(dismissedAtOnce, 2);
    EXPECT_TRUE(onMain.empty());

    // Posted work runs in the order it was posted, so the lines come out as paid, twice dismissed,
    // then failed.
    queue.drain();
    EXPECT_EQ(onMain,
              (std::vector<std::string>{"USD 1250", "dismissed", "dismissed", "failed 1 Ad already shown."}));
}

TEST(ScriptedPrimaryAds, RewardedInterstitialRewardAndInspectorAreTheTestsToRaise) {
    MainThreadQueue queue;
    ScriptedPrimaryAds sdk(queue);
    sdk.setLoadPolicy(AdFormat::RewardedInterstitial, LoadPolicy::Succeed);
    std::shared_ptr<RewardedInterstitialAd> ad;
    sdk.loadRewardedInterstitial("ri", kRequest, [&](auto loaded, auto) { ad = loaded; });
    ASSERT_TRUE(ad);
    auto scripted = sdk.rewardedInterstitials()[0];
    // The reward handler arrives with show(), so before that there is nobody to reward and the
    // call reports false.
    EXPECT_FALSE(scripted->grantReward({"coins", 1})) << "no reward before a show";

    double earned = 0;
    // Adds the amounts up, so the total of 5 also shows that the refused coin was not kept and
    // paid out later.
    ad->show([&](const Reward& reward) { earned += reward.amount; });
    EXPECT_TRUE(scripted->grantReward({"coins", 5}));
    EXPECT_EQ(earned, 5);

    std::optional<AdError> closedWith;
    sdk.openAdInspector([&](std::optional<AdError> error) { closedWith = error; });
    EXPECT_TRUE(sdk.inspectorOpen());
    // The test decides when the inspector closes and with what error; the handler has run by the
    // time the call returns.
    EXPECT_TRUE(sdk.closeInspector(AdError{2, "Inspector unavailable."}));
    EXPECT_FALSE(sdk.inspectorOpen());
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_EQ(closedWith->code, 2);
    // Nothing is open any more, so a second close reports false.
    EXPECT_FALSE(sdk.closeInspector());
}

// ---- scripted secondary network ----

TEST(ScriptedSecondaryAds, RecordsCallsAndAnswersByPolicyAndLoadedState) {
    // This double takes no queue and answers inside the call, unlike the null network, so the test
    // never drains.
    ScriptedSecondaryAds sdk;
    auto listener = std::make_shared<HearingListener>();
    // Initialization and loads have separate policies: here the first succeeds and the second
    // fails.
    sdk.setInitPolicy(LoadPolicy::Succeed);
    sdk.setLoadPolicy(LoadPolicy::Fail);

    sdk.initialize("1234567", true, listener);
    sdk.load("u", listener);
    sdk.show("u", listener);  // nothing loaded
    // Makes the unit ready without telling a listener, which is why no "loaded" line comes before
    // the show start.
    sdk.setLoaded("u");
    sdk.show("u", listener);
    sdk.show("u", listener);  // the shown ad was spent
    // The raise calls act as the network: they reach the listener given earlier for the unit and
    // return true when one heard them.
    EXPECT_TRUE(sdk.raiseShowClick("u"));
    EXPECT_TRUE(sdk.raiseShowComplete("u", ShowCompletion::Skipped));
    // Can be raised even after "init complete"; the double does not hold the test to one answer.
    EXPECT_TRUE(sdk.raiseInitializationFailed(InitializationError::AdBlockerDetected, "blocked"));
    // Counts for the next load; the one that failed above is not touched.
    sdk.setLoadPolicy(LoadPolicy::Pending);
    sdk.load("u", listener);
    EXPECT_FALSE(sdk.isLoaded("u"));
    // Ends the pending load: the listener hears it and the unit becomes loaded, as the next check
    // shows.
    EXPECT_TRUE(sdk.raiseLoaded("u"));
    EXPECT_TRUE(sdk.isLoaded("u"));

    EXPECT_EQ(listener->heard, (std::vector<std::string>{
                                   "init complete",
                                   "load failed u NO_FILL No fill for ad unit u",
                                   "show failed u NOT_READY No ad loaded for ad unit u",
                                   "show start u",
                                   "show failed u NOT_READY No ad loaded for ad unit u",
                                   "click u",
                                   "complete u SKIPPED",
                                   "init failed AD_BLOCKER_DETECTED blocked",
                                   "loaded u",
                               }));
    EXPECT_EQ(sdk.calls().front(), (Json{{"op", "initialize"}, {"gameId", "1234567"}, {"testMode", true}}));
    // Six entries for the six calls the game side made; setting policies, marking a unit loaded
    // and raising events are the test's own steps and are not recorded.
    EXPECT_EQ(sdk.ops(), (std::vector<std::string>{"initialize", "load", "show", "show", "show", "load"}));
}

TEST(ScriptedSecondaryAds, GoneListenerIsNeverCalled) {
    ScriptedSecondaryAds sdk;
    sdk.setLoadPolicy(LoadPolicy::Succeed);
    auto listener = std::make_shared<HearingListener>();
    sdk.load("u", listener);
    sdk.show("u", listener);
    // The load and the show start were both heard, so the silence later comes from the listener's
    // end and not from a missing registration.
    ASSERT_EQ(listener->heard.size(), 2u);

    // Drops the last owner. The network holds its listeners weakly, so they expire here.
    listener.reset();
    EXPECT_TRUE(sdk.loadListener("u").expired());
    // False means that nobody was there to hear the event.
    EXPECT_FALSE(sdk.raiseShowComplete("u", ShowCompletion::Completed));
    EXPECT_FALSE(sdk.raiseLoadFailed("u", LoadError::Timeout, "late"));
    // The show above spent the first ad, so the loaded state checked next can come only from this
    // load.
    sdk.load("u", std::weak_ptr<LoadListener>());  // a load for nobody still loads
    EXPECT_TRUE(sdk.isLoaded("u"));
}

// ---- trace decorators ----

std::vector<Json> sdkRecords(const RecordingTrace& trace) {
    // Checks that each record is of the kind "sdk" and hands back just its fields, leaving out the
    // thread.
    std::vector<Json> fields;
    for (const auto& record : trace.records) {
        EXPECT_EQ(record.kind, "sdk");
        fields.push_back(record.fields);
    }
    return fields;
}

TEST(TracedAds, WritesOneSdkRecordPerCallAndForwardsIt) {
    MainThreadQueue queue;
    RecordingTrace trace;
    // Shared with the decorator, so the test can set policies and raise events on the double while
    // it makes its calls through the wrapper.
    auto scripted = std::make_shared<ScriptedPrimaryAds>(queue);
    scripted->setLoadPolicy(AdFormat::Interstitial, LoadPolicy::Succeed);
    scripted->setLoadPolicy(AdFormat::AppOpen, LoadPolicy::Succeed);
    TracedPrimaryAds primary(scripted, &trace);
    auto scriptedSecondary = std::make_shared<ScriptedSecondaryAds>();
    TracedSecondaryAds secondary(scriptedSecondary, &trace);

    auto banner = primary.createBanner("b", BannerSize::SmartBanner, AdPosition::Top);
    banner->loadAd(kRequest);
    auto interstitial = primary.createInterstitial("i");
    interstitial->addClosedHandler([] {});
    interstitial->loadAd(kRequest);
    // The decorator has to pass the real answer back, and it also writes it down: the expected
    // record has a "loaded" member that the double's own record lacks.
    EXPECT_TRUE(interstitial->isLoaded());
    interstitial->show();
    std::shared_ptr<AppOpenAd> appOpen;
    primary.loadAppOpen("ao", ScreenOrientation::Portrait, kRequest, [&](auto ad, auto) { appOpen = ad; });
    // The ad that arrives through the callback must be a wrapped one as well, or the two appOpen
    // calls below would leave no trace.
    ASSERT_TRUE(appOpen);
    appOpen->addDismissedHandler([] {});
    appOpen->show();
    // Raised straight on the doubles. The expected list of thirteen records has no entry for
    // either event.
    scripted->appOpenAds()[0]->raiseDismissed();  // events are not traced
    scripted->interstitials()[0]->raiseClosed();
    auto listener = std::make_shared<HearingListener>();
    secondary.initialize("g", false, listener);
    secondary.load("u", listener);
    secondary.show("u", listener);

    const std::vector<Json> expected{
        {{"network", "primary"},
         {"op", "createBanner"},
         {"unit", "b"},
         {"size", "SmartBanner"},
         {"position", "Top"}},
        {{"network", "primary"},
         {"op", "banner.loadAd"},
         {"unit", "b"},
         {"keywords", {"darvo-admob-sample"}}},
        {{"network", "primary"}, {"op", "createInterstitial"}, {"unit", "i"}},
        {{"network", "primary"}, {"op", "interstitial.addClosedHandler"}, {"unit", "i"}},
        {{"network", "primary"},
         {"op", "interstitial.loadAd"},
         {"unit", "i"},
         {"keywords", {"darvo-admob-sample"}}},
        {{"network", "primary"}, {"op", "interstitial.isLoaded"}, {"unit", "i"}, {"loaded", true}},
        {{"network", "primary"}, {"op", "interstitial.show"}, {"unit", "i"}},
        {{"network", "primary"},
         {"op", "loadAppOpen"},
         {"unit", "ao"},
         {"orientation", "Portrait"},
         {"keywords", {"darvo-admob-sample"}}},
        {{"network", "primary"}, {"op", "appOpen.addDismissedHandler"}, {"unit", "ao"}},
        {{"network", "primary"}, {"op", "appOpen.show"}, {"unit", "ao"}},
        {{"network", "secondary"}, {"op", "initialize"}, {"gameId", "g"}, {"testMode", false}},
        {{"network", "secondary"}, {"op", "load"}, {"unit", "u"}},
        {{"network", "secondary"}, {"op", "show"}, {"unit", "u"}},
    };
    EXPECT_EQ(sdkRecords(trace), expected);

    // Each traced call reached the network behind it, in the same order.
    std::vector<Json> forwarded = scripted->calls();
    // Appending the secondary calls after the primary ones gives the true order, because the test
    // finished with the primary network before it used the other.
    for (const auto& call : scriptedSecondary->calls()) forwarded.push_back(call);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(forwarded.size(), expected.size());
    // Compares the operation only: the traced records carry members, such as the network's name,
    // that the doubles do not write.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(forwarded[i]["op"], expected[i]["op"]) << i;
    EXPECT_EQ(scripted->interstitials()[0]->presentations(), 1);
}

// The game reloads its interstitial from inside the closed event, which may come on an SDK thread;
// those calls are traced on the main thread, on the next frame.
TEST(TracedAds, CallsMadeOnSdkThreadAreTracedOnMainThread) {
    MainThreadQueue queue;
    RecordingTrace trace;
    auto scripted = std::make_shared<ScriptedPrimaryAds>(queue);
    TracedPrimaryAds primary(scripted, &trace);

    std::shared_ptr<InterstitialAd> current;
    // A named std::function, so the body can subscribe itself again on the new ad. It captures by
    // reference, so it and the ad pointer must outlive the events raised below.
    std::function<void()> reload = [&] {
        // Skipped on the first run, when there is no ad yet, so that run makes three calls and a
        // later one four.
        if (current) current->destroy();
        current = primary.createInterstitial("i");
        current->addClosedHandler(reload);
        current->loadAd(kRequest);
    };
    // Runs on the main thread, so its three records are written at once, with no drain.
    reload();
    const std::size_t beforeClose = trace.records.size();
    ASSERT_EQ(beforeClose, 3u);
    // A load left pending to the end must not keep the decorator and the double alive (the leak
    // checker of the sanitised build catches a cycle).
    primary.loadRewardedInterstitial("ri", kRequest, [](auto, auto) {});
    // Takes the record of that extra load away, so the list again holds the three from the first
    // reload and the count can be compared.
    trace.records.pop_back();

    // Keeps the first double in hand, because the reload puts a new ad in its place while the
    // event is still being raised.
    auto first = scripted->interstitials()[0];
    // The closed handler runs the whole reload on the SDK thread: destroy, create, subscribe and
    // load.
    ScriptedPrimaryAds::onSdkThread([&] { first->raiseClosed(); });
    EXPECT_EQ(trace.records.size(), beforeClose) << "nothing written from the SDK thread";
    ASSERT_EQ(scripted->interstitials().size(), 2u) << "the calls themselves went through at once";

    // Writes the four records that were held back, now from the main thread.
    queue.drain();
    std::vector<std::string> ops;
    for (const auto& record : trace.records) {
        EXPECT_EQ(record.thread, std::this_thread::get_id());
        ops.push_back(record.fields.at("op"));
    }
    // Three records of the first reload, then four of the second, which starts by destroying the
    // old ad; being held back did not change their order.
    EXPECT_EQ(ops,
              (std::vector<std::string>{"createInterstitial", "interstitial.addClosedHandler",
                                        "interstitial.loadAd", "interstitial.destroy", "createInterstitial",
                                        "interstitial.addClosedHandler", "interstitial.loadAd"}));
}

}  // namespace
}  // namespace sc::ads
