/*
 * Turns JSON scene and template files into trees of detached objects, with DataError carrying what
 * is wrong and in which file. AssetLibrary is the hub: JsonSceneSource passes it a scene's object
 * list, and load() passes it a template's single root, so both go through buildRoots(). That
 * function can call load() again for nested or referenced templates, and the building_ stack
 * catches cycles there. Finished templates and assets stay cached by name. A worker thread may
 * parse template files early, but objects are built only by the thread that calls load().
 */
#include "platform/data/SceneFiles.h"

#include "platform/data/JsonReader.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <unordered_map>

namespace sc {

namespace {

// The complete set of members an object entry may have. buildRoots() rejects any other key, so a
// misspelt member is an error instead of being silently ignored; a new member must be added here
// as well as read there.
const std::vector<std::string> kObjectKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                              "scale", "components", "children", "prefab"};

// A component whose fields wait for phase 2 of buildRoots(). The component belongs to its object
// and json points into the parsed document, so both must stay alive until the fields are read;
// objectPath serves error messages.
struct PendingFields {
    Component* component;
    const TypeInfo* type;
    const Json* json;
    std::string objectPath;
};

std::string joinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

Json readJsonFile(const std::filesystem::path& file) {
    std::string why;
    const std::optional<std::string> text = files::readText(file, &why);
    // An unreadable file ends up as the same exception type as a parse error, so callers need one
    // handler for both.
    if (!text) throw DataError(file.string() + ": " + why);
    return parseJsonText(*text, file.string());
}

// A template read from its file. Reading it builds its objects once, which checks every field
// and reference; that tree (never put into a world) is the original every copy is made from, so
// a spawn creates objects and components and copies their field values, with no JSON involved.
class JsonPrefab final : public Prefab {
public:
    JsonPrefab(std::string name, std::string file, const Registry& registry)
        : Prefab(std::move(name)), file_(std::move(file)), registry_(registry) {}

    // Goes through a check that copy() does not make: original_ is null before setOriginal() and
    // after release(), and copy() dereferences it.
    std::unique_ptr<GameObject> build(World& world) const override {
        if (!original_) {
            world.fail(file_ + ": the template '" + name() + "' was spawned after its asset library closed");
            return nullptr;
        }
        return copy(world);
    }

    // The lists are emptied first because prepare() only appends, and their positions must match a
    // walk of the new tree starting at 0.
    void setOriginal(std::unique_ptr<GameObject> original) {
        original_ = std::move(original);
        index_.clear();
        components_.clear();
        componentCounts_.clear();
        objectCount_ = 0;
        prepare(*original_);
    }
    // Drops the original tree: its fields may hold this template (a template that spawns copies
    // of itself), a cycle that only this breaks.
    void release() {
        // Destroying the tree can drop references to this very template, so the caller must hold
        // one of its own during the call; ~AssetLibrary does so through prefabs_.
        original_.reset();
        index_.clear();
        components_.clear();
        componentCounts_.clear();
    }

    std::unique_ptr<GameObject> copy(World& world) const;

private:
    // Points into original_, so an entry is valid only as long as that tree is.
    struct OriginalComponent {
        const Component* component;
        const TypeInfo* type;
    };
    // Maps objects of the original to their copies, by depth-first index.
    class Map final : public CopyMap {
    public:
        // Keeps references to both containers, not copies, so a Map must not outlive the copy()
        // call that made it.
        Map(const Registry& r, const std::unordered_map<const GameObject*, size_t>& index,
            const std::vector<GameObject*>& copies)
            : CopyMap(r), index_(index), copies_(copies) {}
        GameObject* find(const GameObject& original) const override {
            // An object outside the original tree has no counterpart and gives nullptr.
            const auto it = index_.find(&original);
            return it == index_.end() ? nullptr : copies_[it->second];
        }

    private:
        const std::unordered_map<const GameObject*, size_t>& index_;
        const std::vector<GameObject*>& copies_;
    };

    // Numbers an object before its children. For a root with two components and one child with one
    // component, index_ gives root 0 and child 1, componentCounts_ is {2, 1}, and components_
    // holds the root's two entries and then the child's. copyObject() must walk in exactly this
    // order.
    void prepare(const GameObject& object) {
        index_.emplace(&object, objectCount_++);
        const std::vector<Component*> components = object.components();
        componentCounts_.push_back(components.size());
        for (const Component* c : components) {
            const TypeInfo* type = registry_.typeOf(*c);
            // Only a component that adds another of a type the registry lacks gets here.
            if (!type || !type->create)
                throw DataError(file_ + ": object '" + object.path() + "' holds a component of an unregistered type");
            components_.push_back({c, type});
        }
        const Transform& t = object.transform();
        for (size_t i = 0; i < t.childCount(); ++i) prepare(t.child(i).gameObject());
    }

    // Copies the structure but no component fields. The three by-reference arguments are shared by
    // the whole recursion: copies and added grow in depth-first order, and nextComponent is the
    // read position in components_.
    std::unique_ptr<GameObject> copyObject(World& world, const GameObject& from, std::vector<GameObject*>& copies,
                                           std::vector<Component*>& added, size_t& nextComponent) const {
        std::unique_ptr<GameObject> object = world.createDetached(from.name());
        // Must come before the children are copied: right after this push, copies.size() - 1 is
        // this object's own depth-first index, which selects its entry in componentCounts_.
        copies.push_back(object.get());
        object->setTag(from.tag());
        object->setLayer(from.layer());
        object->setActive(from.activeSelf());  // detached: no lifecycle calls yet
        Transform& t = object->transform();
        const Transform& ft = from.transform();
        t.setLocalPosition(ft.localPosition());
        t.setLocalRotation(ft.localRotation());
        t.setLocalScale(ft.localScale());
        // The original's components were listed in this same depth-first order.
        for (size_t n = componentCounts_[copies.size() - 1]; n > 0; --n) {
            // The position advances across objects and never restarts, so the next object in the
            // walk continues where this one's components ended.
            const OriginalComponent& original = components_[nextComponent++];
            Component& made = object->addComponent(original.type->create());
            made.setEnabled(original.component->enabled());
            added.push_back(&made);
        }
        for (size_t i = 0; i < ft.childCount(); ++i)
            object->addDetachedChild(copyObject(world, ft.child(i).gameObject(), copies, added, nextComponent));
        return object;
    }

    std::string file_;
    // Held by reference: the registry must outlive every template, including those still held
    // after the library is gone.
    const Registry& registry_;
    std::unique_ptr<GameObject> original_;
    std::unordered_map<const GameObject*, size_t> index_;  // original's objects, depth first
    std::vector<OriginalComponent> components_;            // original's components, depth first
    std::vector<size_t> componentCounts_;                  // per object of the original, depth first
    size_t objectCount_ = 0;
};

// Works in two passes, structure and then fields, because a field may refer to an object that
// comes later in the tree. Requires original_ to be set.
std::unique_ptr<GameObject> JsonPrefab::copy(World& world) const {
    std::vector<GameObject*> copies;
    copies.reserve(objectCount_);
    std::vector<Component*> added;
    added.reserve(components_.size());
    size_t nextComponent = 0;
    std::unique_ptr<GameObject> root = copyObject(world, *original_, copies, added, nextComponent);
    // Field values once every object of the copy exists, as a file is read.
    const Map map(registry_, index_, copies);
    for (size_t i = 0; i < added.size(); ++i) {
        // added and components_ were filled in the same order, so the same index gives a new
        // component and the one it is copied from.
        const OriginalComponent& original = components_[i];
        for (const FieldInfo& f : original.type->fields) {
            // The plain copy may leave a reference aimed at the original tree; remap, where a
            // field has one, then redirects it through the map to the matching object of this
            // copy. The order cannot be swapped, since the copy would overwrite the remapped
            // value.
            f.copy(added[i], original.component);
            if (f.remap) f.remap(added[i], map);
        }
    }
    return root;
}

AssetLibrary::AssetLibrary(std::filesystem::path root, const Registry& registry)
    : root_(std::move(root)), registry_(registry) {}

// Builds root/folder/name+extension without touching the disk. Since '/' and '\\' are not among
// the accepted characters and "." and ".." are refused, a name stays a single path element inside
// its folder.
std::filesystem::path AssetLibrary::file(std::string_view folder, std::string_view name,
                                         std::string_view extension) const {
    const bool ok = !name.empty() && name != "." && name != ".." &&
                    std::all_of(name.begin(), name.end(), [](char c) {
                        // The cast matters: std::isalnum is undefined for negative values, which a
                        // plain char can have for non-ASCII bytes.
                        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.';
                    });
    if (!ok) throw DataError("'" + std::string(name) + "' is not a valid asset name");
    // A file name has at most 255 bytes on the file systems the game runs on; a longer one would
    // make every look-up fail with an error of the system's instead of ours.
    constexpr std::size_t kMaxFileName = 255;
    // The extension counts too: with ".json" (5 bytes) a name of 250 bytes fits, while 251 gives
    // 256 and is refused. The message quotes just the first 32 bytes.
    if (name.size() + extension.size() > kMaxFileName) {
        throw DataError("'" + std::string(name.substr(0, 32)) + "...' is not a valid asset name: " +
                        std::to_string(name.size()) + " bytes, more than " +
                        std::to_string(kMaxFileName - extension.size()) + " do not fit in a file name");
    }
    return root_ / folder / (std::string(name) + std::string(extension));
}

// Asks for a reference, not an instance, so a template may name itself this way while it is being
// read.
PrefabRef AssetLibrary::prefab(World& world, std::string_view name) { return load(world, name, false); }

// Looks in order at finished templates, templates being read, documents parsed ahead, and the
// disk. asInstance means the caller will copy the result at once, which needs a finished template.
PrefabRef AssetLibrary::load(World& world, std::string_view name, bool asInstance) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
    const std::filesystem::path path = file("prefabs", name, ".json");
    // Also finds longer cycles: if A contains B and B contains A, both are in building_ when A is
    // asked for the second time.
    const auto building = std::find_if(building_.begin(), building_.end(), [&](auto& b) { return b.first == name; });
    if (building != building_.end()) {
        // A copy of itself inside a template never ends; a reference to itself (a template
        // that spawns copies of itself) is fine: it gets the template being read.
        if (asInstance) throw DataError(path.string() + ": the template '" + std::string(name) + "' contains itself");
        // This template has no original yet. It can be stored in a field, but it can be built from
        // only once the outer load() has finished.
        return building->second;
    }
    Json doc;
    if (auto ahead = parsedAhead_.find(name); ahead != parsedAhead_.end()) {
        // Taken out of the map before waiting, because a future gives its result once. If parsing
        // failed, a later load() finds no entry here and reads the file again.
        std::future<Json> parsed = std::move(ahead->second);
        parsedAhead_.erase(ahead);
        doc = parsed.get();  // waits while the worker is still on it; a parse error is thrown as read in place
    } else {
        if (!files::exists(path)) throw DataError("no template '" + std::string(name) + "' (" + path.string() + ")");
        doc = readJsonFile(path);
    }
    if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object())
        throw DataError(path.string() + ": a template file holds {\"object\": {...}}");
    auto prefab = std::make_shared<JsonPrefab>(std::string(name), path.string(), registry_);
    // Must be entered before buildRoots(), which can come back to load() for this same name.
    // Nested loads remove their own entries on success and failure alike, so the last entry is
    // this one again at either pop.
    building_.emplace_back(std::string(name), prefab);
    try {
        // Built once here, which checks every field and reference; copies are made from it.
        const Json* root = &doc["object"];
        // One entry in gives one root out, so front() exists. The pointer leads into doc, which
        // lives until this function returns.
        auto roots = buildRoots(world, std::span<const Json* const>(&root, 1), path.string());
        prefab->setOriginal(std::move(roots.front()));
    } catch (...) {
        building_.pop_back();
        throw;
    }
    building_.pop_back();
    // Reached only on success; a template that failed is not cached, and the next request tries it
    // afresh.
    prefabs_.emplace(std::string(name), prefab);
    return prefab;
}

AssetLibrary::~AssetLibrary() {
    // The worker reads this flag through the library, so it must be joined before any member is
    // destroyed. A file it is already reading is finished first; the remaining ones are skipped.
    stopReadingAhead_ = true;
    if (readingAhead_.joinable()) readingAhead_.join();
    // Templates still referenced elsewhere live on without their original, and build() then
    // reports a failure instead of copying.
    for (auto& [name, prefab] : prefabs_) prefab->release();
}

void AssetLibrary::readTemplatesAhead() {
    // The thread is joined only in the destructor, so once started it stays joinable and later
    // calls do nothing.
    if (readingAhead_.joinable()) return;
    std::vector<std::pair<uint64_t, std::string>> found;  // size in bytes, name
    // Inside a package the folder cannot be listed: nothing is read ahead there.
    for (const files::FolderEntry& entry : files::list(root_ / "prefabs")) {
        const std::filesystem::path p = entry.name;
        if (p.extension() != ".json" || prefabs_.count(p.stem().string())) continue;
        try {
            file("prefabs", p.stem().string(), ".json");  // only names a data file could give
        } catch (const DataError&) {
            continue;
        }
        found.emplace_back(entry.bytes, p.stem().string());
    }
    // Pairs compare by size and then by name, so small files are parsed first and a large one does
    // not hold up those behind it.
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::filesystem::path, std::promise<Json>>> jobs;
    for (auto& [size, name] : found) {
        std::promise<Json> parsed;
        // All futures are stored before the thread starts, and the worker touches only the
        // promises in jobs, never this map, which therefore needs no lock.
        parsedAhead_.emplace(name, parsed.get_future());
        jobs.emplace_back(root_ / "prefabs" / (name + ".json"), std::move(parsed));
    }
    readingAhead_ = std::thread([this, jobs = std::move(jobs)]() mutable {
        for (auto& [path, parsed] : jobs) {
            if (stopReadingAhead_) {
                // Each promise must get a value or an error. One destroyed unset would give a
                // waiter std::future_error, which the DataError handlers here do not catch.
                parsed.set_exception(std::make_exception_ptr(DataError(path.string() + ": not read (the game is closing)")));
                continue;
            }
            try {
                parsed.set_value(readJsonFile(path));
            } catch (...) {
                // Carries the error to the thread that calls get() in load(); an exception leaving
                // the thread function would end the program.
                parsed.set_exception(std::current_exception());
            }
        }
    });
}

// The list holds pointers into objects, which must stay alive during the call. An empty array is
// valid and gives no roots.
std::vector<std::unique_ptr<GameObject>> AssetLibrary::buildObjects(World& world, const Json& objects,
                                                                    const std::string& file) {
    if (!objects.is_array()) throw DataError(file + ": \"objects\" must be a list");
    std::vector<const Json*> list;
    list.reserve(objects.size());
    for (const Json& j : objects) list.push_back(&j);
    return buildRoots(world, list, file);
}

// Builds all trees or throws; on an exception the roots made so far are destroyed with the local
// vector. The state is local to the call, so a nested load() from either phase does not disturb
// it.
std::vector<std::unique_ptr<GameObject>> AssetLibrary::buildRoots(World& world, std::span<const Json* const> objects,
                                                                  const std::string& file) {
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<PendingFields> pending;

    // Phase 1: objects and components, with their constructors' defaults.
    std::function<std::unique_ptr<GameObject>(const Json&, const std::string&)> buildOne =
        [&](const Json& j, const std::string& parentPath) -> std::unique_ptr<GameObject> {
        const std::string where = file + ": " + (parentPath.empty() ? "" : "under '" + parentPath + "', ");
        if (!j.is_object()) throw DataError(where + "an object entry must be a JSON object");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            throw DataError(where + "an object needs a \"name\" text");
        const std::string name = j["name"].get<std::string>();
        const std::string path = joinPath(parentPath, name);
        auto fail = [&](const std::string& what) { return DataError(file + ": object '" + path + "': " + what); };
        // '/' separates the steps of an object path, so phase 2 could not look up a name that
        // contains one.
        if (name.find('/') != std::string::npos) throw fail("a name cannot hold '/'");
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
                throw fail("unknown member '" + it.key() + "'");

        std::unique_ptr<GameObject> object;
        // An instance starts as a full copy of the template. The members below then override it
        // only where the entry has them, while listed components and children are added to those
        // the template brought.
        if (j.contains("prefab")) {
            if (!j["prefab"].is_string()) throw fail("field 'prefab': expected a template name");
            try {
                PrefabRef p = load(world, j["prefab"].get<std::string>(), true);
                // Calls copy() directly: with asInstance set, load() returns only finished
                // templates, and load() creates them as JsonPrefab, which the cast relies on.
                // Field values inside the copy are already set, so none of its components go into
                // pending.
                object = static_cast<const JsonPrefab&>(*p).copy(world);
            } catch (const DataError& e) {
                // Wrapping at each level makes the message show the chain from the outer file down
                // to the template that failed.
                throw fail(std::string("field 'prefab': ") + e.what());
            }
            object->setName(name);
        } else {
            object = world.createDetached(name);
        }
        // No look-up functions are given, since the members read with it are plain values that
        // refer to nothing.
        ReadContext plain{registry_, {}, {}, {}};
        // Reads the object's own member `key` into `value` when present.
        auto member = [&]<class V>(const char* key, V& value) {
            // An absent key leaves value alone and returns false, so the setters below are skipped
            // and a template's own settings survive.
            if (!j.contains(key)) return false;
            try {
                FieldCodec<V>::read(j[key], value, plain);
            } catch (const DataError& e) {
                throw fail(std::string("field '") + key + "': " + e.what());
            }
            return true;
        };
        if (std::string tag; member("tag", tag)) object->setTag(tag);
        if (int layer = 0; member("layer", layer)) {
            if (layer < 0 || layer > 31) throw fail("field 'layer': " + std::to_string(layer) + " is not a layer (0 to 31)");
            object->setLayer(layer);
        }
        if (bool active = true; member("active", active)) object->setActive(active);  // detached: no lifecycle calls yet
        Transform& t = object->transform();
        if (Vec3 p; member("position", p)) t.setLocalPosition(p);
        if (Quat q; member("rotation", q)) t.setLocalRotation(q);
        if (Vec3 sc; member("scale", sc)) t.setLocalScale(sc);
        if (j.contains("components")) {
            const Json& list = j["components"];
            if (!list.is_array()) throw fail("\"components\" must be a list");
            for (const Json& c : list) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    throw fail("a component needs a \"type\" text");
                const std::string typeName = c["type"].get<std::string>();
                const TypeInfo* type = registry_.type(typeName);
                // A type can be registered without a create function; it cannot be listed as a
                // component.
                if (!type || !type->create) throw fail("unknown component type '" + typeName + "'");
                Component& added = object->addComponent(type->create());
                if (c.contains("enabled")) {
                    if (!c["enabled"].is_boolean()) throw fail("component " + typeName + ": \"enabled\" must be true or false");
                    added.setEnabled(c["enabled"].get<bool>());
                }
                // Takes the address of the entry inside the document, not of a temporary, so it is
                // still valid in phase 2.
                pending.push_back(PendingFields{&added, type, &c, path});
            }
        }
        if (j.contains("children")) {
            const Json& list = j["children"];
            if (!list.is_array()) throw fail("\"children\" must be a list");
            for (const Json& child : list) object->addDetachedChild(buildOne(child, path));
        }
        return object;
    };
    for (const Json* j : objects) roots.push_back(buildOne(*j, ""));

    // Phase 2: field values, now that every object of the file can be referred to.
    ReadContext ctx{registry_,
                    [&](std::string_view path) -> GameObject* {
                        // For "Door/Handle/Knob", first is "Door" and the rest, "Handle/Knob", is
                        // searched below that root. Without a slash, find() gives npos and
                        // substr() returns the whole path, so the root itself is meant.
                        const size_t slash = path.find('/');
                        const std::string_view first = path.substr(0, slash);
                        for (auto& r : roots) {
                            if (r->name() != first) continue;
                            if (slash == std::string_view::npos) return r.get();
                            // A miss goes on to the next root, so when several roots share a name,
                            // the first one that has the rest of the path wins.
                            if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
                        }
                        return nullptr;
                    },
                    [&](std::string_view name) { return load(world, name, false); },
                    [&](std::type_index type, std::string_view name) { return asset(type, name); }};
    for (const PendingFields& p : pending) {
        try {
            // "type" and "enabled" were handled in phase 1 and are passed along as the keys that
            // are not fields.
            registry_.readFields(*p.type, p.component, *p.json, ctx, {"type", "enabled"});
        } catch (const DataError& e) {
            throw DataError(file + ": object '" + p.objectPath + "', component " + p.type->name + ", " + e.what());
        }
    }
    return roots;
}

// Registering a type again replaces its loader and starts with an empty cache; assets already
// handed out stay alive through their shared pointers.
void AssetLibrary::addAssetType(std::type_index type, std::string kind, AssetLoader loader) {
    assetTypes_[type] = AssetType{std::move(kind), std::move(loader), {}};
}

// Each type has its own cache, so the same name can stand for different assets under different
// types.
std::shared_ptr<const void> AssetLibrary::asset(std::type_index type, std::string_view name) {
    auto t = assetTypes_.find(type);
    if (t == assetTypes_.end()) throw DataError("this kind of asset cannot be loaded in this build");
    AssetType& at = t->second;
    if (auto it = at.cache.find(name); it != at.cache.end()) return it->second;
    std::shared_ptr<const void> loaded = at.load(*this, name);
    // A null result means not found. Nothing is cached then, so the next request runs the loader
    // again.
    if (!loaded) throw DataError("no " + at.kind + " '" + std::string(name) + "'");
    at.cache.emplace(std::string(name), loaded);
    return loaded;
}

// The position of a name in the list is its build index, so reordering the list changes which
// scene an index means. Names are checked here, but the scene files are not opened until
// buildScene().
JsonSceneSource::JsonSceneSource(AssetLibrary& library) : library_(library) {
    const std::filesystem::path list = library.root() / "scenes" / "scenes.json";
    const Json doc = readJsonFile(list);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array())
        throw DataError(list.string() + ": expected {\"scenes\": [names by build index]}");
    for (const Json& n : doc["scenes"]) {
        if (!n.is_string()) throw DataError(list.string() + ": scene names must be texts");
        library.file("scenes", n.get<std::string>(), ".json");  // checks the name
        names_.push_back(n.get<std::string>());
    }
}

// Returns nullopt on success and the message on a data error, so bad data does not reach the
// caller as an exception. index must be a valid position in names_.
std::optional<std::string> JsonSceneSource::buildScene(World& world, int index,
                                                       std::vector<std::unique_ptr<GameObject>>& roots) {
    try {
        const std::filesystem::path path = library_.file("scenes", names_.at(size_t(index)), ".json");
        // Must outlive buildObjects(), which works with pointers into it.
        const Json doc = readJsonFile(path);
        if (!doc.is_object() || !doc.contains("objects"))
            throw DataError(path.string() + ": a scene file holds {\"objects\": [...]}");
        roots = library_.buildObjects(world, doc["objects"], path.string());
        return std::nullopt;
    } catch (const DataError& e) {
        // Leaves the caller with no roots on failure, even if the vector held some before the
        // call.
        roots.clear();
        return std::string(e.what());
    }
}

}  // namespace sc
