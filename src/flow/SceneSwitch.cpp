/*
 * Checks the button's build index and asks the world to load that scene; a refused index is logged
 * and nothing is loaded.
 */
#include "flow/SceneSwitch.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <string>

void SceneSwitch::Load() {
    const sc::SceneSource* source = world().sceneSource();
    // Without a scene source there is no upper bound to check, so only a negative index is
    // refused.
    if (buildIndex < 0 || (source && buildIndex >= source->sceneCount())) {
        world().log().error("SceneSwitch on '" + gameObject().path() + "': no scene with build index " +
                            std::to_string(buildIndex));
        return;
    }
    world().loadScene(buildIndex);
}

void SceneSwitch::bind(sc::TypeBinder<SceneSwitch>& b) {
    b.field("buildIndex", &SceneSwitch::buildIndex).op("Load", &SceneSwitch::Load);
}
