// The remote ad configuration: the document's reading, the start-up routines against a real HTTP
// server on loopback (good documents and every way a download can fail), the log lines and the
// first loads that end the start-up.

#include "ads/AdsTestSupport.h"
#include "ads/Data.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace sc::test {
namespace {

// The fifteen switches the routine overwrites, in one order for the tests.
std::vector<bool> switches(const Ad_Plugins& a) {
    // The three banner switches come through inEffect and the other twelve straight from the
    // service. The order is a contract with the expected vectors below: index 2 is ShowTopBanner,
    // index 13 is TimerAd.
    const auto e = AdPluginsAccess::inEffect(a);
    return {e.ShowLoadingBanner, e.TopBannerDarvo, e.ShowTopBanner, a.LoadLevelAd, a.PauseAd,
            a.CompleteAd, a.FailAd, a.PlaybtnAd, a.FirstDarvoatLEVEL, a.FirstDarvoatPAUSE,
            a.FirstdarvoatCOM, a.FirstdarvoatFAIL, a.FirstdarvoatPLAYbtn, a.TimerAd, a.FirstdarvoatTimerAdd};
}

// The scene's values: local ids, an interval, and switches that match neither all-true nor all-false.
const std::string kSceneFields = R"("Re_ID": "local-re", "In_ID": "local-in", "Bn_ID": "local-bn",
    "App_ID": "local-app", "Adtime": 120, "LoadLevelAd": true, "PauseAd": true)";

// Carries members that must not change the result: uselocal is true, yet the srv- ids win, and the
// lower-case loadlevelad must not turn LoadLevelAd off.
const std::string kGoodDocument = R"({
    "Adtime": 45, "ShowTopBanner": true, "ServerInterstitial_ID": "srv-in", "uselocal": true,
    "ServerBanner_ID": "srv-bn", "ServerApp_ID": "srv-app", "ServerRewarded_ID": "srv-re",
    "Final_DarvoID": "ignored", "TopBannerDarvo": false, "FirstDarvoatLEVEL": true,
    "FirstDarvoatPAUSE": false, "FirstdarvoatCOM": true, "FirstdarvoatFAIL": false,
    "FirstdarvoatPLAYbtn": true, "LoadLevelAd": true, "PauseAd": false, "CompleteAd": true,
    "FailAd": false, "PlaybtnAd": true, "ShowLoadingBanner": true, "TimerAd": true,
    "FirstdarvoatTimerAdd": false, "NotAMember": [1, 2, 3], "loadlevelad": false})";

// All false is the opposite of the fallback's all true, and the scene turns LoadLevelAd and
// PauseAd on, so this result can come only from reading the document. Adtime 30 likewise differs
// from the scene's 120.
const std::string kAllFalse = R"({"ServerBanner_ID": "b", "ServerInterstitial_ID": "i", "ServerApp_ID": "a",
    "ServerRewarded_ID": "r", "TopBannerDarvo": false, "FirstDarvoatLEVEL": false, "FirstDarvoatPAUSE": false,
    "FirstdarvoatCOM": false, "FirstdarvoatFAIL": false, "FirstdarvoatPLAYbtn": false, "uselocal": false,
    "LoadLevelAd": false, "PauseAd": false, "CompleteAd": false, "FailAd": false, "PlaybtnAd": false,
    "ShowLoadingBanner": false, "ShowTopBanner": false, "Adtime": 30, "TimerAd": false,
    "FirstdarvoatTimerAdd": false})";

const std::vector<bool> kAllTrue(15, true);

// A game whose ad service reads its configuration from `url` over a real web client.
class ConfigRun {
public:
    // The timeout is the web client's and runs in real time, while runTo counts game time.
    // DownloadOutcomes passes 0.3 so that its hanging server is given up quickly.
    explicit ConfigRun(const std::string& url, const std::string& fields = kSceneFields, double timeout = 5)
        : game_(fields, true, "", [&](GameOptions& o) {
              o.web = true;
              o.webSettings.timeoutSeconds = timeout;
              o.adConfigUrl = url;
          }) {}

    // Runs the start-up to `seconds` of game time. After each frame it waits (on the client's
    // condition, not a clock) until no download is in flight, so the routine sees the answer on
    // the frame right after it came, however long the server took in real time.
    void runTo(double seconds) {
        if (!started_) {
            game_.start();
            started_ = true;
        }
        // The 1e-9 absorbs rounding in the summed frame times: a clock at 2.24999999999 counts as
        // 2.25 and no extra frame runs.
        while (game_.world().clock().time + 1e-9 < seconds) {
            game_.game().frame();
            // A fatal assertion returns from runTo alone, so after a failed wait the calling test
            // still goes on with its own checks.
            ASSERT_TRUE(game_.game().web()->waitIdle(std::chrono::seconds(30)));
        }
    }
    AdsGame& g() { return game_; }
    Ad_Plugins& ads() { return game_.service(); }

private:
    AdsGame game_;
    bool started_ = false;
};

// Runs every outcome through its own fresh game against one shared server. A document that can be
// read overwrites switches, Adtime and ids; anything else turns all switches on, keeps the scene's
// Adtime and puts the local ids into effect, with one error logged.
TEST(AdConfig, DownloadOutcomes) {
    LoopbackHttpServer server;
    server.route("/good.json", {200, kGoodDocument});
    server.route("/false.json", {200, kAllFalse});
    server.route("/no-adtime.json", {200, R"({"ShowTopBanner": true, "ServerBanner_ID": "b"})"});
    server.route("/error.json", {500, R"({"ShowTopBanner": false})"});
    server.route("/missing.json", {404, "{}"});
    server.route("/hang.json", {200, "", true});
    server.route("/garbage.json", {200, "<html>\x01\xff not json"});
    server.route("/array.json", {200, "[true, false]"});
    server.route("/empty.json", {200, ""});
    // 10u << 20 is 10,485,760 bytes of padding inside an otherwise valid object. Had it been read,
    // Adtime would be 7, so the expected 120 shows that the body was turned down.
    server.route("/huge.json", {200, "{\"Adtime\": 7, \"pad\": \"" + std::string(10u << 20, 'x') + "\"}", false, false});
    // Leading blanks are legal JSON, so reading this one would give zero values instead of the
    // fallback.
    server.route("/huge-declared.json", {200, std::string(10u << 20, ' ') + "{}"});
    // Deep nesting must end as an ordinary failed read, with no crash from a parser that recurses
    // once per bracket.
    server.route("/deep.json", {200, "{\"a\": " + std::string(900000, '[')});

    // The expected values apply to fallback cases as well; fallback itself only decides whether
    // one error line is due.
    struct Case {
        std::string what;
        std::string url;
        bool fallback;
        std::vector<bool> switches;  // when read
        int adtime;
        std::vector<std::string> ids;  // interstitial, banner, app, rewarded
    };
    const std::vector<bool> good = {true, false, true, true, false, true, false, true,
                                    true, false, true, false, true, true, false};
    const std::vector<std::string> localIds = {"local-in", "local-bn", "local-app", "local-re"};
    // A member left out of a readable document does not keep the scene's value: with
    // no-adtime.json Adtime goes from 120 to 0, and ShowTopBanner is the single switch left on.
    const std::vector<Case> cases = {
        {"good document, uselocal ignored", server.url("/good.json"), false, good, 45, {"srv-in", "srv-bn", "srv-app", "srv-re"}},
        {"every switch false", server.url("/false.json"), false, std::vector<bool>(15, false), 30, {"i", "b", "a", "r"}},
        {"missing members are zero, Adtime too", server.url("/no-adtime.json"), false, {false, false, true, false, false, false, false, false, false, false, false, false, false, false, false}, 0, {"", "b", "", ""}},
        {"server unreachable", LoopbackHttpServer::unreachableUrl(), true, kAllTrue, 120, localIds},
        {"status 500", server.url("/error.json"), true, kAllTrue, 120, localIds},
        {"status 404", server.url("/missing.json"), true, kAllTrue, 120, localIds},
        {"server hangs past the time-out", server.url("/hang.json"), true, kAllTrue, 120, localIds},
        {"garbage", server.url("/garbage.json"), true, kAllTrue, 120, localIds},
        {"a JSON array", server.url("/array.json"), true, kAllTrue, 120, localIds},
        {"an empty body", server.url("/empty.json"), true, kAllTrue, 120, localIds},
        {"10 MB without a length", server.url("/huge.json"), true, kAllTrue, 120, localIds},
        {"10 MB with its length", server.url("/huge-declared.json"), true, kAllTrue, 120, localIds},
        {"nested 900,000 deep", server.url("/deep.json"), true, kAllTrue, 120, localIds},
        {"not http", "file:///etc/passwd", true, kAllTrue, 120, localIds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigRun run(c.url, kSceneFields, 0.3);
        // The routine waits 0.3 s and then 1 s before it downloads, so at 1.25 s of game time it
        // has not asked yet. The later 3.5 s is well past the first loads at about 2.3 s.
        run.runTo(1.25);
        EXPECT_TRUE(run.g().logs().empty()) << "nothing before the download";
        run.runTo(3.5);
        Ad_Plugins& ads = run.ads();
        const auto e = AdPluginsAccess::inEffect(ads);
        EXPECT_EQ(run.g().logCount("Error"), c.fallback ? 1 : 0);
        EXPECT_EQ(switches(ads), c.switches);
        EXPECT_EQ(ads.Adtime, c.adtime);
        EXPECT_EQ((std::vector<std::string>{e.interstitial, e.banner, e.app, e.rewarded}), c.ids);

        const std::vector<std::string> logs = run.g().logs();
        const std::vector<std::string> startLines = {
            "<color=#00FF00>ADMOB INTERSTITIAL ID =   </color>" + c.ids[0],
            "<color=#00FF00>ADMOB BANNER ID =         </color>" + c.ids[1],
            "<color=#00FF00>ADMOB APP ID =            </color>" + c.ids[2],
        };
        for (const std::string& line : startLines) EXPECT_EQ(run.g().logCount(line), 1) << line;

        // The first loads end the start-up: both interstitials, and the top banner unless switched
        // off or left to the secondary network.
        ASSERT_EQ(run.g().primary().interstitials().size(), 1u);
        EXPECT_EQ(run.g().primary().interstitials()[0]->unitId(), c.ids[0]);
        EXPECT_EQ(run.g().secondaryOps("load"), 1);
        // For the good document this is true and not false, so a banner is due. In the fallback
        // TopBannerDarvo is on as well, so true and not true gives none.
        const bool topBanner = e.ShowTopBanner && !e.TopBannerDarvo;
        EXPECT_EQ(run.g().primaryOps("createBanner"), topBanner ? 1 : 0);
        if (topBanner) {
            EXPECT_EQ(run.g().primary().banners()[0]->unitId(), c.ids[1]);
        }
        const std::vector<Json> web = run.g().game().memoryTrace()->ofKind("web");
        // One request record per run, failed ones included: a failed download is not tried again
        // within these 3.5 s.
        ASSERT_EQ(web.size(), 1u);
        EXPECT_EQ(web[0]["url"], c.url);
    }
    EXPECT_GE(server.requests(), 10);
}

// 0.3 s + 1 s + 1 s puts the first loads at about 2.3 s, so 2.25 s and 2.4 s lie just before and
// just after them. The log lines are already out at the first stop, because the configuration is
// read at about 1.3 s.
TEST(AdConfig, FirstLoadsComeOneSecondAfterTheLogLines) {
    LoopbackHttpServer server;
    server.route("/c.json", {200, kGoodDocument});
    ConfigRun run(server.url("/c.json"));
    run.runTo(2.25);
    EXPECT_EQ(run.g().logCount("<color=#00FF00>ADMOB APP ID =            </color>srv-app"), 1);
    EXPECT_TRUE(run.g().primary().interstitials().empty()) << "0.3 s, 1 s, the download, then 1 s";
    EXPECT_EQ(run.g().secondaryOps("load"), 0);
    run.runTo(2.4);
    EXPECT_EQ(run.g().primary().interstitials().size(), 1u);
    EXPECT_EQ(run.g().secondaryOps("load"), 1);
    EXPECT_EQ(run.g().primaryOps("createBanner"), 1);
    EXPECT_EQ(server.requests(), 1) << "read once per run";
}

// The first value in the line has no label. Members missing from the document print as False, and
// booleans are spelled with a capital.
TEST(AdConfig, AllBoolsLineForPauseAdAndShowLoadingBannerOnly) {
    LoopbackHttpServer server;
    server.route("/c.json", {200, R"({"PauseAd": true, "ShowLoadingBanner": true})"});
    ConfigRun run(server.url("/c.json"));
    run.runTo(2.5);
    EXPECT_EQ(run.g().logCount("<color=#00FF00>All Bools =            </color>FalsePausead==Truecompletead=="
                               "Falsefailad==Falseplaybtnad==FalseShowLoadingBanner==True"),
              1);
}

// A bad member costs only itself: 3000000000 is above the 32-bit maximum of 2147483647, "yes" is
// text and 12 is a number, so these three become zero values, while FailAd beside them is still
// read and no fallback starts.
TEST(AdConfig, MemberOfTheWrongKindIsZeroAndNamed) {
    LoopbackHttpServer server;
    server.route("/c.json", {200, R"({"Adtime": 3000000000, "PauseAd": "yes", "ServerApp_ID": 12, "FailAd": true})"});
    ConfigRun run(server.url("/c.json"));
    run.runTo(3);
    EXPECT_EQ(run.ads().Adtime, 0);
    EXPECT_FALSE(run.ads().PauseAd);
    EXPECT_TRUE(run.ads().FailAd);
    EXPECT_EQ(run.g().logCount("Error"), 0) << "the document was read";
    std::vector<std::string> warnings;
    for (const Json& r : run.g().game().memoryTrace()->ofKind("log"))
        if (r["level"] == "warning") warnings.push_back(r["text"]);
    const std::string at = "ad configuration " + server.url("/c.json") + ": member ";
    // The order is checked too, and it is not the document's, where Adtime comes first.
    EXPECT_EQ(warnings, (std::vector<std::string>{at + "ServerApp_ID: not a text, taken as its zero value",
                                                  at + "PauseAd: not true or false, taken as its zero value",
                                                  at + "Adtime: not a 32-bit whole number, taken as its zero value"}));
}

// No web client also means no fallback: the scene's local ids are not put into effect, nothing is
// logged and nothing loads, although 10 s is far past the usual 2.3 s.
TEST(AdConfig, WithoutAWebServiceTheSceneValuesStay) {
    AdsGame g(kSceneFields);
    g.start();
    g.game().runFor(10);
    EXPECT_EQ(AdPluginsAccess::inEffect(g.service()).interstitial, "");
    EXPECT_TRUE(g.logs().empty());
    EXPECT_TRUE(g.primary().interstitials().empty());
}

// Reading replaces earlier contents, so the 99 set beforehand must not survive a document that has
// no Adtime of that exact spelling.
TEST(AdConfigData, ReadsByExactNameInAnyOrder) {
    Data d;
    d.Adtime = 99;
    EXPECT_TRUE(Data::read(R"({"adtime": 5, "TimerAd": true, "ServerBanner_ID": "x", "ServerBanner_ID": "y"})", d).ok());
    EXPECT_EQ(d.Adtime, 0) << "names are case-sensitive; a missing member is zero";
    EXPECT_TRUE(d.TimerAd);
    EXPECT_EQ(d.ServerBanner_ID, "y") << "the last of a repeated member";

    // Besides other JSON kinds, the list has an object that is cut off and two objects in a row:
    // the whole text must be one complete object.
    for (const char* notObject : {"", "null", "17", "\"text\"", "[{}]", "{\"Adtime\": 1", "{} {}"}) {
        SCOPED_TRACE(notObject);
        Data kept;
        kept.Adtime = 42;
        EXPECT_FALSE(Data::read(notObject, kept).ok());
        EXPECT_EQ(kept.Adtime, 42) << "nothing is read from a document that is not an object";
    }
    Data negative;
    EXPECT_TRUE(Data::read(R"({"Adtime": -2147483648})", negative).ok());
    EXPECT_EQ(negative.Adtime, -2147483648);
    EXPECT_FALSE(Data::read(R"({"Adtime": 1.5})", negative).notes.empty());
}

}  // namespace
}  // namespace sc::test
