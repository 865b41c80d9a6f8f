/*
 * Connects the animation types to the engine's registries in two independent steps: the component
 * classes go to the Registry under their string names, the animator graph loader to the
 * AssetLibrary.
 */
#include "platform/anim/Register.h"

#include "platform/anim/AimIK.h"
#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/ClipPose.h"
#include "platform/anim/HumanoidPose.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"

namespace sc::anim {

void registerComponents(Registry& registry) {
    registry.component<Animator>("Animator");
    registry.component<HumanoidPose>("HumanoidPose");
    registry.component<ClipPose>("ClipPose");
    registry.component<AimIK>("AimIK");
    registry.component<Animation>("Animation");
}

void registerAssetTypes(AssetLibrary& library) {
    // The lambda passes the requested name and the library itself on to AnimatorController::load,
    // which builds the graph.
    library.addAssetType<AnimatorController>(
        "animator graph", [](const AssetLibrary& lib, std::string_view name) { return AnimatorController::load(lib, name); });
}

}  // namespace sc::anim
