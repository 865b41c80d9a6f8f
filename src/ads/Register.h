#pragma once

namespace sc {
class Registry;
void registerAdsComponents(Registry& registry);
}  // namespace sc
