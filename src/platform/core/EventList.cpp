#include "platform/core/EventList.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace sc {

void EventList::invoke(World& world) const {
    // Copies: a listener may change the list it is called from (a button that rebinds itself).
    const std::vector<BoundCall> bound = calls;
    const auto listeners = listeners_;
    for (const BoundCall& call : bound) {
        GameObject* target = call.target.get();
        if (!target) continue;
        OperationTable* ops = world.operations();
        Component* component = ops ? ops->findComponent(*target, call.type) : nullptr;
        std::string error;
        if (!component) error = "no " + call.type + " on it";
        else if (ops->callOperation(*component, call.op, call.arg, &error)) continue;
        world.log().error("event call " + call.type + "." + call.op + " on " + target->path() + " failed: " + error);
    }
    for (auto& listener : listeners) listener();
}

}  // namespace sc
