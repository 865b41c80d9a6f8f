#pragma once

namespace sc {
class Registry;

// The content tools' components (the mesh merger).
void registerToolsComponents(Registry& registry);

}  // namespace sc
