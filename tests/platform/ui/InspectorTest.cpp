/*
 * Checks how a component's fields are edited as JSON: first which editor a value gets, then what
 * happens when a new value is written back. The write tests look a field up by type and field name
 * in a registry filled during SetUp, then pass it to writeField with the live component and the
 * world. The world is needed because an object reference is written as a scene path. A good value
 * must show up in the component; a bad one must return false, explain itself in the error text and
 * change nothing.
 */
#include "platform/ui/UiTestFixture.h"

#include "platform/data/Registry.h"
#include "platform/ui/Inspector.h"

namespace {

using sc::Json;
using sc::ui::FieldEditor;

TEST(InspectorFields, EditorFollowsTheFieldsJson) {
    struct Case {
        Json value;
        FieldEditor editor;
    };
    // The choice rests on the JSON value alone: 3 gets the integer editor and 2.5 the float one.
    // Arrays of two or four numbers are vectors, while a mixed array or one of five is read-only,
    // as are null and an object.
    const Case cases[] = {
        {true, FieldEditor::Bool},
        {3, FieldEditor::Int},
        {2.5, FieldEditor::Float},
        {"Canvas/Panel", FieldEditor::Text},
        {Json::array({1, 2}), FieldEditor::Vector},
        {Json::array({0.1, 0.2, 0.3, 1.0}), FieldEditor::Vector},
        {Json::array({1, "a"}), FieldEditor::ReadOnly},
        {Json::array({1, 2, 3, 4, 5}), FieldEditor::ReadOnly},
        {Json(), FieldEditor::ReadOnly},
        {Json::object(), FieldEditor::ReadOnly},
    };
    for (const Case& c : cases) EXPECT_EQ(sc::ui::editorFor(c.value), c.editor) << c.value.dump();
}

// A component with an object reference, to edit a path.
struct Holder : sc::Component {
    sc::Ref<sc::GameObject> target;
    // Gives the field the name by which the tests look it up.
    static void bind(sc::TypeBinder<Holder>& b) { b.field("target", &Holder::target); }
};

class InspectorEdits : public sc::test::UiFixture {
protected:
    // Throws on an unknown type or field, so a mistyped name fails the test with both names in the
    // message instead of dereferencing null.
    const sc::FieldInfo& field(const char* type, const char* name) {
        const sc::TypeInfo* t = registry.type(type);
        const sc::FieldInfo* f = t ? t->field(name) : nullptr;
        if (!f) throw std::runtime_error(std::string("no field ") + type + "." + name);
        return *f;
    }
    bool write(sc::Component& c, const char* type, const char* name, const Json& v, std::string* error = nullptr) {
        return sc::ui::writeField(registry, world(), c, field(type, name), v, error);
    }
    void SetUp() override {
        UiFixture::SetUp();
        // Types must be registered before field() can find them, Holder included.
        sc::ui::registerComponents(registry);
        registry.component<Holder>("Holder");
    }
    sc::Registry registry;
};

TEST_F(InspectorEdits, WritesGoThroughTheFieldReaders) {
    sc::GameObject& c = canvas();
    sc::GameObject& panel = box(c, "Panel", {0, 0}, {100, 100});
    auto& image = panel.addComponent<sc::ui::Image>();
    auto& text = panel.addComponent<sc::ui::Text>();
    auto& holder = panel.addComponent<Holder>();

    EXPECT_TRUE(write(image, "Image", "raycastTarget", false));
    EXPECT_FALSE(image.raycastTarget);
    EXPECT_TRUE(write(*c.getComponent<sc::ui::Canvas>(), "Canvas", "sortOrder", 3));
    EXPECT_EQ(c.getComponent<sc::ui::Canvas>()->sortOrder, 3);
    EXPECT_TRUE(write(text, "Text", "fontSize", 40.5));
    EXPECT_FLOAT_EQ(text.fontSize, 40.5f);
    EXPECT_TRUE(write(text, "Text", "text", "Mission complete"));
    EXPECT_EQ(text.text, "Mission complete");
    EXPECT_TRUE(write(*panel.getComponent<sc::ui::UiRect>(), "UiRect", "size", Json::array({10, 20})));
    EXPECT_EQ(panel.getComponent<sc::ui::UiRect>()->size, sc::Vec2(10, 20));
    EXPECT_TRUE(write(image, "Image", "color", Json::array({0.1, 0.2, 0.3, 0.4})));
    EXPECT_FLOAT_EQ(image.color.a, 0.4f);

    // Switched off before the write, so the path lookup has to find an inactive object.
    panel.setActive(false);
    EXPECT_TRUE(write(holder, "Holder", "target", "Canvas/Panel")) << "paths reach inactive objects too";
    EXPECT_EQ(holder.target.get(), &panel);
}

TEST_F(InspectorEdits, BadValuesLeaveTheFieldAsItWas) {
    sc::GameObject& c = canvas();
    auto& holder = c.addComponent<Holder>();
    // Starts at a real object, so a failed write that cleared the reference would be noticed.
    holder.target = &c;
    std::string error;
    EXPECT_FALSE(write(*c.getComponent<sc::ui::Canvas>(), "Canvas", "sortOrder", "front", &error));
    EXPECT_NE(error.find("expected"), std::string::npos) << error;
    EXPECT_EQ(c.getComponent<sc::ui::Canvas>()->sortOrder, 0);
    EXPECT_FALSE(write(holder, "Holder", "target", "Canvas/Nowhere", &error));
    // The message must name the path that was not found.
    EXPECT_NE(error.find("Canvas/Nowhere"), std::string::npos) << error;
    EXPECT_EQ(holder.target.get(), &c);
}

}  // namespace
