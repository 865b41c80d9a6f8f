/*
 * Draws the retained UI and the inspector through Dear ImGui on OpenGL. A frame runs in two steps:
 * beginFrame lays out the canvases and records them in the background draw list, which also
 * settles whether they hide the scene, and render adds the inspector and submits everything. Fonts
 * come either from an atlas built on a worker thread or from one laid out here, and text picks the
 * nearest size from that ladder. Pictures are uploaded on first use and kept by name until
 * destruction. Construction, drawing and destruction need the GL context current.
 */
#include "platform/ui/UiRenderer.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/files/Files.h"
#include "platform/input/Input.h"
#include "platform/render/Texture.h"
#include "platform/render/Window.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/MapView.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiText.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>

namespace sc::ui {

namespace {

// Pixel sizes the text font is rasterised at: about a third apart, from small labels on a
// desktop to titles on a tablet. Larger text is drawn from the largest size, scaled up.
constexpr float kFontLadder[] = {14, 18, 24, 32, 44, 60, 80, 108, 144};
// The inspector's font size, pixels.
constexpr float kInspectorFontPixels = 18;

// Basic Latin, Latin-1 and the general punctuation of game texts (dashes, quotes, ellipsis).
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x20AC, 0x20AC, 0};

// Button tints, multiplied into the button's Image colour.
constexpr float kHoverTint = 0.92f;
constexpr float kPressedTint = 0.75f;
constexpr float kDisabledTint = 0.6f;  // and half the alpha
// The gamepad focus: a white ring just outside the button with a soft halo around it, reference
// pixels.
constexpr float kFocusGap = 5;
constexpr float kFocusRing = 4;
// Halo and ring are strokes centred on their path, so drawFocus adds half of each thickness to
// place them edge to edge.
constexpr float kFocusHalo = 10;

// The tint darkens only red, green and blue. Dear ImGui clamps each channel to 0..1 when packing,
// so callers may pass an alpha factor above 1 to strengthen a translucent colour.
ImU32 toImColor(const Color& c, float tint = 1, float alpha = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r * tint, c.g * tint, c.b * tint, c.a * alpha));
}

ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }

// A wedge of `share` of a turn round the rect's centre, ending at 12 o'clock (y grows downwards,
// so the angle grows clockwise): one triangle fan without edge smoothing, so that its triangles
// leave no seams in a translucent colour. A round image's wedge keeps to its circle; any other
// is clipped to its rect.
void fillWedge(ImDrawList& list, const ScreenRect& r, float share, bool round, ImU32 colour) {
    constexpr float kTurn = 6.2831853f;
    constexpr int kSegmentsPerTurn = 72;
    const Vec2 c = r.centre();
    // Half the diagonal reaches the corners, and the clip rect cuts off the rest. A 60 by 80 rect
    // gets radius 30 when round and 50 otherwise.
    const float radius = round ? std::min(r.size().x, r.size().y) * 0.5f : glm::length(r.size()) * 0.5f;
    // A quarter turn takes 18 segments. At least two keep a thin sliver well formed.
    const int segments = std::max(2, int(std::ceil(float(kSegmentsPerTurn) * share)));
    const float end = 0.75f * kTurn;  // 12 o'clock
    // A share of 0.25 starts at half a turn, which is 9 o'clock, and fills the upper left quarter.
    // As the share shrinks, the starting edge moves clockwise towards 12.
    const float start = end - share * kTurn;
    list.PushClipRect(im(r.min), im(r.max), true);
    // Solid shapes sample the font atlas's white texel, so they share a texture with the text and
    // need no draw call of their own.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    const auto base = ImDrawIdx(list._VtxCurrentIdx);
    // One centre plus segments + 1 rim points: 18 segments make 20 vertices and 54 indices. The
    // writes below must fill exactly what is reserved here.
    list.PrimReserve(segments * 3, segments + 2);
    list.PrimWriteVtx(im(c), uv, colour);
    for (int i = 0; i <= segments; ++i) {
        const float a = start + (end - start) * float(i) / float(segments);
        list.PrimWriteVtx(ImVec2(c.x + radius * std::cos(a), c.y + radius * std::sin(a)), uv, colour);
    }
    for (int i = 0; i < segments; ++i) {
        list.PrimWriteIdx(base);
        list.PrimWriteIdx(ImDrawIdx(base + i + 1));
        list.PrimWriteIdx(ImDrawIdx(base + i + 2));
    }
    list.PopClipRect();
}

// The widest atlas a font ladder is laid out on, pixels: every GPU the game runs on takes it.
constexpr int kAtlasWidth = 2048;

}  // namespace

// Member order matters: fontData is declared before the atlas, so it is destroyed after it. The
// two vectors at the end run in parallel, smallest size first.
struct PreparedFonts::Atlas {
    std::vector<unsigned char> fontData;  // the TTF file; the atlas points into it
    ImFontAtlas atlas;
    std::vector<ImFont*> fonts;  // by sizes
    std::vector<float> sizes;
};

PreparedFonts::PreparedFonts(std::filesystem::path fontFile) : fontFile_(std::move(fontFile)) {
    // The job captures a copy of the path rather than this object, and makes no GL call, so it can
    // run on a thread without a context. A null result means that the renderer must load the font
    // itself.
    job_ = std::async(std::launch::async, [file = fontFile_]() -> std::unique_ptr<Atlas> {
        auto a = std::make_unique<Atlas>();
        std::optional<std::vector<unsigned char>> bytes = files::read(file);
        // No warning is logged from the worker; loadFonts meets the same file again and reports
        // it.
        if (!bytes || bytes->size() < 12) return nullptr;
        a->fontData = std::move(*bytes);
        // The same atlas UiRenderer::loadFonts lays out on a GPU that takes kAtlasWidth.
        a->atlas.TexDesiredWidth = kAtlasWidth;
        for (float px : kFontLadder) {
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false;
            // Below 30 pixels glyphs get a second horizontal sample, which shows at small sizes;
            // above that it would only widen the atlas. loadFonts uses the same limit, so both
            // paths give the same glyphs.
            cfg.OversampleH = px < 30 ? 2 : 1;
            cfg.OversampleV = 1;
            a->fonts.push_back(
                a->atlas.AddFontFromMemoryTTF(a->fontData.data(), int(a->fontData.size()), px, &cfg, kGlyphRanges));
        }
        // The height is held to the same limit as the width. A ladder that does not fit is not
        // shortened here, since only loadFonts knows the GPU's real limit.
        if (!a->atlas.Build() || a->atlas.TexHeight > kAtlasWidth) return nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        a->atlas.GetTexDataAsRGBA32(&pixels, &w, &h);  // kept in the atlas for the upload
        a->sizes.assign(std::begin(kFontLadder), std::end(kFontLadder));
        return a;
    });
}

// Waits for a job nobody took, so the worker has finished before the object goes.
PreparedFonts::~PreparedFonts() {
    if (job_.valid()) job_.wait();
}

// Blocks until the job is done and hands over ownership. Reading the future empties it, so a
// second call returns null.
std::unique_ptr<PreparedFonts::Atlas> PreparedFonts::take() {
    if (!job_.valid()) return nullptr;
    return job_.get();
}

UiRenderer::UiRenderer(Window& window, World& world, Registry& registry, const std::filesystem::path& fontFile,
                       PreparedFonts* prepared)
    : window_(window), world_(world), registry_(registry), inspector_(std::make_unique<Inspector>()) {
    IMGUI_CHECKVERSION();
    if (prepared) {
        // Starts at 0 so that a failed query rejects the prepared atlas instead of accepting one
        // the GPU may not hold.
        GLint maxTexture = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        preparedAtlas_ = prepared->take();
        if (preparedAtlas_ && maxTexture < kAtlasWidth) preparedAtlas_.reset();  // laid out again below
    }
    // A context given an atlas shares it without owning it, so preparedAtlas_ has to outlive the
    // context; with null the context makes and frees its own.
    context_ = ImGui::CreateContext(preparedAtlas_ ? &preparedAtlas_->atlas : nullptr);
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the game writes no files of its own
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    // Both backends store their state in the current context, so they start after it is created
    // and set.
    ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(window_.sdlWindow()), window_.glContext());
    ImGui_ImplOpenGL3_Init(window_.gles() ? "#version 300 es" : "#version 330 core");
    if (preparedAtlas_) {
        fonts_ = preparedAtlas_->fonts;
        fontSizes_ = preparedAtlas_->sizes;
        io.FontDefault = fontFor(kInspectorFontPixels);
    } else {
        loadFonts(prepared ? prepared->fontFile() : fontFile);
    }
}

// The backends shut down while their context still exists, and the context goes before the
// members, because its atlas may point into fontData_ or preparedAtlas_.
UiRenderer::~UiRenderer() {
    ImGui::SetCurrentContext(context_);
    for (auto& [texture, name] : textures_)
        if (name) glDeleteTextures(1, &name);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

// Fills fonts_ and fontSizes_ as matching lists, and leaves at least one font in them whatever
// happens, which fontFor relies on.
void UiRenderer::loadFonts(const std::filesystem::path& fontFile) {
    ImGuiIO& io = ImGui::GetIO();
    std::string why = "is too short for a font";
    std::optional<std::vector<unsigned char>> bytes = files::read(fontFile, &why);
    fontData_ = bytes ? std::move(*bytes) : std::vector<unsigned char>();
    if (fontData_.size() < 12) {  // no file, or not a font a rasteriser can start on
        world_.log().warning("font " + fontFile.string() + " " + why + "; using Dear ImGui's built-in font");
        fontData_.clear();
        io.Fonts->Clear();
        ImFont* fallback = io.Fonts->AddFontDefault();
        fonts_ = {fallback};
        fontSizes_ = {fallback->FontSize};
        io.Fonts->Build();
        return;
    }
    GLint maxTexture = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // A phone's GPU may hold no more than 2048² per texture: drop the largest sizes until the
    // atlas fits.
    std::vector<float> sizes(std::begin(kFontLadder), std::end(kFontLadder));
    // Each failed fit drops one size, so the nine sizes shrink to two at most before the built-in
    // font takes over. Clearing first matters: the fonts of the previous attempt would otherwise
    // stay in the atlas and fonts_ would hold dead pointers.
    while (true) {
        io.Fonts->Clear();
        io.Fonts->TexDesiredWidth = std::min(2048, int(maxTexture));
        fonts_.clear();
        for (float px : sizes) {
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false;   // fontData_ outlives the atlas
            cfg.OversampleH = px < 30 ? 2 : 1;  // large glyphs need no sub-pixel copies
            cfg.OversampleV = 1;
            fonts_.push_back(io.Fonts->AddFontFromMemoryTTF(fontData_.data(), int(fontData_.size()), px, &cfg,
                                                            kGlyphRanges));
        }
        const bool built = io.Fonts->Build();
        if (built && io.Fonts->TexHeight <= maxTexture) break;
        // A failed build is not retried with fewer sizes; only an atlas that is too tall is.
        if (!built || sizes.size() <= 2) {
            world_.log().warning("font " + fontFile.string() + " cannot be rasterised; using Dear ImGui's built-in font");
            io.Fonts->Clear();
            fonts_ = {io.Fonts->AddFontDefault()};
            sizes = {fonts_[0]->FontSize};
            io.Fonts->Build();
            break;
        }
        sizes.pop_back();
    }
    // Stored after the loop, when sizes matches the fonts that were really built.
    fontSizes_ = sizes;
    io.FontDefault = fontFor(kInspectorFontPixels);
}

// Takes the first size that is large enough, so glyphs are mostly scaled down, which looks sharper
// than scaling up. A request for 18.5 needs 17.9 and gets 18; one for 19 needs 18.4 and gets 24.
// Anything beyond the ladder gets its last font.
ImFont* UiRenderer::fontFor(float pixels) const {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fontSizes_[i] >= pixels * 0.97f) return fonts_[i];  // a hair smaller scales invisibly
    return fonts_.back();
}

// Returns true when the inspector claims the event, so that the caller can keep it from the game.
// Dear ImGui is fed even while the inspector is hidden, so its mouse and key state is current when
// F1 opens it.
bool UiRenderer::processEvent(const SDL_Event& e) {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&e);
    // Key repeats are ignored, or holding F1 would flicker the inspector.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) inspectorVisible_ = !inspectorVisible_;
    if (!inspectorVisible_) return false;
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN: return io.WantCaptureMouse;
        // Releases and motion are never claimed, so a key or button pressed in the game before the
        // inspector took over still comes up there.
        default: return false;
    }
}

// The background list lies beneath every Dear ImGui window, which keeps the inspector above the
// game's UI. coversView_ is up to date once this returns.
void UiRenderer::beginFrame() {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    frameBegun_ = true;
    drawCanvases(*ImGui::GetBackgroundDrawList());
}

void UiRenderer::render() {
    // A caller that has no use for coversView_ may call render alone.
    if (!frameBegun_) beginFrame();
    ImGui::SetCurrentContext(context_);
    if (inspectorVisible_) inspector_->draw(world_, registry_);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    frameBegun_ = false;
}

void UiRenderer::drawCanvases(ImDrawList& list) {
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 screen{io.DisplaySize.x, io.DisplaySize.y};
    // The elements hold raw object pointers, so nothing may create or destroy an object until the
    // loop below ends.
    const std::vector<UiElement> elements = collectElements(world_, screen);
    coversView_ = coversWindow(elements, screen);
    const Input& in = world_.input();
    const int hit = hitTest(elements, in.pointerPosition());
    // Uses the same hit test and handler search as the pointer pass, so the button that lights up
    // is the one a press would reach.
    const Component* hovered = hit >= 0 ? pointerHandler(*elements[size_t(hit)].object) : nullptr;

    for (const UiElement& e : elements) {
        GameObject& o = *e.object;
        const ScreenRect& r = e.rect;
        if (const Image* image = o.getComponent<Image>(); image && image->enabled()) {
            float tint = 1, alpha = 1;
            // A held button darkens only while the pointer is still on it. Dragged off, it returns
            // to its plain colour, just as letting go there gives no click.
            if (const Button* b = o.getComponent<Button>(); b && b->enabled()) {
                if (!b->interactable) tint = kDisabledTint, alpha = 0.5f;
                else if (b->pressed() && hovered == b) tint = kPressedTint;
                else if (hovered == b) tint = kHoverTint;
            }
            // At most half the shorter side: radius 20 at scale 1.5 asks for 30, but a 200 by 40
            // rect gets 20, a full pill.
            const float corner = std::min(image->cornerRadius * e.scale, std::min(r.size().x, r.size().y) * 0.5f);
            const float share = std::clamp(image->radialFill, 0.0f, 1.0f);
            if (image->color.a * alpha > 0 && r.size().x > 0 && r.size().y > 0 && share > 0) {
                // A picture that failed to load yields 0 and falls through to the plain shapes.
                // One that loaded ignores the radial fill and the corner radius.
                const unsigned picture = image->sprite ? glTexture(image->sprite) : 0;
                if (picture)  // a picture is drawn whole: its own pixels give its shape
                    list.AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(picture)), im(r.min), im(r.max),
                                  ImVec2(0, 0), ImVec2(1, 1), toImColor(image->color, tint, alpha));
                else if (share < 1)
                    fillWedge(list, r, share, corner >= std::min(r.size().x, r.size().y) * 0.5f - 0.5f,
                              toImColor(image->color, tint, alpha));
                else
                    list.AddRectFilled(im(r.min), im(r.max), toImColor(image->color, tint, alpha), corner);
            }
        }
        if (const MapView* map = o.getComponent<MapView>(); map && map->enabled()) drawMap(list, *map, r, e.scale);
        // Within one object the order is image, map, focus ring, text, then the on-screen
        // controls, so a label stays readable over its button.
        if (const Button* b = o.getComponent<Button>(); b && b->focused() && b->isActiveAndEnabled())
            drawFocus(list, o, r, e.scale);
        if (const Text* text = o.getComponent<Text>(); text && text->enabled() && !text->text.empty())
            drawText(list, *text, r, e.scale);
        if (const auto* pad = o.getComponent<ui::TouchPad>(); pad && pad->enabled()) {
            list.AddRect(im(r.min), im(r.max), toImColor(pad->color), 16 * e.scale, 0, std::max(1.0f, 2 * e.scale));
            if (pad->dragging()) list.AddCircleFilled(im(pad->pointer()), 28 * e.scale, toImColor(pad->color, 1, 1.5f));
        }
        if (const auto* joy = o.getComponent<ui::FloatingJoystick>(); joy && joy->enabled()) {
            // The radii are reference pixels and need the scale; touchCentre and knobPosition are
            // used as they are, in window pixels. The resting knob negates vertical because up is
            // positive there and down is positive on screen.
            const float radius = joy->radius * e.scale;
            // At rest it waits, faint, in the middle of its area, its knob showing keys and pads.
            const float alpha = joy->touched() ? 1.0f : 0.45f;
            const Vec2 centre = joy->touched() ? joy->touchCentre() : r.centre();
            const Vec2 knob = joy->touched() ? joy->knobPosition()
                                             : centre + Vec2(joy->horizontal(), -joy->vertical()) * radius;
            list.AddCircleFilled(im(centre), radius, toImColor(joy->color, 1, alpha * 0.35f), 48);
            list.AddCircle(im(centre), radius, toImColor(joy->color, 1, alpha), 48, std::max(1.0f, 2.5f * e.scale));
            list.AddCircleFilled(im(knob), joy->knobRadius * e.scale, toImColor(joy->color, 1, alpha * 1.4f), 32);
        }
    }
}

// Looks the picture up before uploading it. A failure is stored too, as name 0, so a bad picture
// is reported once and not tried again every frame.
unsigned UiRenderer::glTexture(const std::shared_ptr<const render::Texture>& texture) {
    auto it = textures_.find(texture);
    if (it != textures_.end()) return it->second;
    unsigned name = 0;
    const std::vector<uint8_t>& pixels = texture->pixels();
    if (texture->error().empty() && texture->width() > 0 && texture->height() > 0) {
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, without
        // which the texture would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    } else {
        world_.log().warning("picture " + texture->name() + ": " + texture->error() + "; drawn as a plain rectangle");
    }
    textures_.emplace(texture, name);
    return name;
}

void UiRenderer::drawMap(ImDrawList& list, const MapView& map, const ScreenRect& r, float scale) const {
    if (!(r.size().x > 0) || !(r.size().y > 0)) return;
    const float corner = std::min(map.cornerRadius * scale, std::min(r.size().x, r.size().y) * 0.5f);
    list.AddRectFilled(im(r.min), im(r.max), toImColor(map.background), corner);
    const Vec2 centre = r.centre(), half = r.size() * 0.5f;
    // Map positions run from -1 to 1 across the rect with y up. On a 200 by 200 rect at the
    // origin, (0.5, 0.5) lands at (150, 50).
    auto screen = [&](Vec2 at) { return ImVec2(centre.x + at.x * half.x, centre.y - at.y * half.y); };
    // Everything on the map stays inside its rect, a pixel inside the border's rounding.
    const float in = corner * 0.3f;
    list.PushClipRect(ImVec2(r.min.x + in, r.min.y + in), ImVec2(r.max.x - in, r.max.y - in), true);
    for (const MapArea& a : map.areas) {
        // Each corner is converted by itself, so the area is drawn as a general quad and need not
        // stay parallel to the rect's sides.
        const Vec2 p[4] = {map.toMap({a.min.x, a.min.y}), map.toMap({a.max.x, a.min.y}), map.toMap({a.max.x, a.max.y}),
                           map.toMap({a.min.x, a.max.y})};
        // Far off the map on one side: nothing of it shows.
        bool off = false;
        // An area is skipped only when all four corners lie beyond 1.5 on the same side. Corners
        // at x = 1.6 to 2 drop it, while x = -2 to 2 spans the map and stays. Whatever else pokes
        // out is cut by the clip rect.
        for (int axis = 0; axis < 2 && !off; ++axis)
            for (float side : {-1.0f, 1.0f}) {
                bool all = true;
                for (const Vec2& q : p) all = all && (axis ? q.y : q.x) * side > 1.5f;
                off = off || all;
            }
        if (!off) list.AddQuadFilled(screen(p[0]), screen(p[1]), screen(p[2]), screen(p[3]), toImColor(a.color));
    }
    if (map.route.size() >= 2) {
        std::vector<ImVec2> line;
        line.reserve(map.route.size());
        for (const Vec2& w : map.route) line.push_back(screen(map.toMap(w)));
        const float width = std::max(1.0f, map.routeWidth * scale);
        const ImU32 colour = toImColor(map.routeColor);
        list.AddPolyline(line.data(), int(line.size()), colour, 0, width);
        for (const ImVec2& p : line) list.AddCircleFilled(p, width * 0.5f, colour, 12);  // round joints
    }
    const ImU32 outline = toImColor(Color{0.03f, 0.04f, 0.07f, 0.9f});
    for (const MapMarker& m : map.markers) {
        // Marker positions are already in map units and skip toMap, unlike areas and the route.
        const ImVec2 at = screen(m.at);
        const float size = m.size * scale;
        const ImU32 colour = toImColor(m.color);
        switch (m.shape) {
            case MapMarkerShape::Dot:
                // The outline is a larger disc beneath the coloured one, at least a pixel wider so
                // that it survives on small windows.
                list.AddCircleFilled(at, size + std::max(1.0f, 1.5f * scale), outline, 16);
                list.AddCircleFilled(at, size, colour, 16);
                break;
            case MapMarkerShape::Target:
                list.AddCircleFilled(at, size + std::max(1.0f, 2.5f * scale), outline, 24);
                list.AddCircleFilled(at, size, colour, 24);
                list.AddCircleFilled(at, size * 0.4f, outline, 16);
                break;
            case MapMarkerShape::Arrow: {
                // A dart pointing up when rotation is 0, turned clockwise on screen.
                const float a = m.rotation * 3.14159265f / 180.0f;
                // With y down this turns clockwise: at 90 degrees the tip (0, -1) becomes (1, 0)
                // and points right.
                const float c = std::cos(a), s = std::sin(a);
                auto point = [&](float x, float y) {  // y down, in units of size
                    return ImVec2(at.x + (x * c - y * s) * size, at.y + (x * s + y * c) * size);
                };
                const ImVec2 tip = point(0, -1), left = point(-0.75f, 0.8f), notch = point(0, 0.35f), right = point(0.75f, 0.8f);
                const ImVec2 outlinePts[4] = {tip, right, notch, left};
                // The stroke is centred on the edge and drawn first, so the fill covers its inner
                // half.
                list.AddPolyline(outlinePts, 4, outline, ImDrawFlags_Closed, std::max(1.5f, 3.0f * scale));
                // The notch makes the dart concave, so it is split along the line from tip to
                // notch. Both halves list their points clockwise on screen, as Dear ImGui's edge
                // smoothing expects.
                list.AddTriangleFilled(tip, notch, left, colour);
                list.AddTriangleFilled(tip, right, notch, colour);
                break;
            }
        }
    }
    if (map.showNorth) {
        // On the rim where +Z lies.
        Vec2 north = map.toMap(map.centre + Vec2(0, 1)) * map.radius;
        const float len = std::sqrt(north.x * north.x + north.y * north.y);
        if (len > 0) {
            // At length 2 one coordinate is at least 1.41 whatever the direction, so the point
            // starts outside the map's square and clampToEdge brings it back to the rim.
            north = MapView::clampToEdge(north * (2 / len), 0.09f);
            const ImVec2 at = screen(north);
            const float pixels = 15 * scale;
            list.AddCircleFilled(at, pixels * 0.75f, outline, 20);
            ImFont* font = fontFor(pixels);
            const ImVec2 size = font->CalcTextSizeA(pixels, 1e9f, 0, "N");
            // Whole pixel positions keep the glyph from blurring.
            list.AddText(font, pixels, ImVec2(std::round(at.x - size.x * 0.5f), std::round(at.y - size.y * 0.5f)),
                         toImColor(Color{1, 1, 1, 1}), "N");
        }
    }
    list.PopClipRect();
    // Drawn after the clip is popped, so the border keeps its full width and lies over the map's
    // contents.
    if (map.borderWidth > 0 && map.border.a > 0)
        list.AddRect(im(r.min), im(r.max), toImColor(map.border), corner, 0, std::max(1.0f, map.borderWidth * scale));
}

void UiRenderer::drawFocus(ImDrawList& list, const GameObject& button, const ScreenRect& r, float scale) const {
    if (!(r.size().x > 0) || !(r.size().y > 0)) return;
    const Image* image = button.getComponent<Image>();
    const float corner = image ? image->cornerRadius : 0;
    auto ring = [&](float out, float thickness, float alpha) {
        // The corner radius grows by the same distance as the rect, which keeps the ring's gap
        // even round the corners.
        const float grow = out * scale;
        const Vec2 lo = r.min - Vec2(grow), hi = r.max + Vec2(grow);
        const float radius = std::min(corner * scale + grow, std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f);
        list.AddRect(im(lo), im(hi), toImColor(Color{1, 1, 1, 1}, 1, alpha), radius, 0,
                     std::max(1.0f, thickness * scale));
    };
    // At scale 1 the halo's path lies 14 out and covers 9 to 19; the ring's lies 7 out and covers
    // 5 to 9. They touch without overlapping, and the gap of 5 stays clear.
    ring(kFocusGap + kFocusRing + kFocusHalo * 0.5f, kFocusHalo, 0.2f);
    ring(kFocusGap + kFocusRing * 0.5f, kFocusRing, 1.0f);
}

void UiRenderer::drawText(ImDrawList& list, const Text& text, const ScreenRect& r, float scale) const {
    const float pixels = text.fontSize * scale;
    if (pixels < 1 || text.color.a <= 0) return;
    ImFont* font = fontFor(pixels);
    // Wrapping measures with the very font and size used for drawing, so a line that fits here
    // also fits on screen. The huge width limit turns off Dear ImGui's own limit.
    const TextMeasure measure = [font, pixels](const char* b, const char* e) {
        return font->CalcTextSizeA(pixels, 1e9f, 0, b, e).x;
    };
    const std::vector<TextLine> lines = wrapText(text.text, r.size().x, measure);
    const float lineHeight = pixels;  // DejaVu's ascent + descent is about its pixel size
    // The block is centred as a whole: three lines of 20 pixels round y = 100 start at 70, 90 and
    // 110. Text taller than its rect spills equally above and below, as nothing here clips it.
    float y = r.centre().y - lineHeight * float(lines.size()) * 0.5f;
    const ImU32 colour = toImColor(text.color);
    for (const TextLine& line : lines) {
        float x = r.min.x;
        if (text.align == TextAlign::Center) x = r.centre().x - line.width * 0.5f;
        else if (text.align == TextAlign::Right) x = r.max.x - line.width;
        // Lines are byte ranges of the original string, so each is drawn from it without a copy
        // and needs an explicit end pointer.
        const char* begin = text.text.data() + line.begin;
        list.AddText(font, pixels, ImVec2(std::round(x), std::round(y)), colour, begin, begin + line.length);
        y += lineHeight;
    }
}

}  // namespace sc::ui
