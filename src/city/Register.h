#pragma once

namespace sc {
class Registry;
void registerCityComponents(Registry& registry);
}  // namespace sc
