/*
 * Makes the mesh merger available to scene data under its class name.
 */
#include "tools/Register.h"

#include "platform/data/Registry.h"
#include "tools/MeshMerger.h"

namespace sc {

void registerToolsComponents(Registry& registry) { registry.component<MeshMerger>("MeshMerger"); }

}  // namespace sc
