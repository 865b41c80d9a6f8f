/*
 * Registers the training scene's types under the names scene data uses for them, the task record
 * as well as the components.
 */
#include "training/Register.h"

#include "platform/data/Registry.h"
#include "training/FadeByState.h"
#include "training/Tasks.h"
#include "training/TriggerRelay.h"
#include "training/Tutorial_Manager.h"
#include "training/VehicleExitRelay.h"

namespace sc {

void registerTrainingComponents(Registry& registry) {
    // Tasks is a plain record, so its bind is handed over explicitly.
    registry.record<Tasks>("Tasks", [](TypeBinder<Tasks>& b) { Tasks::bind(b); });
    registry.component<Tutorial_Manager>("Tutorial_Manager");
    registry.component<TriggerRelay>("TriggerRelay");
    registry.component<FadeByState>("FadeByState");
    registry.component<VehicleExitRelay>("VehicleExitRelay");
}

}  // namespace sc
