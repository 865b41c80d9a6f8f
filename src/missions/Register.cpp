#include "missions/Register.h"

#include "missions/Audio_Manager.h"
#include "platform/data/Registry.h"

namespace sc {

void registerMissionsComponents(Registry& registry) { registry.component<Audio_Manager>("Audio_Manager"); }

}  // namespace sc
