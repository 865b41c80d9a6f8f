#pragma once
// A loose argument value: what a scene's event list, a scenario action or the inspector hands
// to a registered operation.

#include <string>
#include <string_view>
#include <variant>

namespace sc {

using Value = std::variant<std::monostate, int, float, bool, std::string>;

std::string describe(const Value& v);  // "none", "3", "0.5", "true", "\"text\""

class Component;
class GameObject;

// Calls registered operations by name (implemented by the component registry).
class OperationTable {
public:
    virtual ~OperationTable() = default;
    // The first live component of the registered type `typeName` on `object`, or null.
    virtual Component* findComponent(const GameObject& object, std::string_view typeName) const = 0;
    // False when the component's type has no operation of that name or the argument does not
    // fit; `error` then says why.
    virtual bool callOperation(Component& target, std::string_view op, const Value& arg, std::string* error) = 0;
};

}  // namespace sc
