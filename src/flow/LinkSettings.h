#pragma once
// Outbound addresses the menu opens in the system browser or store. Settings of the build: change
// them here, nowhere else.

#include <string_view>

namespace sc::settings {

// The game's privacy policy (menu button PrivacyPolicy).
inline constexpr std::string_view kPrivacyPolicyUrl = "https://www.stormcitygames.com/privacy-policy.html";
// The game's own store page (menu button RateUs).
inline constexpr std::string_view kStorePageUrl =
    "https://play.google.com/store/apps/details?id=com.stormcitygames.stormcity";

}  // namespace sc::settings
