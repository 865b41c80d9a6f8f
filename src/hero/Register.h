#pragma once

namespace sc {
class Registry;
void registerHeroComponents(Registry& registry);
}  // namespace sc
