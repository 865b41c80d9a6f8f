/*
 * Draws banners and the full-screen ad into ImGui's foreground list each frame, and decides which
 * SDL events the ads keep from the game. `draw` lays everything out from the current display size
 * and records the banner and close button rectangles; `takesEvent` tests presses against those, so
 * input follows what was last drawn. Pictures are loaded on first use and kept as GL textures by
 * file name, which means `draw` needs a current GL context as well as an open ImGui frame.
 */
#include "platform/ui/AdOverlay.h"

#include "platform/core/Log.h"
#include "platform/render/Texture.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>

namespace sc::ui {

namespace {

// Smart banner height from the screen's height in dp, as the mobile SDK picks it.
float smartBannerHeight(float screenHeightDp) {
    // The limits are inclusive. A 1440-pixel-high window has 2 pixels per dp, so it counts as 720
    // dp and gets 50 dp, drawn 100 pixels high.
    if (screenHeightDp <= 400) return 32;
    if (screenHeightDp <= 720) return 50;
    return 90;
}

ImU32 rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

}  // namespace

AdOverlay::AdOverlay(ads::AdScreen& screen, std::filesystem::path creativesDir, Log& log)
    : screen_(screen), creativesDir_(std::move(creativesDir)), log_(log) {}

AdOverlay::~AdOverlay() {
    for (auto& [name, p] : pictures_)
        if (p.texture) glDeleteTextures(1, &p.texture);
}

// Failures are cached too, as an entry with texture 0. The returned reference stays valid while
// other pictures are added, because map nodes do not move.
const AdOverlay::Picture& AdOverlay::picture(const std::string& creative) {
    auto it = pictures_.find(creative);
    if (it != pictures_.end()) return it->second;
    Picture p;
    try {
        const auto texture = render::Texture::fromFile(creative, creativesDir_ / creative);
        // `pixels()` has to run before `error()` is asked, since decoding happens here. A file
        // rejected earlier, by `fromFile`, throws instead and ends in the catch below.
        const std::vector<uint8_t>& pixels = texture->pixels();
        if (texture->error().empty()) {
            glGenTextures(1, &p.texture);
            glBindTexture(GL_TEXTURE_2D, p.texture);
            // There is a single mip level, and GL's default minifying filter expects mipmaps:
            // without this line the texture would be incomplete and not sample properly.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, pixels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            p.width = texture->width();
            p.height = texture->height();
        } else {
            log_.warning("ad picture " + (creativesDir_ / creative).string() + ": " + texture->error());
        }
    } catch (const std::exception& e) {
        log_.warning(std::string("ad picture: ") + e.what());
    }
    // Stored whether or not loading worked, so a bad file is not reopened and warned about every
    // frame.
    return pictures_.emplace(creative, p).first->second;
}

void AdOverlay::drawPicture(const std::string& creative, const Rect& area, bool fit) {
    ImDrawList& list = *ImGui::GetForegroundDrawList();
    const Picture& p = picture(creative);
    // This also guards the divisions below, as a failed picture has width and height 0.
    if (!p.texture) {
        list.AddRectFilled({area.x0, area.y0}, {area.x1, area.y1}, rgba(90, 90, 90));
        list.AddText({area.x0 + 8, area.y0 + 8}, rgba(255, 255, 255), "Ad");
        return;
    }
    Rect r = area;
    if (fit) {
        // The whole picture, as large as the area allows, centred.
        const float scale = std::min((area.x1 - area.x0) / float(p.width), (area.y1 - area.y0) / float(p.height));
        // A 600 × 400 picture in a 300 × 250 area gets scale min(0.5, 0.625) = 0.5, so it is drawn
        // 300 × 200 with 25 pixels free above and below.
        const float w = float(p.width) * scale, h = float(p.height) * scale;
        const float cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
        r = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
    }
    // Only the texture's name is queued; ImGui's backend samples it at render time, so the texture
    // must live until then.
    list.AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(p.texture)), {r.x0, r.y0}, {r.x1, r.y1});
}

void AdOverlay::draw() {
    const ImGuiIO& io = ImGui::GetIO();
    const float width = io.DisplaySize.x, height = io.DisplaySize.y;
    const float dp = std::max(1.0f, height / 720.0f);  // window pixels per density-independent pixel
    ImDrawList& list = *ImGui::GetForegroundDrawList();

    // Rebuilt each frame, so a banner that has gone no longer catches presses.
    bannerRects_.clear();
    for (const ads::ScreenBanner& b : screen_.banners()) {
        float w = 300 * dp, h = 250 * dp;
        if (b.size == ads::BannerSize::SmartBanner) w = width, h = smartBannerHeight(height / dp) * dp;
        // Starts centred, then each axis is overridden on its own: Top changes only y, TopLeft
        // both. In a 1280 × 720 window a 300 × 250 banner at BottomRight lands at x 980, y 470.
        float x = (width - w) / 2, y = (height - h) / 2;
        using P = ads::AdPosition;
        if (b.position == P::Top || b.position == P::TopLeft || b.position == P::TopRight) y = 0;
        if (b.position == P::Bottom || b.position == P::BottomLeft || b.position == P::BottomRight) y = height - h;
        if (b.position == P::TopLeft || b.position == P::BottomLeft) x = 0;
        if (b.position == P::TopRight || b.position == P::BottomRight) x = width - w;
        const Rect r{x, y, x + w, y + h};
        bannerRects_.push_back(r);
        list.AddRectFilled({r.x0, r.y0}, {r.x1, r.y1}, rgba(14, 16, 40));
        drawPicture(b.creative, r, true);
        list.AddRect({r.x0, r.y0}, {r.x1, r.y1}, rgba(255, 255, 255, 90));
    }

    // An empty rectangle contains no point, so no old button remains when the function returns
    // early.
    closeButton_ = {0, 0, 0, 0};
    const std::optional<ads::FullScreenAd> ad = screen_.fullScreen();
    if (!ad) return;
    // Added after the banners in the same list, so it covers them.
    list.AddRectFilled({0, 0}, {width, height}, rgba(0, 0, 0));
    if (ad->format == "inspector") {
        float y = 60 * dp;
        list.AddText(nullptr, 22 * dp, {40 * dp, y}, rgba(255, 255, 255), "Ad inspector: house-ads networks");
        for (const ads::ScreenBanner& b : screen_.banners()) {
            y += 30 * dp;
            const std::string line = b.network + " banner " + std::string(ads::name(b.size)) + " at " +
                                     std::string(ads::name(b.position)) + " (" + b.creative + ")";
            list.AddText(nullptr, 18 * dp, {40 * dp, y}, rgba(200, 200, 200), line.c_str());
        }
    } else {
        drawPicture(ad->creative, {0, 0, width, height}, true);
        const std::string label = "Ad - " + ad->network + " house network";
        // The text is measured at ImGui's current font size, so the width is scaled by 1.2 * dp
        // and given 16 * dp of padding. The strip is added before the label to lie beneath it.
        list.AddRectFilled({0, 0}, {ImGui::CalcTextSize(label.c_str()).x * 1.2f * dp + 16 * dp, 26 * dp},
                           rgba(0, 0, 0, 160));
        list.AddText(nullptr, 16 * dp, {8 * dp, 5 * dp}, rgba(255, 255, 255), label.c_str());
    }
    // The close button, top right: a circle with a cross.
    const float radius = 18 * dp, cx = width - 32 * dp, cy = 32 * dp;
    // Presses are tested against the square around the circle. At 1280 × 720 it spans x 1230 to
    // 1266 and y 14 to 50.
    closeButton_ = {cx - radius, cy - radius, cx + radius, cy + radius};
    list.AddCircleFilled({cx, cy}, radius, rgba(0, 0, 0, 200));
    list.AddCircle({cx, cy}, radius, rgba(255, 255, 255), 0, 2 * dp);
    const float arm = radius * 0.45f;
    list.AddLine({cx - arm, cy - arm}, {cx + arm, cy + arm}, rgba(255, 255, 255), 3 * dp);
    list.AddLine({cx - arm, cy + arm}, {cx + arm, cy - arm}, rgba(255, 255, 255), 3 * dp);
}

bool AdOverlay::takesEvent(const SDL_Event& e) {
    // Read once, before anything closes the ad, so the press that closes it is still taken and
    // does not reach the game.
    const bool fullScreen = screen_.fullScreen().has_value();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN: {
            const float x = float(e.button.x), y = float(e.button.y);
            if (fullScreen) {
                // A touch closes through its finger event; the mouse event SDL makes of it is only taken.
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
                    closeButton_.contains(x, y))
                    screen_.close();
                return true;
            }
            // Any mouse button counts here. Before the first `draw` the list is empty and the
            // press goes to the game.
            return std::any_of(bannerRects_.begin(), bannerRects_.end(), [&](const Rect& r) { return r.contains(x, y); });
        }
        case SDL_KEYDOWN:
            // Key repeats are ignored, so holding Esc cannot also close an ad that follows.
            if (fullScreen && e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) screen_.close();
            return fullScreen;
        case SDL_CONTROLLERBUTTONDOWN:
            if (fullScreen && e.cbutton.button == SDL_CONTROLLER_BUTTON_B) screen_.close();
            return fullScreen;
        case SDL_FINGERDOWN: {
            // Finger positions are fractions of the window.
            const ImGuiIO& io = ImGui::GetIO();
            const float x = e.tfinger.x * io.DisplaySize.x, y = e.tfinger.y * io.DisplaySize.y;
            if (fullScreen) {
                if (closeButton_.contains(x, y)) screen_.close();
                return true;
            }
            return std::any_of(bannerRects_.begin(), bannerRects_.end(), [&](const Rect& r) { return r.contains(x, y); });
        }
        case SDL_MOUSEWHEEL:
        case SDL_TEXTINPUT: return fullScreen;
        // Releases and pointer motion pass through even under a full-screen ad, so a key held when
        // the ad appeared is still seen to be let go.
        default: return false;
    }
}

}  // namespace sc::ui
