/*
 * Declares the mission components' registration call; Registry needs only a forward declaration.
 */
#pragma once

namespace sc {
class Registry;
void registerMissionsComponents(Registry& registry);
}  // namespace sc
