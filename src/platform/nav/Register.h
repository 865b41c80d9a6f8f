#pragma once
// The navigation components and their settings record, registered once by the game.

namespace sc {
class Registry;
namespace nav {

// NavMeshAgent, NavMeshSurface and the record NavBuildSettings.
void registerComponents(Registry& registry);

}  // namespace nav
}  // namespace sc
