/*
 * Tells a registry the names of the render components, enumerations and records, and gives an
 * asset library one loader each for meshes, textures and materials. The library keeps the loaders
 * and passes them an asset's name. The mesh and texture loaders try a built-in and a file, in
 * opposite orders, and throw DataError when neither exists. The material loader hands its work to
 * Material::load, with a pointer back to the library.
 */
#include "platform/render/Register.h"

#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "platform/files/Files.h"
#include "platform/render/Components.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFile.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Texture.h"
#include "platform/render/TrailRenderer.h"

namespace sc::render {

void registerComponents(Registry& registry) {
    // Each text is paired with its value by hand, so a new enumerator has no name in the registry
    // until it gets a pair here.
    registry.enumeration<CameraClearFlags>("CameraClearFlags", {{"Skybox", CameraClearFlags::Skybox}, {"SolidColor", CameraClearFlags::SolidColor}, {"DepthOnly", CameraClearFlags::DepthOnly}});
    registry.component<Camera>("Camera");
    registry.component<MeshFilter>("MeshFilter");
    registry.component<MeshRenderer>("MeshRenderer");
    registry.component<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.component<Light>("Light");
    registry.component<RenderSettings>("RenderSettings");
    registry.component<LineRenderer>("LineRenderer");
    registry.component<TrailRenderer>("TrailRenderer");
    registry.enumeration<BlendMode>("BlendMode", {{"Opaque", BlendMode::Opaque}, {"Alpha", BlendMode::Alpha}, {"Additive", BlendMode::Additive}});
    registry.enumeration<ParticleSpace>("ParticleSpace", {{"World", ParticleSpace::World}, {"Local", ParticleSpace::Local}});
    registry.enumeration<ParticleShape>("ParticleShape", {{"Ball", ParticleShape::Ball}, {"Ring", ParticleShape::Ring}});
    registry.enumeration<ParticleFacing>("ParticleFacing", {{"Camera", ParticleFacing::Camera}, {"Horizontal", ParticleFacing::Horizontal}});
    registry.record<ParticleBurst>("ParticleBurst", [](TypeBinder<ParticleBurst>& b) { ParticleBurst::bind(b); });
    registry.record<ParticleFloatKey>("ParticleFloatKey", [](TypeBinder<ParticleFloatKey>& b) { ParticleFloatKey::bind(b); });
    registry.record<ParticleColorKey>("ParticleColorKey", [](TypeBinder<ParticleColorKey>& b) { ParticleColorKey::bind(b); });
    registry.component<ParticleSystem>("ParticleSystem");
}

void registerAssetTypes(AssetLibrary& library) {
    library.addAssetType<Mesh>("mesh", [](const AssetLibrary& l, std::string_view name) -> std::shared_ptr<const Mesh> {
        // A built-in wins over a file: a .mesh file that bears a built-in's name is not read by
        // this loader.
        if (auto mesh = Mesh::builtIn(name)) return mesh;
        // Meshes that tools made (baked city blocks), assets/meshes/<name>.mesh.
        const std::filesystem::path file = l.file("meshes", name, ".mesh");
        if (files::exists(file)) return loadMesh(std::string(name), file);
        std::string known;
        // The separator is skipped while the list is empty, so the names a and b give "a, b" with
        // no leading comma.
        for (std::string_view n : Mesh::builtInNames()) known += (known.empty() ? "" : ", ") + std::string(n);
        throw DataError("no mesh '" + std::string(name) + "' (meshes: " + known + ")");
    });
    library.addAssetType<Texture>("texture", [](const AssetLibrary& l, std::string_view name) -> std::shared_ptr<const Texture> {
        const std::filesystem::path file = l.file("textures", name, ".png");
        // The reverse of the mesh order: a White.png among the textures replaces the built-in
        // White.
        if (files::exists(file)) return Texture::fromFile(std::string(name), file);
        if (auto t = Texture::builtIn(name)) return t;
        throw DataError("no texture '" + std::string(name) + "' (" + file.string() + ")");
    });
    // Materials name their textures, so their loader reaches back into the (non-const) library.
    AssetLibrary* lib = &library;
    // The pointer is captured by value because the loader outlives this call; the library passed
    // in is const and stays unused.
    library.addAssetType<Material>("material", [lib](const AssetLibrary&, std::string_view name) -> std::shared_ptr<const Material> {
        return Material::load(*lib, name);
    });
}

}  // namespace sc::render
