#pragma once
// Draws what the local ad networks have on screen (platform/ads/AdScreen.h) over the game in the
// window: banners at their positions and sizes, and the full-screen ad with its close button (a
// press on it, Esc or the gamepad's B closes the ad). While a full-screen ad is up the game sees
// no presses, touches or keys; a press on a banner is the banner's too. Sizes are density-
// independent pixels, one of them a pixel of a 720-pixel-high window (more in a larger one).
//
// Per frame, between UiRenderer::beginFrame() and UiRenderer::render():  overlay.draw();
// and for every SDL event before the game's input: `if (overlay.takesEvent(e)) continue;`.

#include "platform/ads/AdScreen.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

union SDL_Event;

namespace sc {

class Log;

namespace ui {

class AdOverlay {
public:
    // Pictures are read from `creativesDir` when first shown; one that cannot be read is
    // named in one warning and drawn as a grey panel.
    AdOverlay(ads::AdScreen& screen, std::filesystem::path creativesDir, Log& log);
    ~AdOverlay();  // needs the GL context the textures were made in
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    void draw();
    bool takesEvent(const SDL_Event& event);

private:
    struct Rect {
        float x0, y0, x1, y1;
        bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    };
    struct Picture {
        unsigned texture = 0;  // GL name; 0 when the file could not be read
        int width = 0, height = 0;
    };
    const Picture& picture(const std::string& creative);
    void drawPicture(const std::string& creative, const Rect& area, bool fit);

    ads::AdScreen& screen_;
    std::filesystem::path creativesDir_;
    Log& log_;
    std::map<std::string, Picture> pictures_;
    std::vector<Rect> bannerRects_;  // where banners were drawn last frame, window pixels
    Rect closeButton_{0, 0, 0, 0};
};

}  // namespace ui
}  // namespace sc
