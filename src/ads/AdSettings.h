#pragma once
// Build settings of the ad service, kept in this one place. A release build passes its own values
// as compile definitions (-DSTORMCITY_AD_CONFIG_URL="..." and so on); the defaults below only
// work on a developer's machine, so a build that forgets them cannot reach a real server.

#include <string_view>

// Address of the remote ad configuration document (read once per run at start-up). Nothing
// serves it unless a developer starts the local server of the README, so a plain run shows the
// fall-back to the local ids.
#ifndef STORMCITY_AD_CONFIG_URL
#define STORMCITY_AD_CONFIG_URL "http://127.0.0.1:8417/stormcity/ad-config.json"
#endif

// Ad unit ids that the configuration document does not carry: the rewarded interstitial and the
// app-open ad always use these.
#ifndef STORMCITY_REWARDED_INTERSTITIAL_UNIT_ID
#define STORMCITY_REWARDED_INTERSTITIAL_UNIT_ID "local-rewarded-interstitial"
#endif
#ifndef STORMCITY_APP_OPEN_UNIT_ID
#define STORMCITY_APP_OPEN_UNIT_ID "local-app-open"
#endif

namespace sc::adsettings {

inline constexpr std::string_view kConfigUrl = STORMCITY_AD_CONFIG_URL;
inline constexpr std::string_view kRewardedInterstitialUnitId = STORMCITY_REWARDED_INTERSTITIAL_UNIT_ID;
inline constexpr std::string_view kAppOpenUnitId = STORMCITY_APP_OPEN_UNIT_ID;

// The one keyword of every ad request.
inline constexpr std::string_view kRequestKeyword = "darvo-admob-sample";

}  // namespace sc::adsettings
