#pragma once
// What a world has to draw: the cameras, mesh renderers, lights, lines, trails, particle systems and scene settings
// that are enabled on active objects. Each of those components joins its world's RenderScene in
// OnEnable and leaves it in OnDisable (or when destroyed), so the renderer walks these lists
// instead of searching the scene every frame. Headless worlds keep one too: joining is a push on
// a list, and it keeps Camera::main cheap for the game code that asks for it.
//
// Owned by whoever builds the world's services (Game); it must outlive the world.

#include "platform/render/TrailRenderer.h"

#include <cstddef>
#include <vector>

namespace sc::render {

class Camera;
class MeshRenderer;
class Light;
class LineRenderer;
class TrailRenderer;
class RenderSettings;
class ParticleSystem;

class RenderScene {
public:
    RenderScene() = default;
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    // ---- Joining and leaving (the components call these; a second add or remove is a no-op) ----
    void add(MeshRenderer& r);
    void remove(MeshRenderer& r);
    void add(Camera& c) { addOrdered(cameras_, &c); }
    void remove(Camera& c) { removeOrdered(cameras_, &c); }
    void add(Light& l) { addOrdered(lights_, &l); }
    void remove(Light& l) { removeOrdered(lights_, &l); }
    void add(LineRenderer& l) { addOrdered(lines_, &l); }
    void remove(LineRenderer& l) { removeOrdered(lines_, &l); }
    void add(TrailRenderer& t) { addOrdered(trails_, &t); }
    void remove(TrailRenderer& t) { removeOrdered(trails_, &t); }
    // A trail left behind by a renderer switched off at game time `now`; those faded by then go.
    void addFadingTrail(FadingTrail trail, double now) {
        dropFadedTrails(now);
        fadingTrails_.push_back(std::move(trail));
    }
    void dropFadedTrails(double now) {
        std::erase_if(fadingTrails_, [now](const FadingTrail& t) { return t.faded(now); });
    }
    void add(RenderSettings& s) { addOrdered(settings_, &s); }
    void remove(RenderSettings& s) { removeOrdered(settings_, &s); }
    void add(ParticleSystem& p) { addOrdered(particleSystems_, &p); }
    void remove(ParticleSystem& p) { removeOrdered(particleSystems_, &p); }

    // ---- What there is (enabled components on active objects) ----
    // In no particular order: the renderer sorts what it draws.
    const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }
    // In the order they were enabled: "the first light" is the one enabled longest.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<LineRenderer*>& lines() const { return lines_; }
    const std::vector<TrailRenderer*>& trails() const { return trails_; }
    // Trails left behind, until dropped (the renderer drops the faded ones each frame).
    const std::vector<FadingTrail>& fadingTrails() const { return fadingTrails_; }
    const std::vector<RenderSettings*>& settings() const { return settings_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particleSystems_; }

private:
    template <class T>
    static void addOrdered(std::vector<T*>& list, T* c) {
        for (T* x : list)
            if (x == c) return;
        list.push_back(c);
    }
    template <class T>
    static void removeOrdered(std::vector<T*>& list, T* c) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == c) {
                list.erase(list.begin() + std::ptrdiff_t(i));
                return;
            }
    }

    std::vector<MeshRenderer*> meshRenderers_;  // each knows its slot here: leaving is a swap with the last
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<LineRenderer*> lines_;
    std::vector<TrailRenderer*> trails_;
    std::vector<FadingTrail> fadingTrails_;
    std::vector<RenderSettings*> settings_;
    std::vector<ParticleSystem*> particleSystems_;
};

}  // namespace sc::render
