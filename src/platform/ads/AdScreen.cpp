/*
 * Keeps one shared record of the banners and the full-screen ad, guarded by a single mutex.
 * Readers get copies, so they can draw without holding the lock. An ad enters through present(),
 * stamped with the last tick's time, and leaves through close(), called directly or by tick().
 */
#include "platform/ads/AdScreen.h"

#include <algorithm>
#include <utility>

namespace sc::ads {

void AdScreen::setCloseAfter(double seconds) {
    std::lock_guard lock(mutex_);
    closeAfter_ = seconds;
}

void AdScreen::showBanner(ScreenBanner banner) {
    std::lock_guard lock(mutex_);
    banners_.push_back(std::move(banner));
}

void AdScreen::hideBanner(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(banners_, [id](const ScreenBanner& b) { return b.id == id; });
}

std::vector<ScreenBanner> AdScreen::banners() const {
    std::lock_guard lock(mutex_);
    return banners_;
}

bool AdScreen::present(FullScreenAd ad, std::function<void()> onClosed) {
    std::lock_guard lock(mutex_);
    if (fullScreen_) return false;
    ad.shownAt = now_;
    fullScreen_ = std::move(ad);
    onClosed_ = std::move(onClosed);
    return true;
}

std::optional<FullScreenAd> AdScreen::fullScreen() const {
    std::lock_guard lock(mutex_);
    return fullScreen_;
}

bool AdScreen::close() {
    std::function<void()> onClosed;
    {
        std::lock_guard lock(mutex_);
        if (!fullScreen_) return false;
        fullScreen_.reset();
        onClosed.swap(onClosed_);
    }
    if (onClosed) onClosed();  // outside the lock: it may present the next ad
    return true;
}

void AdScreen::tick(double unscaledNow) {
    bool due = false;
    {
        std::lock_guard lock(mutex_);
        now_ = unscaledNow;
        // The slack absorbs rounding in frame times: an ad shown at 2 that may stay 5 seconds is
        // due once the time reaches 7.
        due = fullScreen_ && closeAfter_ > 0 && now_ + 1e-9 >= fullScreen_->shownAt + closeAfter_;
    }
    // close() takes the mutex itself, so it can run only after the block above has released it.
    if (due) close();
}

double AdScreen::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

}  // namespace sc::ads
