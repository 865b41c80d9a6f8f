#pragma once
// Draws the world's cameras into the window with OpenGL (3.3 core or ES 3.0, the same shaders).
//
// It draws what joined the world's RenderScene (enabled components on active objects); it never
// searches the scene. One frame, for each camera in increasing depth, one function per pass:
//   shadow map of the directional light fitted to the camera's near range → clear
//   → opaque meshes, instanced by (shader variant, material, mesh, sub-mesh), near to far
//   → sky at the far plane, where nothing opaque is → lines and trails (one call each) → aura outlines
//   → transparent meshes (alpha-blended and additive together) and particle systems far to near,
//     no depth writes;
// then the 3D picture, when drawn smaller (render scale), is scaled up into the window.
// Each surface's shader variant has only what its pixels need (no texture lookup without a
// texture, shadow lookups by quality, per-vertex light at Low); variants are compiled when first
// drawn with. A mesh with a coarse version (Mesh::coarse) is drawn with it when it is under 30
// pixels in radius, and always into the shadow map; with the coarse version's own coarse version
// when under 10 pixels (or shadow-map texels). Meshes and textures go to the GPU once and again only when a mesh's version
// changes. Made only when there is a window; headless runs never create one. Destroy it before
// the window (it holds objects of the window's OpenGL context).

#include "platform/core/World.h"
#include "platform/prefs/UserSettings.h"
#include "platform/render/Material.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sc {
class Window;
}

namespace sc::render {

class Camera;
namespace detail {
class Program;
struct Batch;
}  // namespace detail

struct RenderOptions {
    float renderScale = 1.0f;      // resolution of the 3D picture relative to the window, 0.25..2
    bool shadows = true;           // the directional light's shadows
    int shadowMapSize = 2048;      // texels along each side of the shadow map
    int shadowTaps = 4;            // hardware-compared lookups a pixel: 1 (2×2 texels) or 4 (3×3 texels)
    float shadowDistance = 80.0f;  // metres from the camera that shadows cover
    bool simpleLighting = false;   // lit once per vertex (ambient and diffuse; no highlights, no shadows)
    // Most texture samples along the steepest direction that a material's "_Anisotropy" may ask
    // for (1: trilinear only). A software rasteriser pays for each sample in full.
    float maxAnisotropy = 4.0f;
    // Materials' normal and metallic-roughness maps shape the per-pixel light (two more texture
    // samples a pixel); without them a surface keeps its colour map and its material's values.
    bool surfaceMaps = true;
};

// The player's graphics quality (UserSettings) in the options:
//   Low     no shadows, lit per vertex, the 3D picture at 3/4 of the window's resolution,
//           no anisotropic filtering;
//   Medium  shadows on a 1024² map, one lookup a pixel, full resolution, no anisotropic
//           filtering, no normal or metallic-roughness maps;
//   High    shadows on a 2048² map, four lookups a pixel, full resolution, anisotropy up to 4,
//           the surface maps.
// The shadow distance is left as it is.
void applyGraphicsQuality(RenderOptions& options, GraphicsQuality quality);

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;            // every draw call of the frame, the shadow pass's included
    int shadowDrawCalls = 0;      // of which in the shadow pass
    int instances = 0;            // mesh instances drawn by the cameras (shadow pass not counted)
    int particleSystems = 0;      // particle systems drawn by the cameras (one draw call each)
    int particles = 0;            // particles they drew
    int64_t triangles = 0;        // triangles drawn by the cameras
    int64_t shadowTriangles = 0;  // triangles drawn into the shadow map
    double cpuSeconds = 0;        // this thread's CPU time in the renderer's own work, GL calls excluded
};

class Renderer {
public:
    // Compiles the shaders that nearly every frame draws with (the others when first needed);
    // null (and `error`) when one fails.
    static std::unique_ptr<Renderer> create(Window& window, std::string* error);
    // Compiles every shader variant now; false (and `error`) at the first that fails. For the
    // checks that every variant builds for a context.
    bool compileAllShaders(std::string* error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame into the window's back buffer (not swapped: the UI draws on top, then
    // the caller swaps). Follows the window's size as it changes.
    void render(World& world);
    // A frame whose 3D picture the UI hides entirely (a full-screen opaque panel): nothing is
    // drawn, but the cameras learn the window's size as render() tells them, so that screen-point
    // maths in the game is the same whether or not the picture was drawn.
    void renderCovered(World& world);

    RenderOptions& options() { return options_; }
    const RenderStats& stats() const { return stats_; }
    // The first OpenGL error met in the last frame, 0 when none.
    unsigned lastGlError() const { return lastGlError_; }

private:
    struct Gpu;
    struct Frame;
    explicit Renderer(Window& window);

    // ---- The passes, in the order they draw ----
    void gatherDrawList(World& world, Frame& f);
    void gatherParticles(World& world);
    void shadowPass(Frame& f, const Camera& cam);
    void beginCamera(Frame& f, const Camera& cam, bool firstCamera);
    void buildViewBatches(Frame& f);
    void opaquePass(Frame& f);
    void skyPass(Frame& f, const Camera& cam);
    void linePass(World& world, Frame& f);
    void outlinePass(Frame& f);
    void transparentPass(Frame& f);  // with the particle systems, in one far-to-near order
    void present(const Frame& f);
    // Helpers of the mesh passes.
    void meshPass(Frame& f, size_t beginBatch, size_t endBatch);
    detail::Program* useMeshProgram(Frame& f, uint32_t packedKey);
    void drawBatch(const detail::Batch& b);
    // Helpers of the particles: the systems in view, far to near; one system's instanced draw.
    void cullParticles(Frame& f);
    void drawParticles(Frame& f, size_t visibleIndex);

    Window& window_;
    RenderOptions options_;
    RenderStats stats_;
    unsigned lastGlError_ = 0;
    std::unique_ptr<Gpu> gpu_;
};

}  // namespace sc::render
