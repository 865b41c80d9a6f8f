#pragma once
// The registry of component types: each type registers its fields and its public operations
// once, and the scene loader, the scenario runner, the inspector and the tests all go through
// it. Records (plain structs inside fields) and enumerations register the same way.
//
//   void Menu_Manager::bind(TypeBinder<Menu_Manager>& b) {
//       b.field("AllCharacters", &Menu_Manager::AllCharacters)
//        .field("Indexch", &Menu_Manager::Indexch)
//        .op("ButtonManager", &Menu_Manager::ButtonManager)
//        .op("StartLoading", &Menu_Manager::StartLoading);   // a routine: calling it starts it
//   }
//   registry.component<Menu_Manager>("Menu_Manager");

#include "platform/core/EventList.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Trace.h"
#include "platform/core/Value.h"
#include "platform/core/World.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace sc {

class Registry;

// A problem in a scene or prefab file; the loader adds the file, object and field.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a field reader may need while a file is read.
struct ReadContext {
    const Registry& registry;
    // An object of the file being read, by path from the file's roots ("Canvas/Panel").
    std::function<GameObject*(std::string_view path)> findObject;
    // A template by asset name.
    std::function<PrefabRef(std::string_view name)> findPrefab;
    // Another kind of asset (clip, material, texture, mesh) by type and name; throws DataError.
    std::function<std::shared_ptr<const void>(std::type_index type, std::string_view name)> findAsset;
};

// An asset held by a field: audio clips, materials, meshes... Asset types have a
// `const std::string& name() const` and are registered with the asset library.
template <class T>
using AssetRef = std::shared_ptr<const T>;

// ---- Copying fields ------------------------------------------------------------------------------
// A template is read and checked once into a built tree of objects; each copy of it is made by
// copying that tree's field values. A copied reference that points into the template's tree is
// moved to the matching object of the copy.

class CopyMap {
public:
    virtual ~CopyMap() = default;
    // The copy's object for an object of the template's tree; null for an object outside it.
    virtual GameObject* find(const GameObject& original) const = 0;
    const Registry& registry;
    explicit CopyMap(const Registry& r) : registry(r) {}
};

// Moves every reference held in `value` into the copy (see CopyMap). Types that can hold no
// reference have no remapRefs and are copied by assignment alone.
inline void remapRefs(Ref<GameObject>& v, const CopyMap& map) {
    if (GameObject* o = v.get())
        if (GameObject* moved = map.find(*o)) v = moved;
}
inline void remapRefs(Ref<Transform>& v, const CopyMap& map) {
    if (Transform* t = v.get())
        if (GameObject* moved = map.find(t->gameObject())) v = &moved->transform();
}
template <class T>
std::enable_if_t<std::is_base_of_v<Component, T>> remapRefs(Ref<T>& v, const CopyMap& map) {
    // As when read: the first component of the field's type on the object.
    if (T* c = v.get())
        if (GameObject* moved = map.find(c->gameObject())) v = moved->getComponent<T>();
}
void remapRefs(EventList& v, const CopyMap& map);

// ---- Field codecs -------------------------------------------------------------------------------
// FieldCodec<T>::read(json, value, ctx) throws DataError on a bad value; write(value) gives JSON
// for the inspector and the trace.

template <class T, class = void>
struct FieldCodec;

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
// Class types read through a registered record (everything not handled by its own codec).
template <class R>
inline constexpr bool kIsRecord = std::is_class_v<R> && !IsRef<R>::value && !IsVector<R>::value &&
                                  !std::is_same_v<R, std::string> && !std::is_same_v<R, EventList> &&
                                  !IsSharedPtr<R>::value;

std::string jsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
    static void read(const Json& j, bool& v, ReadContext&) {
        if (!j.is_boolean()) throw DataError("expected true or false, found " + jsonTypeName(j));
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
};

template <>
struct FieldCodec<int> {
    static void read(const Json& j, int& v, ReadContext&);
    static Json write(const int& v) { return v; }
};

template <>
struct FieldCodec<float> {
    static void read(const Json& j, float& v, ReadContext&) {
        if (!j.is_number()) throw DataError("expected a number, found " + jsonTypeName(j));
        v = j.get<float>();
    }
    static Json write(const float& v) { return v; }
};

template <>
struct FieldCodec<double> {
    static void read(const Json& j, double& v, ReadContext&) {
        if (!j.is_number()) throw DataError("expected a number, found " + jsonTypeName(j));
        v = j.get<double>();
    }
    static Json write(const double& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static void read(const Json& j, std::string& v, ReadContext&) {
        if (!j.is_string()) throw DataError("expected a text, found " + jsonTypeName(j));
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
    static void read(const Json& j, Vec2& v, ReadContext&);
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void read(const Json& j, Vec3& v, ReadContext&);
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
    static void read(const Json& j, Quat& v, ReadContext&);
    static Json write(const Quat& v);
};
// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static void read(const Json& j, Color& v, ReadContext&);
    static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

GameObject& resolveObjectPath(const Json& j, ReadContext& ctx);

// References: a path of an object of the same file, or null.
template <>
struct FieldCodec<Ref<GameObject>> {
    static void read(const Json& j, Ref<GameObject>& v, ReadContext& ctx) {
        v = j.is_null() ? nullptr : &resolveObjectPath(j, ctx);
    }
    static Json write(const Ref<GameObject>& v) { return v ? Json(v->path()) : Json(); }
};
template <>
struct FieldCodec<Ref<Transform>> {
    static void read(const Json& j, Ref<Transform>& v, ReadContext& ctx) {
        v = j.is_null() ? nullptr : &resolveObjectPath(j, ctx).transform();
    }
    static Json write(const Ref<Transform>& v) { return v ? Json(v->gameObject().path()) : Json(); }
};
// A component reference names the object; the component is the first of the field's type on it.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void read(const Json& j, Ref<T>& v, ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        GameObject& o = resolveObjectPath(j, ctx);
        T* c = o.getComponent<T>();
        if (!c) throw DataError("the object '" + o.path() + "' has no component of the field's type");
        v = c;
    }
    static Json write(const Ref<T>& v) { return v ? Json(v->gameObject().path()) : Json(); }
};

// Templates by asset name.
template <>
struct FieldCodec<PrefabRef> {
    static void read(const Json& j, PrefabRef& v, ReadContext& ctx);
    static Json write(const PrefabRef& v) { return v ? Json(v->name()) : Json(); }
};

template <class T>
struct FieldCodec<std::shared_ptr<const T>, std::enable_if_t<!std::is_same_v<T, Prefab>>> {
    static void read(const Json& j, std::shared_ptr<const T>& v, ReadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) throw DataError("expected an asset name, found " + jsonTypeName(j));
        if (!ctx.findAsset) throw DataError("assets cannot be referenced here");
        v = std::static_pointer_cast<const T>(ctx.findAsset(typeid(T), j.get<std::string>()));
    }
    static Json write(const std::shared_ptr<const T>& v) { return v ? Json(v->name()) : Json(); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const Json& j, std::vector<T>& v, ReadContext& ctx) {
        if (!j.is_array()) throw DataError("expected a list, found " + jsonTypeName(j));
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(j[i], out[i], ctx);
            } catch (const DataError& e) {
                throw DataError("entry " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
    static Json write(const std::vector<T>& v) {
        Json out = Json::array();
        for (const T& x : v) out.push_back(FieldCodec<T>::write(x));
        return out;
    }
};

// Event lists: [{"target": path, "type": "Menu_Manager", "op": "ButtonManager", "arg": 1}].
template <>
struct FieldCodec<EventList> {
    static void read(const Json& j, EventList& v, ReadContext& ctx);
    static Json write(const EventList& v);
};

// Enumerations (registered with their names): a name, or the number.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(const Json& j, E& v, ReadContext& ctx);
    static Json write(const E& v);
};

// Records: a JSON object with the record's registered fields.
template <class R>
struct FieldCodec<R, std::enable_if_t<kIsRecord<R>>> {
    static void read(const Json& j, R& v, ReadContext& ctx);
    static Json write(const R& v);
};

// ---- Registered types ----------------------------------------------------------------------------

struct FieldInfo {
    std::string name;
    std::function<void(void* object, const Json& value, ReadContext& ctx)> read;
    std::function<Json(const void* object)> write;
    // Assigns the field of `from` (an object of the same type) to `to`.
    std::function<void(void* to, const void* from)> copy;
    // Moves the references the field holds into a copy; null for fields that hold none.
    std::function<void(void* object, const CopyMap& map)> remap;
};

// Whether a field of type F may hold references to objects (and so needs remapping in a copy).
template <class F>
inline constexpr bool kMayHoldRefs =
    IsRef<F>::value || std::is_same_v<F, EventList> ||
    (kIsRecord<F> && !std::is_same_v<F, Vec2> && !std::is_same_v<F, Vec3> && !std::is_same_v<F, Quat> &&
     !std::is_same_v<F, Color>);
template <class F>
inline constexpr bool kMayHoldRefs<std::vector<F>> = kMayHoldRefs<F>;

template <class V>
void remapValue(V& value, const CopyMap& map);

struct OperationInfo {
    std::string name;
    std::string argument;  // "" for none, else "int", "float", "bool", "text" or "enum"
    std::function<bool(Component& target, const Value& arg, std::string* error)> call;
    // Whether `arg` fits the operation's parameter (what call() would accept); `error` says why not.
    std::function<bool(const Value& arg, std::string* error)> accepts;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // null for records
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;  // in declaration order
    const std::string* nameOf(int value) const;
    const int* valueOf(std::string_view name) const;
};

// Converting loose argument values to an operation's parameter types.
template <class A>
struct ArgCodec;
template <class... A>
struct FirstArg {
    using type = void;
};
template <class A0>
struct FirstArg<A0> {
    using type = std::decay_t<A0>;
};

template <class T>
class TypeBinder {
public:
    TypeBinder(Registry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

    template <class F>
    TypeBinder& field(std::string name, F T::*member) {
        info_.fields.push_back(FieldInfo{
            std::move(name),
            [member](void* o, const Json& j, ReadContext& ctx) {
                FieldCodec<F>::read(j, static_cast<T*>(o)->*member, ctx);
            },
            [member](const void* o) { return FieldCodec<F>::write(static_cast<const T*>(o)->*member); },
            [member](void* to, const void* from) { static_cast<T*>(to)->*member = static_cast<const T*>(from)->*member; },
            nullptr});
        if constexpr (kMayHoldRefs<F>)
            info_.fields.back().remap = [member](void* o, const CopyMap& map) { remapValue(static_cast<T*>(o)->*member, map); };
        return *this;
    }

    // A public operation without arguments or with one; an operation returning a Routine
    // starts it as a routine owned by the target component.
    template <class R, class... A>
    TypeBinder& op(std::string name, R (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take at most one argument");
        OperationInfo info;
        info.name = name;
        info.argument = argumentName<A...>();
        const Registry* registry = &registry_;
        info.call = [fn, registry, opName = info.name](Component& target, const Value& arg, std::string* error) -> bool {
            T* self = dynamic_cast<T*>(&target);
            if (!self) {
                if (error) *error = "the target is not of the operation's type";
                return false;
            }
            return invokeWith<R, A...>(*registry, *self, fn, opName, arg, error);
        };
        info.accepts = [registry](const Value& arg, std::string* error) {
            if constexpr (sizeof...(A) == 0) {
                (void)registry;  // only an argument needs the registry to convert it
                if (std::holds_alternative<std::monostate>(arg)) return true;
                if (error) *error = "the operation takes no argument, given " + describe(arg);
                return false;
            } else {
                typename FirstArg<A...>::type value{};
                if (convertArg(*registry, arg, value)) return true;
                if (error) *error = "the argument " + describe(arg) + " does not fit " + argumentName<A...>();
                return false;
            }
        };
        info_.operations.push_back(std::move(info));
        return *this;
    }

private:
    template <class... A>
    static std::string argumentName();

    template <class R, class... A>
    static bool invokeWith(const Registry& registry, T& self, R (T::*fn)(A...), const std::string& opName, const Value& arg,
                           std::string* error);
    template <class Arg>
    static bool convertArg(const Registry& registry, const Value& arg, Arg& value);

    Registry& registry_;
    TypeInfo& info_;
};

class Registry final : public OperationTable {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // T must have a default constructor and `static void bind(TypeBinder<T>&)`.
    template <class T>
    void component(std::string name) {
        TypeInfo& info = add(std::move(name), typeid(T));
        info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        TypeBinder<T> binder(*this, info);
        T::bind(binder);
    }
    template <class R>
    void record(std::string name, const std::function<void(TypeBinder<R>&)>& bindFields) {
        TypeInfo& info = add(std::move(name), typeid(R));
        TypeBinder<R> binder(*this, info);
        bindFields(binder);
    }
    // The names files may use for E's values, given with the enumerators themselves.
    template <class E>
    void enumeration(std::string name, std::vector<std::pair<std::string, E>> values) {
        static_assert(std::is_enum_v<E>);
        auto info = std::make_unique<EnumInfo>(EnumInfo{std::move(name), {}});
        for (auto& [valueName, value] : values) info->values.emplace_back(std::move(valueName), static_cast<int>(value));
        enums_[typeid(E)] = std::move(info);
    }

    const TypeInfo* type(std::string_view name) const;
    const TypeInfo* type(std::type_index t) const;
    const TypeInfo* typeOf(const Component& c) const { return type(std::type_index(typeid(c))); }
    const EnumInfo* enumeration(std::type_index t) const;
    std::vector<const TypeInfo*> types() const;

    std::unique_ptr<Component> create(std::string_view typeName) const;
    // Reads every member of `fields` into `object` (a T registered as `type`); unknown names throw.
    void readFields(const TypeInfo& type, void* object, const Json& fields, ReadContext& ctx,
                    const std::vector<std::string>& ignored = {}) const;
    Json writeFields(const TypeInfo& type, const void* object) const;

    // OperationTable
    Component* findComponent(const GameObject& object, std::string_view typeName) const override;
    bool callOperation(Component& target, std::string_view op, const Value& arg, std::string* error) override;

private:
    TypeInfo& add(std::string name, std::type_index t);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
};

// ---- Template definitions ------------------------------------------------------------------------

template <class V>
void remapValue(V& value, const CopyMap& map) {
    if constexpr (IsVector<V>::value) {
        for (auto& item : value) remapValue(item, map);
    } else if constexpr (kIsRecord<V>) {
        const TypeInfo* info = map.registry.type(typeid(V));
        if (!info) return;
        for (const FieldInfo& f : info->fields)
            if (f.remap) f.remap(&value, map);
    } else {
        remapRefs(value, map);
    }
}

template <class E>
void FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>>::read(const Json& j, E& v, ReadContext& ctx) {
    const EnumInfo* info = ctx.registry.enumeration(typeid(E));
    if (j.is_number_integer()) {
        // Any number the enumeration's type holds: scenes keep values that have no name (a
        // vehicle kind of their own), but not one that would wrap around.
        using U = std::underlying_type_t<E>;
        using Limits = std::numeric_limits<U>;
        static_assert(sizeof(U) <= 4, "enumerations in files are 32-bit integers at most");
        const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(Limits::max())
                                                 : j.get<int64_t>() >= int64_t(Limits::min()) &&
                                                       j.get<int64_t>() <= int64_t(Limits::max());
        if (!fits) {
            throw DataError(j.dump() + " is out of the range of " + (info ? info->name : std::string("the enumeration")) +
                            " (" + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max()) + ")");
        }
        v = static_cast<E>(j.get<U>());
        return;
    }
    if (j.is_string() && info) {
        if (const int* value = info->valueOf(j.get<std::string>())) {
            v = static_cast<E>(*value);
            return;
        }
        throw DataError("'" + j.get<std::string>() + "' is not a value of " + info->name);
    }
    throw DataError("expected a name or number of an enumeration, found " + jsonTypeName(j));
}

template <class E>
Json FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>>::write(const E& v) {
    return static_cast<int>(v);
}

template <class R>
void FieldCodec<R, std::enable_if_t<kIsRecord<R>>>::read(const Json& j, R& v, ReadContext& ctx) {
    const TypeInfo* info = ctx.registry.type(typeid(R));
    if (!info) throw DataError("a record type that is not registered");
    if (!j.is_object()) throw DataError("expected an object of " + info->name + ", found " + jsonTypeName(j));
    ctx.registry.readFields(*info, &v, j, ctx);
}

template <class R>
Json FieldCodec<R, std::enable_if_t<kIsRecord<R>>>::write(const R&) {
    return "(record)";
}

template <>
struct ArgCodec<int> {
    static bool from(const Registry&, const Value& v, int& out) {
        if (auto* i = std::get_if<int>(&v)) return out = *i, true;
        if (auto* f = std::get_if<float>(&v); f && *f == float(int(*f))) return out = int(*f), true;
        return false;
    }
};
template <>
struct ArgCodec<float> {
    static bool from(const Registry&, const Value& v, float& out) {
        if (auto* f = std::get_if<float>(&v)) return out = *f, true;
        if (auto* i = std::get_if<int>(&v)) return out = float(*i), true;
        return false;
    }
};
template <>
struct ArgCodec<bool> {
    static bool from(const Registry&, const Value& v, bool& out) {
        if (auto* b = std::get_if<bool>(&v)) return out = *b, true;
        return false;
    }
};
template <>
struct ArgCodec<std::string> {
    static bool from(const Registry&, const Value& v, std::string& out) {
        if (auto* s = std::get_if<std::string>(&v)) return out = *s, true;
        return false;
    }
};

template <class T>
template <class... A>
std::string TypeBinder<T>::argumentName() {
    if constexpr (sizeof...(A) == 0) {
        return "";
    } else {
        using Arg = typename FirstArg<A...>::type;
        if constexpr (std::is_same_v<Arg, int>) return "int";
        else if constexpr (std::is_same_v<Arg, float>) return "float";
        else if constexpr (std::is_same_v<Arg, bool>) return "bool";
        else if constexpr (std::is_same_v<Arg, std::string>) return "text";
        else if constexpr (std::is_enum_v<Arg>) return "enum";
        else static_assert(sizeof(Arg) == 0, "unsupported operation argument type");
    }
}

template <class T>
template <class Arg>
bool TypeBinder<T>::convertArg(const Registry& registry, const Value& arg, Arg& value) {
    if constexpr (std::is_enum_v<Arg>) {
        if (auto* i = std::get_if<int>(&arg)) return value = static_cast<Arg>(*i), true;
        if (auto* s = std::get_if<std::string>(&arg))
            if (const EnumInfo* info = registry.enumeration(typeid(Arg)))
                if (const int* v = info->valueOf(*s)) return value = static_cast<Arg>(*v), true;
        return false;
    } else {
        return ArgCodec<Arg>::from(registry, arg, value);
    }
}

template <class T>
template <class R, class... A>
bool TypeBinder<T>::invokeWith(const Registry& registry, T& self, R (T::*fn)(A...), const std::string& opName, const Value& arg,
                               std::string* error) {
    auto run = [&](auto&&... args) {
        // A routine started through the registry (a button, an event, a scenario) is named after its operation.
        if constexpr (std::is_same_v<R, Routine>) self.startRoutine((self.*fn)(std::forward<decltype(args)>(args)...), opName);
        else (self.*fn)(std::forward<decltype(args)>(args)...);
    };
    if constexpr (sizeof...(A) == 0) {
        if (!std::holds_alternative<std::monostate>(arg)) {
            if (error) *error = "the operation takes no argument, given " + describe(arg);
            return false;
        }
        run();
        return true;
    } else {
        using Arg = typename FirstArg<A...>::type;
        Arg value{};
        if (!convertArg(registry, arg, value)) {
            if (error) *error = "the argument " + describe(arg) + " does not fit " + argumentName<A...>();
            return false;
        }
        run(value);
        return true;
    }
}

}  // namespace sc
