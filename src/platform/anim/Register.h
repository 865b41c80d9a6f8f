#pragma once
// Registration of the animation components and of the animator graph asset kind.

namespace sc {
class Registry;
class AssetLibrary;
}  // namespace sc

namespace sc::anim {

// Animator, HumanoidPose, AimIK and Animation (the clip list).
void registerComponents(Registry& registry);

// Animator graphs, assets/anim/<name>.json ("controller" fields name them).
void registerAssetTypes(AssetLibrary& library);

}  // namespace sc::anim
