#pragma once
// What the local ad networks have on screen: the banners that are loaded and not destroyed, at
// their sizes and positions, and at most one full-screen ad (an interstitial, a rewarded ad, an
// app-open ad or the ad inspector) with its close button. The networks write it from their event
// threads and from the main thread; the window's overlay reads it each frame and closes the
// full-screen ad when the player presses its button. Every member is safe from any thread.
//
// A headless run has no one to press the button: with `closeAfterSeconds` set, the ad closes by
// itself that long (unscaled time, as tick() reports it) after it appeared, so the events that
// follow a close (closed, dismissed, reward, paid...) happen in headless runs too.

#include "platform/ads/PrimaryAds.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sc::ads {

struct ScreenBanner {
    uint64_t id = 0;  // the network's handle number
    BannerSize size = BannerSize::SmartBanner;
    AdPosition position = AdPosition::Top;
    std::string creative;  // picture file name in the creatives folder, e.g. "banner_top.png"
    std::string network;   // "primary" or "secondary"
};

struct FullScreenAd {
    uint64_t id = 0;
    std::string format;  // "interstitial", "rewarded", "rewardedInterstitial", "appOpen", "inspector"
    std::string unitId;
    std::string creative;  // picture file name; empty for the inspector
    std::string network;
    bool portrait = false;  // app-open ads are laid out upright
    double shownAt = 0;     // unscaled seconds, from the last tick
};

class AdScreen {
public:
    // 0 or less: a full-screen ad stays until close() (a player in a window).
    explicit AdScreen(double closeAfterSeconds = 0) : closeAfter_(closeAfterSeconds) {}

    void setCloseAfter(double seconds);

    void showBanner(ScreenBanner banner);
    void hideBanner(uint64_t id);
    std::vector<ScreenBanner> banners() const;  // in the order they appeared

    // Puts `ad` on screen unless another full-screen ad is there (then false, nothing changes).
    // `onClosed` runs once, on the thread that closes it, after the ad has left the screen.
    bool present(FullScreenAd ad, std::function<void()> onClosed);
    std::optional<FullScreenAd> fullScreen() const;
    // The player pressed close (or the time ran out). False when nothing was on screen.
    bool close();

    // Main thread, once a frame: the unscaled time, which also ends ads whose time ran out.
    void tick(double unscaledNow);
    double now() const;

private:
    mutable std::mutex mutex_;
    double closeAfter_;
    double now_ = 0;
    std::vector<ScreenBanner> banners_;
    std::optional<FullScreenAd> fullScreen_;
    std::function<void()> onClosed_;
};

}  // namespace sc::ads
