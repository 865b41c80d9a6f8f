#pragma once

namespace sc {
class Registry;
class AssetLibrary;
}  // namespace sc

namespace sc::model {

void registerComponents(Registry& registry);
// "model": assets/models/<name>.glb or .gltf; and materials named "<model>:<material>" (a model's
// own shared material) beside the material files. Call after render::registerAssetTypes.
void registerAssetTypes(AssetLibrary& library);

}  // namespace sc::model
