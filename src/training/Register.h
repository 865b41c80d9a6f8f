/*
 * Declares the call that registers the training scene's types.
 */
#pragma once

namespace sc {
class Registry;
void registerTrainingComponents(Registry& registry);
}  // namespace sc
