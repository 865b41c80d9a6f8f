#pragma once
// The runtime: the objects of the loaded scene and those kept across loads, the frame loop,
// scene loading by build index, finding, destroying, spawning templates, the clocks and the
// scheduler of timed routines. One World per running game (tests make their own).
//
// Frame order (README, "Runtime contract"):
//   physics steps (each: FixedUpdate, physics hooks) → input hooks → Start → main-thread work
//   → Update → due routines and delayed calls → LateUpdate → render hooks
//   → end of frame (deferred destroys, then a requested scene load).
// Start also runs, for components waiting for it, at the top of the frame and of each physics
// step: whatever the number of steps in a frame, nothing gets FixedUpdate or a contact callback
// before its Start.

#include "platform/core/Clock.h"
#include "platform/core/ComponentList.h"
#include "platform/core/Object.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Services.h"
#include "platform/core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace sc {

class World;

// A template that can be spawned: built by the data layer from a prefab file.
class Prefab {
public:
    explicit Prefab(std::string name) : name_(std::move(name)) {}
    virtual ~Prefab() = default;
    const std::string& name() const { return name_; }
    // Builds a detached copy (not yet in the scene: no lifecycle calls).
    virtual std::unique_ptr<GameObject> build(World& world) const = 0;

private:
    std::string name_;
};
using PrefabRef = std::shared_ptr<const Prefab>;

// Where scenes come from, by build index.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual int sceneCount() const = 0;
    virtual std::string sceneName(int index) const = 0;
    // Builds the scene's root objects detached from the world. On failure returns the message
    // (naming file, object path and field) and builds nothing.
    virtual std::optional<std::string> buildScene(World& world, int index,
                                                  std::vector<std::unique_ptr<GameObject>>& roots) = 0;
};

enum class FramePhase { Physics,
                        Input,
                        Render };

class World {
public:
    explicit World(const Services& services);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Services --------------------------------------------------------------------------
    const Services& services() const { return services_; }
    Log& log() const { return *services_.log; }
    Trace& trace() const { return *services_.trace; }
    Prefs& prefs() const { return *services_.prefs; }
    Analytics& analytics() const { return *services_.analytics; }
    System& system() const { return *services_.system; }
    ads::PrimaryAdsSdk& primaryAds() const { return *services_.primaryAds; }
    ads::SecondaryAdsSdk& secondaryAds() const { return *services_.secondaryAds; }
    MainThreadQueue& mainThread() const { return *services_.mainThread; }
    Input& input() const { return *services_.input; }
    Audio& audio() const { return *services_.audio; }
    // Null in bare worlds (some runtime tests); the game always has both.
    physics::PhysicsWorld* physics() const { return services_.physics; }
    nav::Navigation* navigation() const { return services_.navigation; }
    // The player's settings (camera sensitivity, volumes, graphics, frame cap); null in bare worlds.
    UserSettings* settings() const { return services_.settings; }
    Scheduler& scheduler() { return scheduler_; }
    void setOperations(OperationTable* table) { operations_ = table; }
    OperationTable* operations() const { return operations_; }

    // ---- Frames and time ---------------------------------------------------------------------
    // Runs one frame that advances the unscaled clock by `dt` seconds. The first frame of a
    // world is frame 0 at time 0 whatever `dt` says.
    void step(double dt);
    const Clock& clock() const { return clock_; }
    void setTimeScale(double scale);
    double timeScale() const { return clock_.timeScale; }
    void addHook(FramePhase phase, std::function<void()> hook);
    // How many components each per-frame hook list holds now: those enabled in the scene that
    // override it (and, until their first call, those not yet known not to).
    struct HookListSizes {
        size_t fixedUpdate = 0, update = 0, lateUpdate = 0;
    };
    HookListSizes hookListSizes() const {
        return {hookLists_[0].size(), hookLists_[1].size(), hookLists_[2].size()};
    }

    // ---- Objects -----------------------------------------------------------------------------
    // A new active root object in the scene (or under `parent`).
    GameObject& createObject(std::string name, Transform* parent = nullptr);
    // A detached object for loaders: no lifecycle calls until it is adopted.
    std::unique_ptr<GameObject> createDetached(std::string name);
    // Links a detached tree into the scene (under `parent` or as a root) and activates it.
    GameObject& adopt(std::unique_ptr<GameObject> root, Transform* parent = nullptr);
    GameObject* instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);

    // Destroy at the end of the frame, or at once. Destroying an object destroys its children.
    void destroy(GameObject& object, bool immediate = false);
    void destroy(Component& component, bool immediate = false);
    void dontDestroyOnLoad(GameObject& object);

    // ---- Systems' lists -------------------------------------------------------------------------
    // The list of components of type T that registered with the systems serving them (a T
    // adds itself in OnEnable and removes itself in OnDisable), in registration order. The
    // systems walk it instead of searching the scene.
    template <class T>
    Registered<T> registered() const {
        std::unique_ptr<ComponentList>& list = registered_[std::type_index(typeid(T))];
        if (!list) list = std::make_unique<ComponentList>();
        return Registered<T>(*list);
    }

    // ---- Finding (active objects only; in creation order / hierarchy order) -------------------
    // Each walks only the components of type T (an index built at the first search for T and
    // kept as components come and go), so game code may call them often.
    template <class T>
    T* findObjectOfType() const {
        for (Component* c : ofType<T>())
            if (!c->destroyed_ && c->object_->activeInHierarchy_) return static_cast<T*>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : ofType<T>())
            if (!c->destroyed_ && c->object_->activeInHierarchy_) out.push_back(static_cast<T*>(c));
        return out;
    }
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // "Root/Child/Grandchild"; inactive objects only with includeInactive.
    GameObject* findPath(std::string_view path, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // Every live component, in registration order (the inspector and the scenario runner use it).
    std::vector<Component*> allComponents() const;

    // ---- Scenes ------------------------------------------------------------------------------
    void setSceneSource(SceneSource* source) { source_ = source; }
    SceneSource* sceneSource() const { return source_; }
    // Loads at the end of this frame; a later request in the same frame wins.
    void loadScene(int buildIndex) { pendingScene_ = buildIndex; }
    // Loads now (before the first frame, or from tests). False (and failure() set) on error.
    bool loadSceneNow(int buildIndex);
    int activeSceneIndex() const { return activeScene_; }
    const std::string& activeSceneName() const { return activeSceneName_; }

    // ---- Fatal data errors -------------------------------------------------------------------
    // A bad scene or prefab met at run time: the app stops with status 2 after this frame.
    void fail(std::string message);
    const std::optional<std::string>& failure() const { return failure_; }

    // Called by objects and components; not for game code.
    int64_t nextInstanceId() { return ++lastInstanceId_; }
    void onAttached(Component& c);
    void onActiveChanged(GameObject& object);
    void onEnabledChanged(Component& c);
    void invokeLater(Component& c, std::string_view op, double delay);
    void reparent(GameObject& object, Transform* parent, bool worldPositionStays);

private:
    // Every registered component that is a T, in registration order (destroyed ones until the
    // end of the frame).
    template <class T>
    const std::vector<Component*>& ofType() const {
        static_assert(std::is_base_of_v<Component, T>, "only components are found by type");
        return typeIndex(typeid(T), [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    const std::vector<Component*>& typeIndex(const std::type_info& type, bool (*is)(const Component&)) const;
    // Whether `c` belongs in type index `i`, known once per class.
    bool inTypeIndex(const Component& c, size_t i) const;
    void link(GameObject& object, bool inScene);
    void adoptScene(std::vector<std::unique_ptr<GameObject>> built);
    void activateTree(GameObject& root);
    void activateTrees(const std::vector<GameObject*>& roots);
    void deactivateTree(GameObject& root);
    void destroyNow(GameObject& object);
    void destroyNow(Component& component);
    void teardown(GameObject& object);
    std::unique_ptr<GameObject> detach(GameObject& object);
    void runStarts();
    void endOfFrame();
    void registerComponent(Component& c);
    // Puts `c` into, or takes it out of, the per-frame hook lists after its enabled, active or
    // destroyed state may have changed.
    void updateHookLists(Component& c);
    template <class Call>
    void runHook(int list, Call call);

    Services services_;
    Scheduler scheduler_;
    OperationTable* operations_ = nullptr;
    SceneSource* source_ = nullptr;
    Clock clock_;
    bool firstFrameDone_ = false;
    double fixedAccumulator_ = 0;
    std::vector<std::function<void()>> hooks_[3];
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> components_;  // registered, in order; null where removed
    uint64_t nextOrder_ = 1;              // registration order of the next component
    int64_t lastInstanceId_ = 0;          // the last object's instance identifier
    // Enabled components in the scene for FixedUpdate, Update and LateUpdate, in that order.
    ComponentList hookLists_[3];
    static constexpr uint8_t kHookBits[3] = {Component::kFixedUpdateHook, Component::kUpdateHook,
                                             Component::kLateUpdateHook};
    // Lists built lazily by registered<T>() on a const world; by type.
    mutable std::unordered_map<std::type_index, std::unique_ptr<ComponentList>> registered_;
    // The finding indexes, built at the first search for a type (hence mutable).
    struct TypeIndex {
        bool (*is)(const Component&);
        std::vector<Component*> members;
    };
    mutable std::vector<TypeIndex> typeIndexes_;
    mutable std::unordered_map<std::type_index, size_t> typeIndexOf_;
    // Per concrete class (keyed by its type_info's address: a duplicate only costs a second
    // entry): for each type index, 0 not known yet, 1 a member, 2 not.
    mutable std::unordered_map<const std::type_info*, std::vector<uint8_t>> classMembership_;
    size_t removedComponents_ = 0;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<Ref<GameObject>> pendingDestroyObjects_;
    std::vector<Ref<Component>> pendingDestroyComponents_;
    std::vector<Ref<GameObject>> compactObjects_;  // objects holding destroyed components
    std::vector<std::unique_ptr<GameObject>> graveyardObjects_;
    std::vector<std::unique_ptr<Component>> graveyardComponents_;
    std::optional<int> pendingScene_;
    int activeScene_ = -1;
    std::string activeSceneName_;
    std::optional<std::string> failure_;
};

}  // namespace sc
