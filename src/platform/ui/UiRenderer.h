#pragma once
// Draws the retained UI (every active Canvas, by sortOrder) with Dear ImGui over the 3D frame,
// and the developer inspector (F1) on top of it.
//
// Per frame, before Window::swap():
//   ui.beginFrame();   // starts Dear ImGui's frame and lays out the canvases (background layer)
//   ...                // the 3D scene, unless ui.coversView(); anyone may add Dear ImGui windows
//                      // here (they draw above the canvases)
//   ui.render();       // the inspector when shown, then everything into the back buffer
// and for every SDL event: `if (!ui.processEvent(e)) sdlInput.processEvent(e);`.
//
// Text is DejaVu Sans (from Debian's fonts-dejavu-core, shipped in assets/fonts with its
// licence, so a phone has it too), rasterised at a ladder of pixel sizes and
// drawn with the nearest size at or above the one needed, so it stays crisp from a desktop
// window to a phone. Layout and scaling are UiLayout.h's.

#include "platform/core/Ref.h"
#include "platform/ui/UiLayout.h"

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct ImGuiContext;
struct ImFont;
struct ImDrawList;

namespace sc {

class Window;
class World;
namespace render {
class Texture;
}
class Registry;

namespace ui {

class Inspector;
class Text;
class MapView;

// The game's font inside the assets folder.
inline std::filesystem::path fontFileIn(const std::filesystem::path& assetsDir) {
    return assetsDir / "fonts" / "DejaVuSans.ttf";
}

// The text font's atlas, rasterised on a worker thread while the game starts (its window,
// renderer and first scene take far longer), so that the UI renderer only takes it. Rasterising
// needs no OpenGL; the atlas reaches the GPU with the first UI frame.
class PreparedFonts {
public:
    struct Atlas;
    // Starts rasterising `fontFile` at once.
    explicit PreparedFonts(std::filesystem::path fontFile);
    ~PreparedFonts();  // waits for the worker
    PreparedFonts(const PreparedFonts&) = delete;
    PreparedFonts& operator=(const PreparedFonts&) = delete;

    const std::filesystem::path& fontFile() const { return fontFile_; }
    // Waits for the worker. The atlas of every size, 2048 pixels wide; null when the file
    // could not be read or the atlas came out otherwise (the UI renderer then rasterises on
    // its own, with its warnings), and on every call after the first.
    std::unique_ptr<Atlas> take();

private:
    std::filesystem::path fontFile_;
    std::future<std::unique_ptr<Atlas>> job_;
};

class UiRenderer {
public:
    // Initialises Dear ImGui on the window's OpenGL context and loads the fonts. A font that
    // cannot be read is logged (naming the file) and Dear ImGui's built-in font is used. The
    // window (and its GL context) must outlive the renderer. With `prepared` the fonts are
    // taken from it (its font file, not `fontFile`) when they fit this GPU's textures.
    UiRenderer(Window& window, World& world, Registry& registry,
               const std::filesystem::path& fontFile, PreparedFonts* prepared = nullptr);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Gives the event to Dear ImGui. True when an inspector window takes it (a press or key
    // meant for the inspector), so the game should not see it. Releases are never taken. F1
    // shows and hides the inspector.
    bool processEvent(const SDL_Event& event);

    void beginFrame();
    void render();
    // After beginFrame: whether this frame's canvases paint every pixel of the window opaquely
    // (a full-screen loading panel), so a 3D scene drawn before them would not show.
    bool coversView() const { return coversView_; }

    bool inspectorVisible() const { return inspectorVisible_; }
    void setInspectorVisible(bool visible) { inspectorVisible_ = visible; }
    Inspector& inspector() { return *inspector_; }
    // The pixel sizes the text font was rasterised at (smallest first).
    const std::vector<float>& fontSizes() const { return fontSizes_; }

private:
    void loadFonts(const std::filesystem::path& fontFile);
    ImFont* fontFor(float pixels) const;
    void drawCanvases(ImDrawList& list);
    void drawText(ImDrawList& list, const Text& text, const ScreenRect& rect, float scale) const;
    void drawMap(ImDrawList& list, const MapView& map, const ScreenRect& rect, float scale) const;
    // The GL texture of a picture, made when first drawn; 0 when its pixels could not be read.
    unsigned glTexture(const std::shared_ptr<const render::Texture>& texture);
    // The gamepad focus around a button's rect.
    void drawFocus(ImDrawList& list, const GameObject& button, const ScreenRect& rect, float scale) const;

    Window& window_;
    World& world_;
    Registry& registry_;
    ImGuiContext* context_ = nullptr;
    std::vector<unsigned char> fontData_;  // the TTF file, kept for the atlas
    std::vector<ImFont*> fonts_;           // by fontSizes_
    std::vector<float> fontSizes_;
    std::unique_ptr<PreparedFonts::Atlas> preparedAtlas_;  // shared with the context; outlives it
    std::unique_ptr<Inspector> inspector_;
    bool inspectorVisible_ = false;
    bool frameBegun_ = false;
    bool coversView_ = false;
    // Pictures on the GPU, by texture (held, so an address is never reused while listed).
    std::map<std::shared_ptr<const render::Texture>, unsigned> textures_;
};

}  // namespace ui
}  // namespace sc
