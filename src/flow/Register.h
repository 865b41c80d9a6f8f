#pragma once

namespace sc {
class Registry;
void registerFlowComponents(Registry& registry);
}  // namespace sc
