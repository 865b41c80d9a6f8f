#pragma once
// Scene objects, their transforms and the components on them.
//
// A GameObject owns its components and its children. It has a name, a tag and an active
// flag; it is active in the hierarchy when it and all its ancestors are active. Components
// get the lifecycle hooks of the runtime contract (README, "Runtime contract"):
//   Awake and OnEnable when the object first becomes active in the hierarchy,
//   Start once before the first Update, then FixedUpdate / Update / LateUpdate,
//   OnDisable when the object is deactivated (its timed routines stop), OnDestroy.

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/SourceLocation.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc {

class World;
class GameObject;
class Transform;
class Routine;
class RoutineHandle;
namespace physics {
class Collider;
struct Collision;
}  // namespace physics

class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    // ---- Lifecycle hooks (names as in the runtime contract) -------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // FixedUpdate, Update and LateUpdate are private below: the world calls them, and only
    // for the components that override them.
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // ---- Contact callbacks (after each physics step, enabled components only) -------------
    // `other` is the collider of the other object; its object and tag are other.gameObject().
    virtual void OnTriggerEnter(physics::Collider& other) { (void)other; }
    virtual void OnTriggerStay(physics::Collider& other) { (void)other; }
    virtual void OnTriggerExit(physics::Collider& other) { (void)other; }
    virtual void OnCollisionEnter(const physics::Collision& collision) { (void)collision; }
    virtual void OnCollisionStay(const physics::Collision& collision) { (void)collision; }
    virtual void OnCollisionExit(const physics::Collision& collision) { (void)collision; }

    // Called right after the component is added to its object, before fields are loaded
    // and before Awake. For platform components that mark their object (a UI canvas).
    virtual void onAttached() {}

    // ---- Where it sits -------------------------------------------------------------------
    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;  // inline below, after GameObject
    bool destroyed() const { return destroyed_; }
    bool started() const { return started_; }

    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    // ---- Timed routines and delayed calls --------------------------------------------------
    // Starts `routine` owned by this component: it runs at once up to its first wait and
    // stops when this component's object is deactivated or destroyed.
    // The inspector shows where it was started, or `name`.
    RoutineHandle startRoutine(Routine routine, SourceLocation where = SourceLocation::current());
    RoutineHandle startRoutine(Routine routine, std::string_view name,
                               SourceLocation where = SourceLocation::current());
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();
    // Calls the registered operation `op` of this component after `delay` seconds of game
    // time. Stops if the component is destroyed (not when it is merely deactivated).
    void invoke(std::string_view op, float delay);

    // ---- Shortcuts to the clock ----------------------------------------------------------
    float time() const;
    float deltaTime() const;
    float unscaledTime() const;

    std::weak_ptr<const void> lifetimeToken() const { return lifetime_.token(); }

private:
    friend class World;
    friend class GameObject;
    friend class Scheduler;
    friend class ComponentList;

    // The per-frame hooks. The world keeps a list of the enabled components for each and walks
    // only that. It learns who overrides a hook from these defaults: the first time one runs,
    // its bit is set and the component leaves that hook's list for good. No declaration to keep
    // in step, so no override can be missed; and as they are private, an override cannot call
    // them as a base (which would drop it from the list).
    enum : uint8_t { kFixedUpdateHook = 1,
                     kUpdateHook = 2,
                     kLateUpdateHook = 4 };
    virtual void FixedUpdate() { lacksHooks_ |= kFixedUpdateHook; }
    virtual void Update() { lacksHooks_ |= kUpdateHook; }
    virtual void LateUpdate() { lacksHooks_ |= kLateUpdateHook; }

    GameObject* object_ = nullptr;
    bool enabled_ = true;     // the component's own switch
    bool awoken_ = false;     // Awake has run
    bool onEnabled_ = false;  // OnEnable ran last (and OnDisable not since)
    bool started_ = false;    // Start has run
    bool destroyed_ = false;
    bool queuedForStart_ = false;      // waiting in the world's Start list
    uint8_t lacksHooks_ = 0;           // ...Hook bits: per-frame hooks it does not override
    uint8_t inHookLists_ = 0;          // ...Hook bits: the world's hook lists it is in now
    size_t registryIndex_ = SIZE_MAX;  // position in the world's component list
    uint64_t order_ = 0;               // registration order in its world, from 1; 0: not registered
    uint32_t routineHead_ = 0;         // first routine owned, in the scheduler's table (0 = none)
    uint32_t usedByRoutineHead_ = 0;   // first routine of another owner running a method of this one
    Lifetime lifetime_;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }
    Transform* parent() const { return parent_; }
    Transform& root();
    size_t childCount() const { return children_.size(); }
    Transform& child(size_t i) const;
    // A direct child by name, or a descendant by "a/b/c" path; null when absent.
    Transform* find(std::string_view path) const;
    size_t siblingIndex() const;

    // Re-parents under `parent` (null: to the scene root). With worldPositionStays the
    // object keeps its world pose; otherwise it keeps its local values.
    void setParent(Transform* parent, bool worldPositionStays = true);

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        touch();
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        touch();
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        touch();
    }
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) {
        localRotation_ = math::euler(e);
        touch();
    }
    // Changes with every write of the local values (even of the same values), and differs from
    // any other transform's, past or present: a watcher that kept it knows nothing was written
    // since without comparing the values.
    uint64_t stamp() const { return stamp_; }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& worldPosition);
    void setRotation(const Quat& worldRotation);
    void setPositionAndRotation(const Vec3& p, const Quat& q) {
        setPosition(p);
        setRotation(q);
    }
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(math::euler(e)); }

    Vec3 forward() const { return rotation() * math::kForward; }
    Vec3 right() const { return rotation() * math::kRight; }
    Vec3 up() const { return rotation() * math::kUp; }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
    Vec3 inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
    Vec3 transformDirection(const Vec3& d) const { return rotation() * d; }

    void translate(const Vec3& worldDelta) { setPosition(position() + worldDelta); }
    void rotate(const Vec3& eulerDegrees) { setLocalRotation(localRotation_ * math::euler(eulerDegrees)); }
    void lookAt(const Vec3& worldTarget, const Vec3& up = math::kUp) {
        setRotation(math::lookRotation(worldTarget - position(), up));
    }

    std::weak_ptr<const void> lifetimeToken() const;

private:
    friend class GameObject;
    friend class World;
    // Stamps come from a process-wide count handed out in blocks to each thread, so they are
    // unique without an atomic operation per write.
    static uint64_t nextStamp() {
        thread_local uint64_t next = 0, end = 0;
        if (next == end) {
            constexpr uint64_t kBlock = uint64_t(1) << 20;
            next = stampBlocks_.fetch_add(kBlock, std::memory_order_relaxed);
            end = next + kBlock;
        }
        return ++next;
    }
    void touch() { stamp_ = nextStamp(); }
    static inline std::atomic<uint64_t> stampBlocks_{0};

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;  // in child order; owned by their GameObjects
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t stamp_ = nextStamp();
};

class GameObject {
public:
    GameObject(World& world, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    World& world() const { return *world_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    // Collision layer, 0..31 (0 "Default", 2 "Ignore Raycast"; see platform/physics).
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    bool destroyed() const { return destroyed_; }
    // A number no other object of this world had or will have, counted up in creation order
    // from 1 (so the same scene gives the same numbers in every run).
    int64_t instanceId() const { return instanceId_; }
    // Hierarchy path from the scene root, "Canvas/MainPanel/Play".
    std::string path() const;

    // Objects under a UI root report their showing and hiding to the trace.
    bool underUiRoot() const;
    void setUiRoot(bool isRoot) { uiRoot_ = isRoot; }

    // Adds a component. On an object that is active in the hierarchy it is awoken and
    // enabled at once.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    Component& addComponent(std::unique_ptr<Component> component) { return attach(std::move(component)); }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth-first, this object first; inactive objects only with includeInactive.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (Transform* c : transform_.children_)
            if (auto* t = c->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->transform_.parent_ ? o->transform_.parent_->owner_ : nullptr)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    // Every live component, in the order added.
    std::vector<Component*> components() const;
    // Calls f(Component&) for every live component, in the order added, without a copy; f must
    // not add or remove components of this object.
    template <class F>
    void forEachComponent(F&& f) const {
        for (auto& c : components_)
            if (!c->destroyed_) f(*c);
    }

    // For loaders building a detached tree: appends `child` as the last child.
    GameObject& addDetachedChild(std::unique_ptr<GameObject> child);
    bool inScene() const { return inScene_; }

    std::weak_ptr<const void> lifetimeToken() const { return lifetime_.token(); }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    Component& attach(std::unique_ptr<Component> component);

    World* world_;
    int64_t instanceId_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set by the world when the object joins the scene
    bool destroyed_ = false;
    bool uiRoot_ = false;
    bool persistent_ = false;  // root kept across scene loads
    bool inScene_ = false;     // linked into the world (not being built by a loader)
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;  // owned children, same order as transform_.children_
    Lifetime lifetime_;
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return object_->getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return object_->getComponentInParent<T>();
}
inline Transform& Component::transform() const { return object_->transform(); }
inline bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && object_->activeInHierarchy_; }
inline std::weak_ptr<const void> Transform::lifetimeToken() const { return owner_->lifetimeToken(); }

}  // namespace sc
