#pragma once
// Scenes and templates (prefabs) as JSON files under the assets folder.
//
//   assets/scenes/scenes.json   {"scenes": ["menu", "cutscene", ...]}  names by build index
//   assets/scenes/<name>.json   {"objects": [ OBJECT, ... ]}
//   assets/prefabs/<name>.json  {"object": OBJECT}
//
// OBJECT = {"name": "Panel", "tag": "Untagged", "active": true,
//           "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//           "components": [{"type": "Menu_Manager", "enabled": true, FIELD: VALUE, ...}],
//           "children": [ OBJECT, ... ]}
// or an instance of a template: {"prefab": "Hero", "name": ..., "position": ..., ...} with
// further "components" and "children" added to its root.
//
// References to objects are paths from the file's roots ("Canvas/MainPanel"). A bad file stops
// the load with one message naming the file, the object path and the field; nothing of it is
// built.

#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

namespace sc {

class JsonPrefab;

class AssetLibrary {
public:
    AssetLibrary(std::filesystem::path root, const Registry& registry);
    ~AssetLibrary();
    AssetLibrary(const AssetLibrary&) = delete;
    AssetLibrary& operator=(const AssetLibrary&) = delete;

    const std::filesystem::path& root() const { return root_; }
    const Registry& registry() const { return registry_; }

    // The template `name` (assets/prefabs/<name>.json), read and checked once, then cached.
    // Throws DataError.
    PrefabRef prefab(World& world, std::string_view name);

    // Starts parsing every template file on a worker thread, smallest first, so that a later
    // scene load finds them parsed: only their checking and building is left to the frame that
    // loads. Each parsed file is handed over (and its memory freed) when its template is first
    // read; a file that fails to parse gives the same error then as when read in place.
    void readTemplatesAhead();

    // Other kinds of asset. A loader makes the asset `name` (it may look for a file with file(),
    // or know built-in names) and throws DataError; each asset is loaded once and cached.
    using AssetLoader = std::function<std::shared_ptr<const void>(const AssetLibrary& library, std::string_view name)>;
    void addAssetType(std::type_index type, std::string kind, AssetLoader loader);
    template <class T>
    void addAssetType(std::string kind, std::function<std::shared_ptr<const T>(const AssetLibrary&, std::string_view)> load) {
        addAssetType(typeid(T), std::move(kind), [load](const AssetLibrary& l, std::string_view n) {
            return std::static_pointer_cast<const void>(load(l, n));
        });
    }
    std::shared_ptr<const void> asset(std::type_index type, std::string_view name);
    template <class T>
    std::shared_ptr<const T> asset(std::string_view name) {
        return std::static_pointer_cast<const T>(asset(typeid(T), name));
    }

    // A file of the assets folder for an asset name; names are letters, digits, '_', '-', ' '
    // and '.' (no folders), so a name from a data file can never point outside the folder.
    std::filesystem::path file(std::string_view folder, std::string_view name, std::string_view extension) const;

    // Builds the objects of `objects` (a JSON list) detached from the world. Throws DataError.
    std::vector<std::unique_ptr<GameObject>> buildObjects(World& world, const Json& objects, const std::string& file);

private:
    friend class JsonPrefab;
    // `asInstance`: a copy is built inside a file (a template may not hold a copy of itself).
    PrefabRef load(World& world, std::string_view name, bool asInstance);
    std::vector<std::unique_ptr<GameObject>> buildRoots(World& world, std::span<const Json* const> objects,
                                                        const std::string& file);
    std::filesystem::path root_;
    const Registry& registry_;
    std::map<std::string, std::shared_ptr<JsonPrefab>, std::less<>> prefabs_;
    struct AssetType {
        std::string kind;
        AssetLoader load;
        std::map<std::string, std::shared_ptr<const void>, std::less<>> cache;
    };
    std::map<std::type_index, AssetType> assetTypes_;
    // Templates being read (name, template), to catch one that contains itself.
    std::vector<std::pair<std::string, std::shared_ptr<JsonPrefab>>> building_;
    // Template files being parsed ahead, by name; each is taken out when its template is read.
    std::map<std::string, std::future<Json>, std::less<>> parsedAhead_;
    std::atomic<bool> stopReadingAhead_{false};
    std::thread readingAhead_;
};

// Reads a whole JSON file; throws DataError naming the file on failure.
Json readJsonFile(const std::filesystem::path& file);

class JsonSceneSource final : public SceneSource {
public:
    // Reads the scene list at once; throws DataError.
    explicit JsonSceneSource(AssetLibrary& library);

    int sceneCount() const override { return int(names_.size()); }
    std::string sceneName(int index) const override { return names_.at(size_t(index)); }
    std::optional<std::string> buildScene(World& world, int index,
                                          std::vector<std::unique_ptr<GameObject>>& roots) override;

private:
    AssetLibrary& library_;
    std::vector<std::string> names_;
};

}  // namespace sc
