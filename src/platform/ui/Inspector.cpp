/*
 * Draws the developer windows each frame straight from the live world and writes edits back into
 * it at once, so there is no separate copy to apply or undo. Clicking a name in the tree sets
 * selected_, which decides what the next part of the same draw shows. Each registered field goes
 * through JSON both ways: its writer gives the value, editorFor picks the widget from that value's
 * type, and writeField hands an edit to the field's reader. Only the selection and the messages of
 * failed edits last between frames.
 */
#include "platform/ui/Inspector.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdio>
#include <typeinfo>

namespace sc::ui {

// The choice follows the JSON type and not the C++ type of the field: 3 gets Int, 3.0 gets Float,
// [1, 2, 3] gets Vector, while [1], ["a", "b"], an object or null is ReadOnly.
FieldEditor editorFor(const Json& value) {
    if (value.is_boolean()) return FieldEditor::Bool;
    if (value.is_number_integer() || value.is_number_unsigned()) return FieldEditor::Int;
    if (value.is_number_float()) return FieldEditor::Float;
    if (value.is_string()) return FieldEditor::Text;
    // The upper limit of 4 must match the fixed float v[4] buffer in drawField.
    if (value.is_array() && value.size() >= 2 && value.size() <= 4) {
        for (const Json& v : value)
            if (!v.is_number()) return FieldEditor::ReadOnly;
        return FieldEditor::Vector;
    }
    return FieldEditor::ReadOnly;
}

// Turns a reader's exception into a false result, so a bad value typed in the inspector does not
// end the frame. Only exceptions derived from std::exception are caught; error may be null when
// the caller does not want the message.
bool writeField(const Registry& registry, World& world, Component& component, const FieldInfo& field,
                const Json& value, std::string* error) {
    ReadContext ctx{registry, [&world](std::string_view path) { return world.findPath(path, true); }, nullptr, nullptr};
    try {
        field.read(&component, value, ctx);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

namespace {

const ImVec4 kInactive{0.55f, 0.55f, 0.55f, 1};
const ImVec4 kError{1, 0.4f, 0.35f, 1};

std::string typeName(const Registry& registry, const Component& c) {
    if (const TypeInfo* t = registry.typeOf(c)) return t->name;
    return typeid(c).name();  // a component only code adds, not registered
}

}  // namespace

// ImGui::End is called whether or not Begin returned true, as Dear ImGui requires; Begin's result
// only tells whether the contents are worth submitting. The FirstUseEver conditions apply the
// default layout once, so windows the user has moved stay where they are.
void Inspector::draw(World& world, Registry& registry) {
    const ImGuiIO& io = ImGui::GetIO();
    const float w = io.DisplaySize.x, h = io.DisplaySize.y;

    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 150), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Frame")) {
        const float fps = io.Framerate;
        // Framerate is Dear ImGui's moving average, so 50 FPS shows as 20.00 ms, while the next
        // line shows this single frame's time. The test avoids dividing by zero.
        ImGui::Text("%.2f ms per frame (%.1f FPS)", fps > 0 ? 1000.0 / fps : 0.0, double(fps));
        ImGui::Text("this frame %.2f ms", double(io.DeltaTime) * 1000.0);
        const Clock& clock = world.clock();
        ImGui::Text("frame %llu, time %.2f s, scale %.2f", static_cast<unsigned long long>(clock.frameCount),
                    clock.time, world.timeScale());
        ImGui::Text("scene %d \"%s\"", world.activeSceneIndex(), world.activeSceneName().c_str());
    }
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(8, 166), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, std::max(200.0f, h - 174)), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        for (const auto& root : world.roots())
            if (!root->destroyed()) drawTree(*root);
    }
    ImGui::End();

    // 428 is the window's width of 420 plus a margin of 8, so a 1280 pixel display puts it at x =
    // 852. The floor of 316 keeps it clear of the left column, which ends at 308.
    ImGui::SetNextWindowPos(ImVec2(std::max(316.0f, w - 428), 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(420, std::max(200.0f, h * 0.62f)), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) {
        if (GameObject* o = selected_.get()) drawSelected(world, registry, *o);
        else ImGui::TextDisabled("Select an object in the Scene window.");
    }
    ImGui::End();

    // Continues below the Inspector window: at a height of 720 that one ends at 454.4, this one
    // starts at 462.4 and is 249.6 high, which leaves 8 pixels at the bottom.
    ImGui::SetNextWindowPos(ImVec2(std::max(316.0f, w - 428), h * 0.62f + 16), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(420, std::max(120.0f, h * 0.38f - 24)), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Routines")) {
        ImGui::Text("%zu running", world.scheduler().routineCount());
        // Unlike a window, a table is ended only when BeginTable returned true.
        if (ImGui::BeginTable("routines", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY)) {
            ImGui::TableSetupColumn("Owner");
            ImGui::TableSetupColumn("Component");
            ImGui::TableSetupColumn("Routine");
            ImGui::TableHeadersRow();
            world.scheduler().forEachRoutine([&](const Scheduler::RoutineInfo& r) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(r.owner ? r.owner->gameObject().path().c_str() : "(nobody)");
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(r.owner ? typeName(registry, *r.owner).c_str() : "");
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(r.label().c_str());
            });
            ImGui::EndTable();
        }
    }
    ImGui::End();
}

// Draws one row and then recurses into the children. The object's address is pushed as the ID
// because every row uses the same labels, "##active" and "node", and object names may repeat.
void Inspector::drawTree(GameObject& object) {
    ImGui::PushID(&object);
    bool active = object.activeSelf();
    if (ImGui::Checkbox("##active", &active)) object.setActive(active);
    ImGui::SameLine();
    Transform& t = object.transform();
    // OpenOnArrow keeps folding on the arrow, which leaves a click on the name free for selecting.
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (t.childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_ == &object) flags |= ImGuiTreeNodeFlags_Selected;
    // An object can have its own box ticked and still be dimmed, because a parent is inactive.
    const bool dim = !object.activeInHierarchy();
    if (dim) ImGui::PushStyleColor(ImGuiCol_Text, kInactive);
    const bool open = ImGui::TreeNodeEx("node", flags, "%s", object.name().c_str());
    // Popped before the children are drawn, so that each row decides its own colour.
    if (dim) ImGui::PopStyleColor();
    // Both queries refer to the last item submitted, so no other widget may come between the tree
    // node and this line.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &object;
    if (open) {
        for (size_t i = 0; i < t.childCount(); ++i)
            if (!t.child(i).gameObject().destroyed()) drawTree(t.child(i).gameObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Inspector::drawSelected(World& world, Registry& registry, GameObject& object) {
    ImGui::TextUnformatted(object.path().c_str());
    bool active = object.activeSelf();
    if (ImGui::Checkbox("active", &active)) object.setActive(active);
    ImGui::SameLine();
    ImGui::Text("tag %s%s", object.tag().c_str(), object.activeInHierarchy() ? "" : "  (inactive in hierarchy)");

    Transform& t = object.transform();
    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        Vec3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
        // DragFloat3 writes three consecutive floats from the given address. The setters run only
        // on a change, so merely showing the rotation does not send it back through Euler angles.
        if (ImGui::DragFloat3("position", &p.x, 0.05f)) t.setLocalPosition(p);
        if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
        if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.setLocalScale(s);
    }

    for (Component* c : object.components()) {
        // Keeps the widgets of two components of the same type apart.
        ImGui::PushID(c);
        const TypeInfo* type = registry.typeOf(*c);
        const std::string name = typeName(registry, *c);
        bool enabled = c->enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
        ImGui::SameLine();
        if (ImGui::CollapsingHeader(name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            if (!type || type->fields.empty()) ImGui::TextDisabled("no registered fields");
            if (type)
                for (const FieldInfo& f : type->fields) drawField(world, registry, *c, f);
            // Operations without an argument, as a button or a scene event would call them
            // (a MeshMerger's Merge, for one).
            if (type)
                for (const OperationInfo& op : type->operations) {
                    if (!op.argument.empty()) continue;
                    if (ImGui::SmallButton(op.name.c_str())) {
                        std::string error;
                        if (!op.call(*c, Value{}, &error)) world.log().error(name + "." + op.name + ": " + error);
                    }
                    // Leaves the cursor on the row for the next button; the NewLine after the loop
                    // ends that row.
                    ImGui::SameLine();
                }
            ImGui::NewLine();
        }
        ImGui::PopID();
    }
}

// Reads the value afresh each frame, so changes made by the game show up too. The widgets work on
// local copies, and edited stays empty unless one of them reports a change.
void Inspector::drawField(World& world, Registry& registry, Component& c, const FieldInfo& f) {
    ImGui::PushID(f.name.c_str());
    const Json value = f.write(&c);
    std::optional<Json> edited;
    switch (editorFor(value)) {
        case FieldEditor::Bool: {
            bool b = value.get<bool>();
            if (ImGui::Checkbox(f.name.c_str(), &b)) edited = b;
            break;
        }
        case FieldEditor::Int: {
            int i = value.get<int>();
            if (ImGui::InputInt(f.name.c_str(), &i)) edited = i;
            break;
        }
        case FieldEditor::Float: {
            float x = value.get<float>();
            // The drag speed is 1% of the current size with a floor of 0.001, so 50 moves by 0.5
            // per pixel and 0 can still be dragged away from zero. Equal limits of 0 and 0 mean no
            // clamping.
            if (ImGui::DragFloat(f.name.c_str(), &x, std::max(0.001f, std::abs(x) * 0.01f), 0, 0, "%.4g")) edited = x;
            break;
        }
        case FieldEditor::Text: {
            // Written on Enter, so a path being typed is not resolved letter by letter.
            std::string s = value.get<std::string>();
            if (ImGui::InputText(f.name.c_str(), &s, ImGuiInputTextFlags_EnterReturnsTrue)) edited = s;
            break;
        }
        case FieldEditor::Vector: {
            float v[4] = {0, 0, 0, 0};
            for (size_t i = 0; i < value.size(); ++i) v[i] = value[i].get<float>();
            if (ImGui::DragScalarN(f.name.c_str(), ImGuiDataType_Float, v, int(value.size()), 0.01f, nullptr, nullptr,
                                   "%.3g")) {
                Json out = Json::array();
                // The reader gets the whole array, even when one number was dragged.
                for (size_t i = 0; i < value.size(); ++i) out.push_back(v[i]);
                edited = out;
            }
            break;
        }
        case FieldEditor::ReadOnly: {
            std::string text = value.dump();
            if (text.size() > 300) text = text.substr(0, 300) + "...";
            ImGui::TextDisabled("%s", f.name.c_str());
            ImGui::SameLine();
            ImGui::TextWrapped("%s", text.c_str());
            break;
        }
    }
    // The component's address is part of the key, so the same field on two components has separate
    // messages.
    const std::string key = std::to_string(reinterpret_cast<uintptr_t>(&c)) + "/" + f.name;
    if (edited) {
        std::string error;
        // A failed edit's message stays on show in later frames, until an edit of the same field
        // succeeds.
        if (writeField(registry, world, c, f, *edited, &error)) errors_.erase(key);
        else errors_[key] = error;
    }
    if (auto it = errors_.find(key); it != errors_.end()) ImGui::TextColored(kError, "%s", it->second.c_str());
    ImGui::PopID();
}

}  // namespace sc::ui
