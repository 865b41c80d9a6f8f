// The run's ad settings file beside the preference store: members optional, a wrong one named and
// left at its default, a file that is not an object changing nothing.

#include "platform/ads/AdRunSettings.h"
#include "support/GameFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sc::test {
namespace {

TEST(AdRunSettings, ReadsWhatIsGivenAndNamesWhatIsWrong) {
    TempAssets dir;
    const auto file = dir.root() / "ads.json";

    // A missing file is a normal case: reading it gives no warning.
    ads::AdRunSettings none;
    EXPECT_TRUE(ads::readAdSettingsFile(file, none).empty()) << "no file, no warning";

    // Mixes good members with an unknown one, which draws no warning, and two wrong ones in the
    // secondary block: a fill rate of 2 and a string for a boolean.
    dir.rawFile("ads.json", R"({"configUrl": "https://ads.example/c.json", "requestTimeoutSeconds": 2.5,
        "closeAfterSeconds": 3, "seed": 9, "unknown": 1,
        "primary": {"present": false, "fillRate": 0.25},
        "secondary": {"loadDelaySeconds": 4, "fillRate": 2, "present": "yes"}})");
    ads::AdRunSettings s;
    const std::vector<std::string> warnings = ads::readAdSettingsFile(file, s);
    EXPECT_EQ(s.configUrl, "https://ads.example/c.json");
    EXPECT_EQ(s.requestTimeoutSeconds, 2.5);
    EXPECT_EQ(s.closeAfterSeconds, 3.0);
    EXPECT_EQ(s.seed, 9u);
    EXPECT_FALSE(s.primary.present);
    EXPECT_EQ(s.primary.fillRate, 0.25);
    EXPECT_EQ(s.primary.loadDelaySeconds, 1) << "missing: the default";
    // A wrong neighbour does not spoil a good member: the delay of 4 is kept while the fill rate
    // beside it falls back to 1.
    EXPECT_EQ(s.secondary.loadDelaySeconds, 4);
    EXPECT_EQ(s.secondary.fillRate, 1) << "out of range: the default";
    EXPECT_TRUE(s.secondary.present);
    const std::string at = file.string() + ": ";
    // The warnings come with present first, although the file gives fillRate first.
    EXPECT_EQ(warnings, (std::vector<std::string>{at + "present of secondary must be true or false",
                                                  at + "fillRate of secondary must be a number from 0 to 1"}));

    // An array, text cut off in the middle, and a valid null: all three give the same single
    // warning.
    for (const char* bad : {"[1]", "{\"configUrl\": ", "null"}) {
        SCOPED_TRACE(bad);
        dir.rawFile("ads.json", bad);
        // Fresh settings for each bad text, so nothing read earlier can hide a change.
        ads::AdRunSettings kept;
        const auto w = ads::readAdSettingsFile(file, kept);
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0], at + "not a JSON object; the default ad settings are used");
        EXPECT_TRUE(kept.configUrl.empty());
        EXPECT_FALSE(kept.closeAfterSeconds);
    }
}

}  // namespace
}  // namespace sc::test
