/*
 * Binds a training task's fields for scene data, each under its member's own name.
 */
#include "training/Tasks.h"

void Tasks::bind(sc::TypeBinder<Tasks>& b) {
    b.field("Name", &Tasks::Name)
        .field("Instruction", &Tasks::Instruction)
        .field("objToOn", &Tasks::objToOn)
        .field("clip", &Tasks::clip)
        .field("Playerposition", &Tasks::Playerposition)
        .field("changePlayerPosition", &Tasks::changePlayerPosition);
}
