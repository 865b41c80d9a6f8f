#pragma once
// Draws the world's cameras into the window with OpenGL (3.3 core or ES 3.0, the same shaders).
//
// One frame, for each enabled camera in increasing depth:
//   shadow map of the directional light fitted to the camera's near range → clear / sky
//   → opaque meshes, instanced by (mesh, sub-mesh, material) → line strips
//   → transparent meshes back to front, aura outlines.
// Meshes and textures go to the GPU once and again only when a mesh's version changes. Made
// only when there is a window; headless runs never create one. Destroy it before the window
// (it holds objects of the window's OpenGL context).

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

struct RenderOptions {
    float renderScale = 1.0f;     // resolution of the 3D picture relative to the window, 0.25..2
    bool shadows = true;          // the directional light's shadows
    int shadowMapSize = 2048;     // texels along each side of the shadow map
    float shadowDistance = 80.0f; // metres from the camera that shadows cover
};

// The player's graphics quality (UserSettings) in the options: Low draws no shadows and the 3D
// picture at 3/4 of the window's resolution; Medium shadows on a 1024² map and High on a 2048²
// map, both at full resolution. The shadow distance is left as it is.
void applyGraphicsQuality(RenderOptions& options, GraphicsQuality quality);

struct RenderStats {
    int cameras = 0;
    int drawCalls = 0;            // every draw call of the frame, the shadow pass's included
    int shadowDrawCalls = 0;      // of which in the shadow pass
    int instances = 0;            // mesh instances drawn by the cameras (shadow pass not counted)
    int64_t triangles = 0;        // triangles drawn by the cameras
    int64_t shadowTriangles = 0;  // triangles drawn into the shadow map
    double cpuSeconds = 0;        // this thread's CPU time in the renderer's own work, GL calls excluded
};

class Renderer {
public:
    // Compiles every shader for the window's context; null (and `error`) when one fails.
    static std::unique_ptr<Renderer> create(Window& window, std::string* error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the frame into the window's back buffer (not swapped: the UI draws on top, then
    // the caller swaps). Follows the window's size as it changes.
    void render(World& world);

    RenderOptions& options() { return options_; }
    const RenderStats& stats() const { return stats_; }
    // The first OpenGL error met in the last frame, 0 when none.
    unsigned lastGlError() const { return lastGlError_; }

private:
    struct Gpu;
    explicit Renderer(Window& window);

    Window& window_;
    RenderOptions options_;
    RenderStats stats_;
    unsigned lastGlError_ = 0;
    std::unique_ptr<Gpu> gpu_;
};

}  // namespace sc::render
