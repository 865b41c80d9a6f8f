#include "flow/GlobalGame_Manager.h"

#include "platform/core/World.h"
#include "platform/data/Registry.h"

int GlobalGame_Manager::CharacterNo = 0;
sc::Ref<GlobalGame_Manager> GlobalGame_Manager::Instance;

void GlobalGame_Manager::Start() {
    // Marked before the test on purpose: the copy is destroyed at the end of this frame anyway,
    // and the first object keeps Mode for the rest of the run.
    world().dontDestroyOnLoad(gameObject());
    if (Instance) {
        world().destroy(gameObject());
        return;
    }
    Instance = this;
}

void GlobalGame_Manager::bind(sc::TypeBinder<GlobalGame_Manager>& b) { b.field("Mode", &GlobalGame_Manager::Mode); }
