/*
 * Turns JSON values into typed fields and back, and keeps the tables that map names and C++ types
 * to their descriptions. readFields() finds each member's FieldInfo, whose reader calls the
 * matching codec; a codec reports a bad value by throwing DataError, and the layers above put the
 * field, entry or call in front of the message. Event lists are checked against the same tables
 * while they are read, so types must be registered before files that name them are loaded.
 * callOperation() uses the tables at run time and reports failure by its result instead of
 * throwing.
 */
#include "platform/data/Registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sc {

// The names carry their article because callers append them to "found "; the three ways the
// library stores a number share one name.
std::string jsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a true/false value";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "a value of another kind";
    }
}

void FieldCodec<int>::read(const Json& j, int& v, ReadContext&) {
    if (j.is_number_integer() || j.is_number_unsigned()) {
        const auto wide = j.get<long long>();
        // Must come before the signed test: 18446744073709551615 read as long long is -1, which
        // that test would let through.
        if (j.is_number_unsigned() && j.get<unsigned long long>() > uint64_t(std::numeric_limits<int>::max()))
            throw DataError("the number is out of the range of a 32-bit integer");
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            throw DataError("the number " + std::to_string(wide) + " is out of the range of a 32-bit integer");
        v = int(wide);
        return;
    }
    // A number written with a fraction or exponent is taken when its value is whole: 1e3 gives
    // 1000, while 2.5 falls through to the error.
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (d == std::floor(d) && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
            v = int(d);
            return;
        }
    }
    throw DataError("expected a whole number, found " + jsonTypeName(j));
}

namespace {
// The list must have exactly N entries; the error names the entry that is not a number, counted
// from 0.
template <int N>
std::array<float, N> readFloats(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != N)
        throw DataError(std::string("expected ") + what + " as a list of " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (int i = 0; i < N; ++i) {
        if (!j[size_t(i)].is_number()) throw DataError(std::string("expected ") + what + ": entry " + std::to_string(i) + " is not a number");
        out[size_t(i)] = j[size_t(i)].get<float>();
        // A number that is finite as a double can overflow a float: 1e39 is beyond its largest
        // value, about 3.4e38.
        if (!std::isfinite(out[size_t(i)])) throw DataError("numbers must be finite");
    }
    return out;
}
// Returns -1 for anything but a hex digit, which the colour reader uses to refuse the whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void FieldCodec<Vec2>::read(const Json& j, Vec2& v, ReadContext&) {
    const auto f = readFloats<2>(j, "a 2-vector");
    v = {f[0], f[1]};
}
void FieldCodec<Vec3>::read(const Json& j, Vec3& v, ReadContext&) {
    const auto f = readFloats<3>(j, "a 3-vector");
    v = {f[0], f[1], f[2]};
}
// The file gives three angles although the field holds a quaternion, so a list of four numbers is
// refused by the length check.
void FieldCodec<Quat>::read(const Json& j, Quat& v, ReadContext&) {
    const auto f = readFloats<3>(j, "a rotation in Euler degrees");
    v = math::euler({f[0], f[1], f[2]});
}
Json FieldCodec<Quat>::write(const Quat& v) {
    const Vec3 e = math::eulerAngles(v);
    return Json::array({e.x, e.y, e.z});
}
void FieldCodec<Color>::read(const Json& j, Color& v, ReadContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Starting at 1 makes the alpha opaque when the text has only six digits. "#FF8000"
            // runs the loop three times and gives 255/255, 128/255 and 0/255, leaving c[3] at 1.
            float c[4] = {1, 1, 1, 1};
            bool ok = true;
            for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
                const int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
                // The value computed from a bad digit is never used, since ok keeps it from
                // reaching v.
                if (hi < 0 || lo < 0) ok = false;
                c[i] = float(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = {c[0], c[1], c[2], c[3]};
                return;
            }
        }
        throw DataError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
    }
    if (j.is_array() && j.size() == 3) {
        const auto f = readFloats<3>(j, "a colour");
        v = {f[0], f[1], f[2], 1};
        return;
    }
    // Everything that is neither a text nor a list of three ends here, so a list of five or an
    // object gets the error asking for four numbers.
    const auto f = readFloats<4>(j, "a colour");
    v = {f[0], f[1], f[2], f[3]};
}

// A context without findObject gives the same error as an unknown path. Null is refused here as
// not being a text, so codecs that allow an empty reference test for it before calling.
GameObject& resolveObjectPath(const Json& j, ReadContext& ctx) {
    if (!j.is_string()) throw DataError("expected an object path, found " + jsonTypeName(j));
    const std::string path = j.get<std::string>();
    GameObject* o = ctx.findObject ? ctx.findObject(path) : nullptr;
    if (!o) throw DataError("no object at path '" + path + "'");
    return *o;
}

void FieldCodec<PrefabRef>::read(const Json& j, PrefabRef& v, ReadContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return;
    }
    if (!j.is_string()) throw DataError("expected a template name, found " + jsonTypeName(j));
    if (!ctx.findPrefab) throw DataError("templates cannot be referenced here");
    v = ctx.findPrefab(j.get<std::string>());
}

// Builds the whole list in a local and moves it into v at the end, so an error in any call leaves
// v as it was. Type, operation and argument are all checked here, which reports a mistake at load
// time rather than when the event fires.
void FieldCodec<EventList>::read(const Json& j, EventList& v, ReadContext& ctx) {
    if (!j.is_array()) throw DataError("expected a list of calls, found " + jsonTypeName(j));
    EventList out;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& c = j[i];
        const std::string where = "call " + std::to_string(i) + ": ";
        if (!c.is_object()) throw DataError(where + "expected an object");
        // A misspelt member such as "args" is an error; ignoring it would silently drop the
        // argument.
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "type" && it.key() != "op" && it.key() != "arg")
                throw DataError(where + "unknown member '" + it.key() + "'");
        // The contains() tests must come first: the library's const operator[] requires the key to
        // exist.
        if (!c.contains("target") || !c.contains("type") || !c.contains("op") || !c["type"].is_string() ||
            !c["op"].is_string())
            throw DataError(where + "needs \"target\", \"type\" and \"op\"");
        BoundCall call;
        try {
            call.target = &resolveObjectPath(c["target"], ctx);
        } catch (const DataError& e) {
            throw DataError(where + e.what());
        }
        call.type = c["type"].get<std::string>();
        call.op = c["op"].get<std::string>();
        const TypeInfo* type = ctx.registry.type(call.type);
        // Records are registered too but have no create function, so their names are refused like
        // unknown ones.
        if (!type || !type->create) throw DataError(where + "'" + call.type + "' is not a component type");
        const OperationInfo* op = type->operation(call.op);
        if (!op) throw DataError(where + call.type + " has no operation '" + call.op + "'");
        // An absent argument and a null one are treated alike: neither assigns call.arg.
        if (c.contains("arg")) {
            const Json& a = c["arg"];
            if (a.is_boolean()) call.arg = a.get<bool>();
            else if (a.is_number_integer() || a.is_number_unsigned()) {
                // Goes through the int codec for its range check, so 3000000000 is refused instead
                // of wrapping.
                int x = 0;
                FieldCodec<int>::read(a, x, ctx);
                call.arg = x;
            } else if (a.is_number_float()) call.arg = a.get<float>();
            else if (a.is_string()) call.arg = a.get<std::string>();
            else if (!a.is_null()) throw DataError(where + "the argument must be a number, true/false or a text");
        }
        // Both sides are equal when the operation and the call agree. An operation without a
        // parameter that is given 1 compares true with false, and gets "takes no argument".
        if (op->argument.empty() != std::holds_alternative<std::monostate>(call.arg))
            throw DataError(where + call.type + "." + call.op +
                            (op->argument.empty() ? " takes no argument" : " needs an argument (" + op->argument + ")"));
        // Applies the conversion that the call itself will use, so a text given for an enumeration
        // must be one of its registered names.
        if (std::string why; op->accepts && !op->accepts(call.arg, &why))
            throw DataError(where + call.type + "." + call.op + ": " + why);
        out.calls.push_back(std::move(call));
    }
    v.calls = std::move(out.calls);
}

// Only the targets hold references; one outside the template's tree has no match in the map and
// keeps pointing at the original object.
void remapRefs(EventList& v, const CopyMap& map) {
    for (BoundCall& call : v.calls) remapRefs(call.target, map);
}

Json FieldCodec<EventList>::write(const EventList& v) {
    Json out = Json::array();
    for (const BoundCall& c : v.calls) {
        Json call{{"target", c.target ? Json(c.target->path()) : Json()}, {"type", c.type}, {"op", c.op}};
        std::visit(
            [&](const auto& x) {
                // An empty argument writes no "arg" member at all, the form read() takes for a
                // call without one.
                if constexpr (!std::is_same_v<std::decay_t<decltype(x)>, std::monostate>) call["arg"] = x;
            },
            c.arg);
        out.push_back(std::move(call));
    }
    return out;
}

// ---- Types --------------------------------------------------------------------------------------

const FieldInfo* TypeInfo::field(std::string_view n) const {
    // Here and in the lookups below, the result points into the vector, so adding further entries
    // can invalidate it.
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}
const std::string* EnumInfo::nameOf(int value) const {
    // When two names share a value, the one listed first is returned.
    for (const auto& [n, v] : values)
        if (v == value) return &n;
    return nullptr;
}
const int* EnumInfo::valueOf(std::string_view name) const {
    for (const auto& [n, v] : values)
        if (n == name) return &v;
    return nullptr;
}

TypeInfo& Registry::add(std::string name, std::type_index t) {
    // Both keys are tested before anything is inserted, so a refused registration leaves the
    // tables unchanged.
    if (byName_.count(name) || byType_.count(t)) throw std::logic_error("type registered twice: " + name);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = t;
    // The description lives on the heap, so this reference and the pointers in both maps stay
    // valid when types_ grows. The caller fills in the fields and operations through it.
    TypeInfo& ref = *info;
    byName_[ref.name] = &ref;
    byType_.emplace(t, &ref);
    types_.push_back(std::move(info));
    return ref;
}

const TypeInfo* Registry::type(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}
// Matches the exact type only; a class derived from a registered one is not found through its
// base.
const TypeInfo* Registry::type(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}
// Null for an unregistered enumeration, whose codec then accepts numbers but no names.
const EnumInfo* Registry::enumeration(std::type_index t) const {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : it->second.get();
}
std::vector<const TypeInfo*> Registry::types() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

// Returns null both for an unknown name and for a record, which has no create function.
std::unique_ptr<Component> Registry::create(std::string_view typeName) const {
    const TypeInfo* t = type(typeName);
    return t && t->create ? t->create() : nullptr;
}

// Walks the members of the file, not the fields of the type, so a field the file leaves out keeps
// the value the object already had. Members read before an error stay assigned.
void Registry::readFields(const TypeInfo& type, void* object, const Json& fields, ReadContext& ctx,
                          const std::vector<std::string>& ignored) const {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::find(ignored.begin(), ignored.end(), it.key()) != ignored.end()) continue;
        const FieldInfo* f = type.field(it.key());
        if (!f) throw DataError("field '" + it.key() + "': " + type.name + " has no such field");
        try {
            f->read(object, it.value(), ctx);
        } catch (const DataError& e) {
            // Nested readers each add their part, giving messages such as "field 'a': entry 2:
            // expected a number, found a text".
            throw DataError("field '" + it.key() + "': " + e.what());
        }
    }
}

Json Registry::writeFields(const TypeInfo& type, const void* object) const {
    Json out = Json::object();
    for (const FieldInfo& f : type.fields) out[f.name] = f.write(object);
    return out;
}

// Uses isInstance rather than the exact type, so a component derived from the named type matches
// too; the first in the object's order wins.
Component* Registry::findComponent(const GameObject& object, std::string_view typeName) const {
    const TypeInfo* t = type(typeName);
    if (!t || !t->isInstance) return nullptr;
    for (Component* c : object.components())
        if (t->isInstance(*c)) return c;
    return nullptr;
}

// Looks the operation up under the target's dynamic type, so that type itself must be registered
// with it. `error` may be null, and is tested before each message is written.
bool Registry::callOperation(Component& target, std::string_view op, const Value& arg, std::string* error) {
    const TypeInfo* t = typeOf(target);
    if (!t) {
        if (error) *error = "the component's type is not registered";
        return false;
    }
    const OperationInfo* o = t->operation(op);
    if (!o) {
        if (error) *error = t->name + " has no operation '" + std::string(op) + "'";
        return false;
    }
    // The argument is converted inside call(), which returns false with its own message when it
    // does not fit.
    return o->call(target, arg, error);
}

}  // namespace sc
