#pragma once
// The ad settings of one run: where the ad configuration document is, how long its download may
// take, which local networks are present with their delays and fill rates, and how long a
// full-screen ad stays in a run with nobody to close it. They come from `ads.json` beside the
// preference store (every member optional) and from the command line, which wins:
//
//   {"configUrl": "http://127.0.0.1:8417/stormcity/ad-config.json", "requestTimeoutSeconds": 60,
//    "closeAfterSeconds": 5, "seed": 1,
//    "primary": {"present": true, "loadDelaySeconds": 1, "fillRate": 1},
//    "secondary": {"present": true, "loadDelaySeconds": 1, "fillRate": 1}}

#include "platform/ads/LocalAds.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sc::ads {

struct AdRunSettings {
    std::string configUrl;                    // empty: the build's address
    double requestTimeoutSeconds = 60;        // the configuration download's time-out, > 0
    std::optional<double> closeAfterSeconds;  // unset: 5 s in headless runs, never in a window
    uint64_t seed = 1;                        // of the fill sequences
    LocalNetworkSettings primary;
    LocalNetworkSettings secondary;
};

inline constexpr const char* kAdSettingsFileName = "ads.json";

// Reads `file` into `settings` when it exists. A member that is missing keeps its value; one
// that is wrong keeps it too and is named in the returned warnings ("ads.json: fillRate of
// primary must be a number from 0 to 1"); a file that is not a JSON object changes nothing and
// gives one warning. No file: no warning.
std::vector<std::string> readAdSettingsFile(const std::filesystem::path& file, AdRunSettings& settings);

}  // namespace sc::ads
