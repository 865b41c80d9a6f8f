#pragma once
// The developer inspector (F1), in Dear ImGui windows over the game:
//   Scene     — the tree of objects with their active flags; click a name to select it
//   Inspector — the selected object's transform and components; every registered field shown as
//               its JSON value, and bool / int / float / text / vector fields editable while the
//               game runs (written back through the field's reader, as a scene file would be);
//               a button for each registered operation without an argument
//   Routines  — the running timed routines: owner path, component and name
//   Frame     — frame time (ms) and frames per second
// The editing rules are plain functions so they are tested without Dear ImGui.

#include "platform/core/Ref.h"
#include "platform/core/Trace.h"

#include <map>
#include <string>

namespace sc {

class World;
class Registry;
class GameObject;
class Component;
struct FieldInfo;

namespace ui {

// The editor a field gets, from the JSON its writer gives.
enum class FieldEditor { Bool,
                         Int,
                         Float,
                         Text,
                         Vector,
                         ReadOnly };
FieldEditor editorFor(const Json& value);

// Writes `value` into `component`'s field through the field's reader. Object references (paths)
// resolve in `world`, inactive objects included. False, with the reader's message, when the
// value does not fit; the field is then unchanged.
bool writeField(const Registry& registry, World& world, Component& component, const FieldInfo& field,
                const Json& value, std::string* error);

class Inspector {
public:
    // Draws the four windows; call between ImGui::NewFrame and ImGui::Render.
    void draw(World& world, Registry& registry);
    GameObject* selected() const { return selected_.get(); }
    void select(GameObject* object) { selected_ = object; }

private:
    void drawTree(GameObject& object);
    void drawSelected(World& world, Registry& registry, GameObject& object);
    void drawField(World& world, Registry& registry, Component& component, const FieldInfo& field);

    Ref<GameObject> selected_;
    std::map<std::string, std::string> errors_;  // last failed edit, by field key
};

}  // namespace ui
}  // namespace sc
