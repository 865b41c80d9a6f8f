/*
 * Joins and leaves the mesh renderer list without searching it, through the index each renderer
 * stores.
 */
#include "platform/render/RenderScene.h"

#include "platform/render/Components.h"

namespace sc::render {

void RenderScene::add(MeshRenderer& r) {
    if (r.sceneSlot_ != MeshRenderer::kNoSlot) return;
    r.sceneSlot_ = meshRenderers_.size();
    meshRenderers_.push_back(&r);
}

void RenderScene::remove(MeshRenderer& r) {
    const size_t slot = r.sceneSlot_;
    if (slot >= meshRenderers_.size() || meshRenderers_[slot] != &r) return;
    MeshRenderer* last = meshRenderers_.back();
    meshRenderers_[slot] = last;
    last->sceneSlot_ = slot;
    meshRenderers_.pop_back();
    // Cleared last: when r was the final entry, the swap has just written its slot back.
    r.sceneSlot_ = MeshRenderer::kNoSlot;
}

}  // namespace sc::render
