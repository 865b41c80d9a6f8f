#pragma once
// An event list: the scene's bound calls (target object, component type, operation, optional
// argument) and listeners added by code. Buttons' click, press and release events and the
// enable/disable relays of scenes are event lists.

#include "platform/core/Ref.h"
#include "platform/core/Value.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class World;
class GameObject;

struct BoundCall {
    Ref<GameObject> target;  // may be inactive; a destroyed target is skipped
    std::string type;        // registered component type on the target
    std::string op;          // registered operation of that type
    Value arg;               // none, int, float, bool or text
};

class EventList {
public:
    std::vector<BoundCall> calls;  // from the scene, invoked first, in order

    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void removeAllListeners() { listeners_.clear(); }
    bool empty() const { return calls.empty() && listeners_.empty(); }
    // Whether one of the bound calls is to operation `op`.
    bool bindsOperation(std::string_view op) const {
        for (auto& c : calls)
            if (c.op == op) return true;
        return false;
    }

    // Runs the bound calls, then the code listeners. A bound call that cannot be made is
    // written to the log as an error and the others still run.
    void invoke(World& world) const;

private:
    std::vector<std::function<void()>> listeners_;
};

}  // namespace sc
