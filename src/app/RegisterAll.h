#pragma once
// Every component type, record and enumeration of the game, registered once.

namespace sc {
class Registry;
void registerAllComponents(Registry& registry);
}  // namespace sc
