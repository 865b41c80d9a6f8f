#pragma once
// Registration of the render components and of the render asset types.

namespace sc {
class Registry;
class AssetLibrary;
}  // namespace sc

namespace sc::render {

// Camera, MeshFilter, MeshRenderer, Light, RenderSettings, LineRenderer, ParticleSystem and their
// enumerations and records.
void registerComponents(Registry& registry);

// Meshes (the built-in shapes by name), materials (assets/materials/<name>.json) and textures
// (assets/textures/<name>.png, or the built-in "White" and "Noise"). `library` must outlive
// its own loaders (it does: it owns them).
void registerAssetTypes(AssetLibrary& library);

}  // namespace sc::render
