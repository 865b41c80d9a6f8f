/*
 * Describes the navigation settings to the registry field by field and gives it the two navigation
 * component types by name, which supply any further description themselves.
 */
#include "platform/nav/Register.h"

#include "platform/data/Registry.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavMeshSurface.h"

namespace sc::nav {

void registerComponents(Registry& registry) {
    // Each string is passed separately from its member pointer, so renaming a C++ member leaves
    // the registered name as it was.
    registry.record<NavBuildSettings>("NavBuildSettings", [](TypeBinder<NavBuildSettings>& b) {
        b.field("cellSize", &NavBuildSettings::cellSize)
            .field("cellHeight", &NavBuildSettings::cellHeight)
            .field("agentHeight", &NavBuildSettings::agentHeight)
            .field("agentRadius", &NavBuildSettings::agentRadius)
            .field("agentMaxClimb", &NavBuildSettings::agentMaxClimb)
            .field("agentMaxSlope", &NavBuildSettings::agentMaxSlope)
            .field("tileSize", &NavBuildSettings::tileSize);
    });
    registry.component<NavMeshAgent>("NavMeshAgent");
    registry.component<NavMeshSurface>("NavMeshSurface");
}

}  // namespace sc::nav
