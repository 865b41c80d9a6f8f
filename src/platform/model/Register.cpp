/*
 * Teaches the engine the names of this module: scene files can create a ModelInstance by its type
 * name, and the asset library can load models and materials by name. The material loader depends
 * on the model loader, because a name with a colon is answered from the meshes of the model before
 * the colon, while a name without one goes to the material files.
 */
#include "platform/model/Register.h"

#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "platform/model/Model.h"
#include "platform/model/ModelInstance.h"

namespace sc::model {

void registerComponents(Registry& registry) { registry.component<ModelInstance>("ModelInstance"); }

void registerAssetTypes(AssetLibrary& library) {
    library.addAssetType<Model>("model", [](const AssetLibrary& l, std::string_view name) { return Model::load(l, name); });
    // Materials: "<model>:<material>" is a model's own material (the one its instances draw with,
    // so writing it changes them all); other names are material files as before.
    AssetLibrary* lib = &library;
    library.addAssetType<render::Material>(
        "material", [lib](const AssetLibrary&, std::string_view name) -> std::shared_ptr<const render::Material> {
            // The first colon splits the name, so a later one stays in the material part: "a:b:c"
            // asks model "a" for material "b:c".
            const size_t colon = name.find(':');
            if (colon == std::string_view::npos) return render::Material::load(*lib, name);
            const std::string modelName(name.substr(0, colon));
            const std::string_view material = name.substr(colon + 1);
            const ModelRef m = lib->asset<Model>(modelName);
            for (const ModelMesh& mesh : m->meshes())
                for (const render::MaterialRef& mat : mesh.materials)
                    if (mat && mat->name() == material) return mat;
            throw DataError("the model '" + modelName + "' (" + m->file().string() + ") has no material '" +
                            std::string(material) + "'");
        });
}

}  // namespace sc::model
