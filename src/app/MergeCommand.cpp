/*
 * Runs mesh merges offline and bakes the results into the scene or template files they came from.
 * Requests are grouped by file; for each file a headless Game loads the content, the MeshMerger of
 * each named object runs, and its result is carried into a JSON copy read separately from the same
 * file. World objects and JSON nodes are matched by child index, with names as a cross-check.
 * Meshes and edited documents stay in memory until the last request has merged, then meshes are
 * written before documents.
 */
#include "app/MergeCommand.h"

#include "app/Game.h"
#include "platform/core/World.h"
#include "platform/data/JsonReader.h"
#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"
#include "platform/render/Components.h"
#include "platform/render/MeshFile.h"
#include "tools/MeshMerger.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace sc {

namespace {

// Work for one file, gathered from the requests that name it, so that its objects are merged in
// one world and edited in one document.
struct FileJob {
    std::string name;  // as given
    std::filesystem::path file;
    bool isTemplate = false;
    int sceneIndex = -1;
    std::vector<std::string> objects;  // paths of the objects with a merger, in request order
};

// Carries the exit status along with the message: 2 where the input is at fault, 1 where merging,
// matching or writing fails.
struct MergeError : std::runtime_error {
    int status;
    MergeError(const std::string& what, int s) : std::runtime_error(what), status(s) {}
};

// Reads the file whole. A parse failure is rethrown as MergeError so that it ends with status 2
// rather than the 1 of other exceptions.
Json readDocument(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MergeError("cannot read " + file.string(), 2);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    try {
        return parseJsonText(text, file.string());
    } catch (const std::exception& e) {
        throw MergeError(e.what(), 2);
    }
}

// Where a scene or template name leads.
FileJob locate(const std::filesystem::path& assets, const std::string& name) {
    FileJob job;
    job.name = name;
    const Json list = readDocument(assets / "scenes" / "scenes.json");
    if (list.contains("scenes") && list["scenes"].is_array())
        for (size_t i = 0; i < list["scenes"].size(); ++i)
            if (list["scenes"][i] == name) {
                job.sceneIndex = int(i);
                job.file = assets / "scenes" / (name + ".json");
                return job;
            }
    job.isTemplate = true;
    job.file = assets / "prefabs" / (name + ".json");
    // A name with a slash or backslash is refused, so the template lies directly in prefabs.
    if (name.find_first_of("/\\") != std::string::npos || !std::filesystem::exists(job.file))
        throw MergeError("'" + name + "' is neither a scene of the scene list nor a template (" + job.file.string() + ")", 2);
    return job;
}

// Child indices from the file's top down to `t`: the first is the root's place among the
// scene's roots (0 for a template's root).
std::vector<size_t> placeOf(const Transform& t, const World& world, const GameObject* templateRoot) {
    std::vector<size_t> place;
    const Transform* at = &t;
    // Indices are collected from the bottom up and reversed at the end: for the first child of a
    // template root's third child, 0 and 2 are collected here, 0 is added for the root, and the
    // result reads {0, 2, 0}.
    for (; at->parent() && &at->gameObject() != templateRoot; at = at->parent()) place.push_back(at->siblingIndex());
    if (!templateRoot) {
        // A scene's root has no parent to number it, so its position in world.roots() is counted.
        size_t index = 0;
        for (const auto& r : world.roots()) {
            if (r.get() == &at->gameObject()) break;
            ++index;
        }
        place.push_back(index);
    } else {
        place.push_back(0);
    }
    return {place.rbegin(), place.rend()};
}

// The node of the document at `place`, checked against the object's names on the way down.
Json& nodeAt(Json& doc, const std::vector<size_t>& place, const Transform& t, bool isTemplate) {
    std::vector<const GameObject*> chain;
    for (const Transform* at = &t; at; at = at->parent()) chain.insert(chain.begin(), &at->gameObject());
    // Cutting the chain to the length of `place` drops whatever stands above the template root, so
    // that chain[depth] and place[depth] speak of the same object.
    chain.erase(chain.begin(), chain.end() - long(place.size()));
    Json* node = isTemplate ? &doc["object"] : nullptr;
    for (size_t depth = 0; depth < place.size(); ++depth) {
        if (depth == 0 && !isTemplate) {
            Json& objects = doc["objects"];
            if (!objects.is_array() || place[0] >= objects.size()) node = nullptr;
            else node = &objects[place[0]];
        } else if (depth > 0) {
            Json* children = node && node->contains("children") ? &(*node)["children"] : nullptr;
            node = children && children->is_array() && place[depth] < children->size() ? &(*children)[place[depth]] : nullptr;
        }
        // Indices alone could lead to another node when the loaded world has more or fewer objects
        // than the file, so the name has to agree at every level before the node is handed out for
        // editing.
        if (!node || !node->is_object() || node->value("name", "") != chain[depth]->name())
            throw MergeError("'" + t.gameObject().path() + "' is not where the file has it (made while loading?)", 1);
    }
    return *node;
}

// Rebuilds the component array without the named types, keeping the order of the rest. Entries
// that are not objects are kept, and a node without "components" is left as it is.
void dropComponents(Json& node, std::initializer_list<const char*> types) {
    if (!node.contains("components")) return;
    Json kept = Json::array();
    for (Json& c : node["components"]) {
        bool drop = false;
        for (const char* type : types) drop = drop || (c.is_object() && c.value("type", "") == type);
        if (!drop) kept.push_back(std::move(c));
    }
    node["components"] = std::move(kept);
}

}  // namespace

int runMergeCommand(const std::filesystem::path& assets, const std::vector<std::string>& requests) {
    try {
        std::vector<FileJob> jobs;
        for (const std::string& r : requests) {
            const size_t colon = r.find(':');
            // The split is at the first colon, so later colons belong to the object path; "City:"
            // and ":Block" are both refused.
            if (colon == std::string::npos || colon == 0 || colon + 1 >= r.size())
                throw MergeError("--merge takes SCENE:OBJECT, not '" + r + "'", 2);
            const std::string name = r.substr(0, colon);
            // One job per name: two documents of the same file would each hold just their own
            // edits, and the second one written would discard the first's.
            auto it = std::find_if(jobs.begin(), jobs.end(), [&](const FileJob& j) { return j.name == name; });
            if (it == jobs.end()) {
                jobs.push_back(locate(assets, name));
                it = jobs.end() - 1;
            }
            it->objects.push_back(r.substr(colon + 1));
        }

        // Everything is merged first; files are written once every request has succeeded.
        struct Output {
            std::filesystem::path file;
            Json doc;
        };
        std::vector<Output> documents;
        std::vector<std::pair<std::filesystem::path, std::shared_ptr<const render::Mesh>>> meshes;
        for (const FileJob& job : jobs) {
            GameOptions options;
            options.assetsDir = assets;
            options.headless = true;
            Game game(options);
            World& world = game.world();
            GameObject* templateRoot = nullptr;
            if (job.isTemplate) {
                try {
                    PrefabRef prefab = game.assets().prefab(world, job.name);
                    templateRoot = world.instantiate(*prefab, Vec3(0), math::identity());
                } catch (const std::exception& e) {
                    throw MergeError(e.what(), 2);
                }
                if (!templateRoot) throw MergeError("template '" + job.name + "' could not be placed", 2);
                // The template is placed at the origin without rotation, and the merged node is
                // written without a transform; a scale of 1 keeps the root's space equal to the
                // world's.
                if (templateRoot->transform().localScale() != Vec3(1))
                    throw MergeError("template '" + job.name + "': its root must keep the scale 1", 2);
            } else if (!world.loadSceneNow(job.sceneIndex)) {
                throw MergeError(world.failure().value_or("scene '" + job.name + "' did not load"), 2);
            }
            Output out{job.file, readDocument(job.file)};
            for (const std::string& path : job.objects) {
                GameObject* holder = world.findPath(path, true);
                if (!holder) throw MergeError("no object '" + path + "' in " + job.file.string(), 2);
                auto* merger = holder->getComponent<MeshMerger>();
                if (!merger) throw MergeError("'" + path + "' in " + job.file.string() + " has no MeshMerger", 2);
                std::string error;
                std::vector<Transform*> sources;
                GameObject* merged = merger->merge(&error, &sources);
                if (!merged) throw MergeError(error, 1);

                const auto* filter = merged->getComponent<render::MeshFilter>();
                const auto* renderer = merged->getComponent<render::MeshRenderer>();
                std::filesystem::path meshFile;
                try {
                    meshFile = game.assets().file("meshes", filter->mesh->name(), ".mesh");
                } catch (const std::exception& e) {
                    throw MergeError(std::string("'") + path + "': " + e.what(), 2);
                }
                // Two merges with one mesh name would write the same file, the later replacing the
                // earlier. The list spans the jobs, so this is caught across files too.
                for (const auto& [file, mesh] : meshes)
                    if (file == meshFile) throw MergeError("two merges make the mesh " + meshFile.string(), 2);
                // The shared pointer keeps the mesh alive after this pass's Game is gone.
                meshes.emplace_back(meshFile, filter->mesh);

                // The sources lose what the merged object draws for them, the holder its merger.
                for (const Transform* s : sources)
                    dropComponents(nodeAt(out.doc, placeOf(*s, world, templateRoot), *s, job.isTemplate),
                                   {"MeshFilter", "MeshRenderer"});
                dropComponents(nodeAt(out.doc, placeOf(holder->transform(), world, templateRoot), holder->transform(),
                                      job.isTemplate),
                               {"MeshMerger"});
                Json materials = Json::array();
                // An empty slot becomes null instead of being skipped, so that the other materials
                // keep their positions.
                for (const auto& m : renderer->materials) materials.push_back(m ? Json(m->name()) : Json());
                Json node = {{"name", merged->name()},
                             {"components", Json::array({Json{{"type", "MeshFilter"}, {"mesh", filter->mesh->name()}},
                                                         Json{{"type", "MeshRenderer"}, {"materials", materials}}})}};
                // Appended at the end, so the indices of the existing nodes stay valid when the
                // next object is looked up.
                if (job.isTemplate) out.doc["object"]["children"].push_back(std::move(node));
                else out.doc["objects"].push_back(std::move(node));
                std::printf("%s:%s: %zu objects merged into '%s': %zu vertices, %zu triangles, %zu sub-meshes -> %s\n",
                            job.name.c_str(), path.c_str(), sources.size(), merged->name().c_str(),
                            filter->mesh->vertices().size(), filter->mesh->indices().size() / 3,
                            filter->mesh->subMeshCount(), meshFile.string().c_str());
            }
            documents.push_back(std::move(out));
        }

        std::filesystem::create_directories(assets / "meshes");
        // Meshes go first: if one cannot be saved, no document has yet been changed to refer to
        // it.
        for (const auto& [file, mesh] : meshes) {
            std::string error;
            if (!render::saveMesh(*mesh, file, &error)) throw MergeError(error, 1);
        }
        for (const Output& out : documents) {
            std::filesystem::path temp = out.file;
            // Written beside the target, as City.json.part for City.json, and renamed over it, so
            // that a failed write leaves the old file whole.
            temp += ".part";
            {
                std::ofstream f(temp, std::ios::binary | std::ios::trunc);
                f << out.doc.dump(1) << "\n";
                // Closed before the test, because buffered data may fail to reach the disk as late
                // as the close.
                f.close();
                if (!f) throw MergeError("cannot write " + temp.string(), 1);
            }
            std::filesystem::rename(temp, out.file);
        }
        return 0;
    } catch (const MergeError& e) {
        std::fprintf(stderr, "stormcity: --merge: %s\n", e.what());
        return e.status;
    } catch (const std::exception& e) {
        // What was not turned into a MergeError, such as a filesystem error from the rename,
        // counts as status 1.
        std::fprintf(stderr, "stormcity: --merge: %s\n", e.what());
        return 1;
    }
}

}  // namespace sc
