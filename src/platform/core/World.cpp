/*
 * Drives the object tree through frames: step() advances the clocks, runs the waiting Starts, the
 * physics steps, the component hooks and the scheduler, and ends with deferred destruction and
 * scene loading. Activating, attaching or enabling a component puts it in the hook lists and the
 * start queue; Start itself comes later, from runStarts(). Flags on the component record which
 * lifecycle calls it has had. Those calls may re-enter the world, so flags are set before the
 * call, state is checked again after it, and loops that run callbacks go by index or over a copy.
 * Destroyed objects and components keep their memory until endOfFrame().
 */
#include "platform/core/World.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Trace.h"

#include <algorithm>
#include <cassert>

namespace sc {

namespace {
// Goes by each object's own switch, because the hierarchy flags are not set yet at this point.
// Parents come before children, and an object switched off hides its whole subtree.
void collectActivating(GameObject& o, std::vector<GameObject*>& out) {
    if (!o.activeSelf() || o.destroyed()) return;
    out.push_back(&o);
    for (size_t i = 0; i < o.transform().childCount(); ++i) collectActivating(o.transform().child(i).gameObject(), out);
}
// Goes by the hierarchy flag, which must still be set: deactivateTree() collects first and clears
// the flags afterwards.
void collectActive(GameObject& o, std::vector<GameObject*>& out) {
    if (!o.activeInHierarchy()) return;
    out.push_back(&o);
    for (size_t i = 0; i < o.transform().childCount(); ++i) collectActive(o.transform().child(i).gameObject(), out);
}
}  // namespace

// The handler reads the operation table when a delayed call falls due, so setOperations() may come
// after construction. Delayed calls pass an empty Value, and a failed one is logged without
// stopping the frame.
World::World(const Services& services) : services_(services), scheduler_(services.log) {
    assert(services_.log && services_.trace && services_.mainThread);
    scheduler_.setCallHandler([this](Component& target, const std::string& op) {
        std::string error;
        if (!operations_ || !operations_->callOperation(target, op, Value{}, &error))
            log().error("delayed call of '" + op + "' on " + target.gameObject().path() + " failed: " +
                        (error.empty() ? std::string("no operation table") : error));
    });
}

World::~World() {
    // Shut down like an unload: every component gets OnDisable and OnDestroy.
    while (!roots_.empty()) {
        // Picks the last root anew each round, since an OnDestroy may add or remove roots. A root
        // already marked destroyed must be detached here: destroyNow() returns at once for it, and
        // the loop would never end.
        GameObject& last = *roots_.back();
        if (!last.destroyed_) destroyNow(last);
        else graveyardObjects_.push_back(detach(last));
    }
    graveyardObjects_.clear();
    graveyardComponents_.clear();
}

void World::addHook(FramePhase phase, std::function<void()> hook) { hooks_[int(phase)].push_back(std::move(hook)); }

void World::setTimeScale(double scale) {
    // Setting the scale it already has leaves no trace record.
    if (scale == clock_.timeScale) return;
    clock_.timeScale = scale;
    trace().record("timescale", Json{{"value", scale}});
}

// ---- The frame -------------------------------------------------------------------------------

void World::step(double dt) {
    // The flag is set only at the end of the first frame, so that whole frame runs with zero
    // deltas.
    if (!firstFrameDone_) dt = 0;
    clock_.unscaledDeltaTime = dt;
    clock_.unscaledTime += dt;
    // With dt 0.02 and scale 0.5 the game time moves 0.01. With scale 0 the accumulator below
    // gains nothing, so physics stands still while Update and the render hooks go on.
    clock_.deltaTime = dt * clock_.timeScale;
    clock_.time += clock_.deltaTime;
    scheduler_.beginFrame(clock_.time, clock_.unscaledTime);

    // A component starts before its first FixedUpdate or contact callback, however many physics
    // steps the frame holds: one activated in a step's callbacks starts before the next step,
    // one activated since the last frame before this frame's physics.
    runStarts();
    fixedAccumulator_ += clock_.deltaTime;
    // Whole steps are taken out and the rest carries over: were the step 0.02, a frame of 0.05
    // would run two and keep 0.01. The small tolerance keeps rounding from pushing a due step into
    // the next frame; it can leave the accumulator a hair below zero.
    while (fixedAccumulator_ >= Clock::kFixedStep - 1e-9) {
        fixedAccumulator_ -= Clock::kFixedStep;
        clock_.fixedTime += Clock::kFixedStep;
        runStarts();
        runHook(0, [](Component& c) { c.FixedUpdate(); });
        for (auto& hook : hooks_[int(FramePhase::Physics)]) hook();
    }

    for (auto& hook : hooks_[int(FramePhase::Input)]) hook();
    // Picks up what the physics and input hooks activated, so that it starts before this frame's
    // Update.
    runStarts();
    mainThread().drain();
    runHook(1, [](Component& c) { c.Update(); });
    scheduler_.runDue(clock_.time, clock_.unscaledTime);
    runHook(2, [](Component& c) { c.LateUpdate(); });
    for (auto& hook : hooks_[int(FramePhase::Render)]) hook();
    // Runs before the frame count goes up, so OnDestroy, and Awake in a newly loaded scene, still
    // see this frame's number.
    endOfFrame();
    firstFrameDone_ = true;
    ++clock_.frameCount;
}

template <class Call>
void World::runHook(int list, Call call) {
    // Registration order, as a walk over the whole scene would go; who joins or leaves during
    // the walk is handled by the list (ComponentList.h).
    const uint8_t bit = kHookBits[list];
    hookLists_[list].forEach([&](Component& c) {
        // The list can hold components that have not started: they join it on activation, while
        // Start waits for runStarts().
        if (!c.started_ || !c.isActiveAndEnabled()) return;
        call(c);
        if (c.lacksHooks_ & bit) updateHookLists(c);  // it ran the default: not overridden
    });
}

// Compares what should be with what inHookLists_ records, so it can be called after any change of
// state, and repeated calls neither add nor remove twice. Being live takes four things: enabled,
// not destroyed, active in the hierarchy and linked into the scene.
void World::updateHookLists(Component& c) {
    const bool live = c.enabled_ && !c.destroyed_ && c.object_->activeInHierarchy_ && c.object_->inScene_;
    for (int i = 0; i < 3; ++i) {
        const uint8_t bit = kHookBits[i];
        const bool wanted = live && !(c.lacksHooks_ & bit);
        if (wanted && !(c.inHookLists_ & bit)) {
            hookLists_[i].add(c);
            c.inHookLists_ |= bit;
        } else if (!wanted && (c.inHookLists_ & bit)) {
            hookLists_[i].remove(c);
            c.inHookLists_ &= uint8_t(~bit);
        }
    }
}

// The stored index is the component's slot in components_, which destruction uses to empty it
// without a search. An order number already given is kept. Type indexes that exist by now are
// extended here; later ones are filled from components_ when built.
void World::registerComponent(Component& c) {
    c.registryIndex_ = components_.size();
    if (c.order_ == 0) c.order_ = nextOrder_++;
    components_.push_back(&c);
    for (size_t i = 0; i < typeIndexes_.size(); ++i)
        if (inTypeIndex(c, i)) typeIndexes_[i].members.push_back(&c);
}

bool World::inTypeIndex(const Component& c, size_t i) const {
    std::vector<uint8_t>& known = classMembership_[&typeid(c)];
    // A class first seen with two indexes has two entries. When a third index appears the list
    // grows to three, the new entry is 0, and only that one needs the type test.
    if (known.size() <= i) known.resize(typeIndexes_.size(), 0);
    if (known[i] == 0) known[i] = typeIndexes_[i].is(c) ? 1 : 2;
    return known[i] == 1;
}

// Builds the index for a type at the first search and returns the kept one afterwards. The
// reference points into typeIndexes_, which a first search for another type can reallocate, so it
// must not be held across one.
const std::vector<Component*>& World::typeIndex(const std::type_info& type, bool (*is)(const Component&)) const {
    auto [it, added] = typeIndexOf_.try_emplace(std::type_index(type), typeIndexes_.size());
    if (!added) return typeIndexes_[it->second].members;
    typeIndexes_.push_back(TypeIndex{is, {}});
    const size_t i = typeIndexes_.size() - 1;
    // Walking components_ gives registration order, the same order that later additions keep. Null
    // slots belong to components already destroyed.
    for (Component* c : components_)
        if (c && !c->destroyed_ && inTypeIndex(*c, i)) typeIndexes_[i].members.push_back(c);
    return typeIndexes_[i].members;
}

void World::runStarts() {
    std::vector<Ref<Component>> batch;
    // Swapping empties the queue first, so a component activated inside a Start goes into a new
    // batch and waits for the next runStarts().
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
        Component* c = ref.get();
        if (!c || c->started_) continue;
        if (!c->isActiveAndEnabled()) {
            c->queuedForStart_ = false;  // queued again when it is enabled or its object activated
            continue;
        }
        c->queuedForStart_ = false;
        // Set before the call, so that whatever Start does to its own component, such as disabling
        // and enabling it, cannot queue a second Start.
        c->started_ = true;
        c->Start();
    }
}

void World::endOfFrame() {
    // The requests are moved out before any callback runs. An object whose destruction is asked
    // for during this loop waits for the end of the next frame; a component asked for here still
    // goes in this one, as its list is taken later.
    auto objects = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (auto& ref : objects)
        if (GameObject* o = ref.get()) destroyNow(*o);
    auto components = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (auto& ref : components)
        if (Component* c = ref.get()) destroyNow(*c);

    if (pendingScene_) {
        const int index = *pendingScene_;
        // Cleared before loading, so a loadScene() called from an Awake of the new scene is kept
        // for the end of the next frame.
        pendingScene_.reset();
        loadSceneNow(index);
    }
    for (auto& ref : compactObjects_)
        if (GameObject* o = ref.get()) {
            // An object appears once per component destroyed on it. The first visit moves out all
            // of its destroyed components and erases the empty slots, so further visits find
            // nothing to do.
            auto& list = o->components_;
            for (auto& c : list)
                if (c->destroyed_) graveyardComponents_.push_back(std::move(c));
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        }
    compactObjects_.clear();
    if (removedComponents_ > 0)  // before the destroyed ones are freed
        for (TypeIndex& index : typeIndexes_)
            std::erase_if(index.members, [](const Component* c) { return c->destroyed_; });
    graveyardObjects_.clear();
    graveyardComponents_.clear();
    if (removedComponents_ > 0) {
        // Closes the gaps in place and keeps the order: A, null, B becomes A, B, and B's index
        // changes from 2 to 1. The index must follow, or a later destruction would miss the
        // component's slot.
        size_t w = 0;
        for (Component* c : components_)
            if (c) {
                c->registryIndex_ = w;
                components_[w++] = c;
            }
        components_.resize(w);
        removedComponents_ = 0;
    }
}

// ---- Objects ---------------------------------------------------------------------------------

GameObject& World::createObject(std::string name, Transform* parent) {
    return adopt(createDetached(std::move(name)), parent);
}

std::unique_ptr<GameObject> World::createDetached(std::string name) {
    return std::make_unique<GameObject>(*this, std::move(name));
}

// Registers depth first, an object's components before those of its children, which fixes the
// order searches return them in. The scene flag has to be set before activation, because
// updateHookLists() keeps components outside the scene out of the lists.
void World::link(GameObject& object, bool inScene) {
    object.inScene_ = inScene;
    for (auto& c : object.components_)
        if (!c->destroyed_) registerComponent(*c);
    for (auto& child : object.children_) link(*child, inScene);
}

// The tree is placed and registered before it is activated, so its Awake calls can already find
// it. Under an inactive parent it gets no lifecycle calls until that parent becomes active.
GameObject& World::adopt(std::unique_ptr<GameObject> root, Transform* parent) {
    GameObject& object = *root;
    if (parent) {
        parent->gameObject().addDetachedChild(std::move(root));
    } else {
        object.transform_.parent_ = nullptr;
        roots_.push_back(std::move(root));
    }
    link(object, true);
    const bool parentActive = !parent || parent->gameObject().activeInHierarchy_;
    if (parentActive && object.activeSelf_) activateTree(object);
    return object;
}

void World::adoptScene(std::vector<std::unique_ptr<GameObject>> built) {
    // Every object of the scene is there (and findable) before the first Awake runs.
    std::vector<GameObject*> active;
    for (auto& root : built) {
        GameObject& object = *root;
        object.transform_.parent_ = nullptr;
        roots_.push_back(std::move(root));
        link(object, true);
        if (object.activeSelf_) active.push_back(&object);
    }
    activateTrees(active);
}

// Position and rotation are in world space. They are turned into local values before adoption, so
// Awake already sees the final place. Under an unrotated, unscaled parent at x = 10, a position of
// x = 12 becomes local x = 2. Returns null when the prefab builds nothing.
GameObject* World::instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent) {
    std::unique_ptr<GameObject> root = prefab.build(*this);
    if (!root) return nullptr;
    Transform& t = root->transform_;
    if (parent) {
        t.localPosition_ = parent->inverseTransformPoint(position);
        t.localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * rotation);
    } else {
        t.localPosition_ = position;
        t.localRotation_ = glm::normalize(rotation);
    }
    t.touch();
    return &adopt(std::move(root), parent);
}

void World::activateTree(GameObject& root) { activateTrees({&root}); }

void World::activateTrees(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> objects;
    for (GameObject* root : roots) collectActivating(*root, objects);
    // Active at once, all of them: a component that started before (reactivated) gets this
    // frame's remaining hooks, whatever Awake or OnEnable of the others do.
    for (GameObject* o : objects) {
        o->activeInHierarchy_ = true;
        for (auto& c : o->components_) updateHookLists(*c);
    }
    for (GameObject* o : objects) {
        // By index and with the size read each time, since Awake or OnEnable may add components to
        // this object. One added that way has had its calls from onAttached(), and its flags keep
        // them from being repeated here.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            // An earlier callback may have destroyed or switched off this object; its remaining
            // components then get no calls from this pass.
            if (o->destroyed_ || !o->activeInHierarchy_) break;
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            // Awake comes once in a component's life. Reactivating an object brings only OnEnable,
            // plus a Start if none has run yet.
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            if (c->destroyed_ || o->destroyed_ || !o->activeInHierarchy_) continue;
            if (c->enabled_ && !c->onEnabled_) {
                c->onEnabled_ = true;
                c->OnEnable();
            }
            // The queued flag keeps a component that is switched off and on again before its Start
            // from entering the queue twice.
            if (!c->started_ && !c->queuedForStart_ && c->enabled_ && !c->destroyed_) {
                c->queuedForStart_ = true;
                pendingStart_.emplace_back(c);
            }
        }
    }
}

void World::deactivateTree(GameObject& root) {
    std::vector<GameObject*> objects;
    collectActive(root, objects);
    // The flags of the whole tree are cleared before the first OnDisable, so a callback that looks
    // at any object of the tree sees it inactive.
    for (GameObject* o : objects) {
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) updateHookLists(*c);
    }
    for (GameObject* o : objects)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            if (c->onEnabled_) {
                c->onEnabled_ = false;
                c->OnDisable();
            }
            // Done for disabled components too. Disabling a component on its own goes through
            // onEnabledChanged(), which makes no such call.
            scheduler_.stopAll(*c);
        }
}

// Does for one new component what activateTrees() does for a tree. On an inactive object it only
// registers; Awake then comes from activateTrees() when the object is activated.
void World::onAttached(Component& c) {
    registerComponent(c);
    GameObject& o = c.gameObject();
    if (!o.activeInHierarchy_) return;
    updateHookLists(c);
    c.awoken_ = true;
    c.Awake();
    // Awake may have destroyed the component or switched its object off, and then neither OnEnable
    // nor Start may follow.
    if (c.destroyed_ || !o.activeInHierarchy_) return;
    if (c.enabled_) {
        c.onEnabled_ = true;
        c.OnEnable();
    }
    if (!c.started_ && !c.queuedForStart_ && c.enabled_ && !c.destroyed_) {
        c.queuedForStart_ = true;
        pendingStart_.emplace_back(&c);
    }
}

void World::onActiveChanged(GameObject& object) {
    Transform* parent = object.transform_.parent_;
    const bool shouldBeActive = object.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // Records the object's own switch, not the outcome: switching on a child of an inactive parent
    // is recorded as active although nothing is activated.
    if (object.underUiRoot()) trace().record("ui", Json{{"object", object.path()}, {"active", object.activeSelf_}});
    if (shouldBeActive && !object.activeInHierarchy_) activateTree(object);
    else if (!shouldBeActive && object.activeInHierarchy_) deactivateTree(object);
}

void World::onEnabledChanged(Component& c) {
    updateHookLists(c);
    // Before Awake there is nothing to tell the component; activateTrees() reads enabled_ once
    // Awake has run.
    if (c.destroyed_ || !c.gameObject().activeInHierarchy_ || !c.awoken_) return;
    if (c.enabled_ && !c.onEnabled_) {
        c.onEnabled_ = true;
        c.OnEnable();
        if (!c.started_ && !c.queuedForStart_) {
            c.queuedForStart_ = true;
            pendingStart_.emplace_back(&c);
        }
    } else if (!c.enabled_ && c.onEnabled_) {
        c.onEnabled_ = false;
        c.OnDisable();
    }
}

void World::invokeLater(Component& c, std::string_view op, double delay) {
    scheduler_.scheduleCall(c, std::string(op), delay);
}

void World::reparent(GameObject& object, Transform* parent, bool worldPositionStays) {
    if (object.transform_.parent_ == parent) return;
    if (object.destroyed_ || (parent && parent->gameObject().destroyed_)) return;  // nothing to move, or no place
    // Walks up from the new parent. Moving A under its grandchild C visits C, then B, then A, and
    // stops there: the move would make a loop cut off from the roots.
    for (Transform* p = parent; p; p = p->parent_)
        if (p == &object.transform_) return;  // never under its own descendant
    // Taken while the old parent is still in place; after the move the same calls would work from
    // the new one.
    const Vec3 position = object.transform_.position();
    const Quat rotation = object.transform_.rotation();
    const bool wasActive = object.activeInHierarchy_;
    std::unique_ptr<GameObject> owned = detach(object);
    if (parent) {
        parent->gameObject().addDetachedChild(std::move(owned));
        // Only roots are looked at when a scene is replaced, so a child shares its root's fate.
        // Moving it back to the top does not restore the mark.
        object.persistent_ = false;
    } else {
        roots_.push_back(std::move(owned));
    }
    if (worldPositionStays) object.transform_.setPositionAndRotation(position, rotation);
    if (!object.inScene_) return;
    const bool nowActive = object.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    if (nowActive && !wasActive) activateTree(object);
    else if (!nowActive && wasActive) deactivateTree(object);
}

// Hands ownership to the caller, who must store the object or it is freed on the spot. The owning
// list and the parent's list of transforms are changed together. Null means that no list held the
// object.
std::unique_ptr<GameObject> World::detach(GameObject& object) {
    std::unique_ptr<GameObject> owned;
    if (Transform* parent = object.transform_.parent_) {
        GameObject& p = parent->gameObject();
        auto it = std::find_if(p.children_.begin(), p.children_.end(), [&](auto& c) { return c.get() == &object; });
        if (it != p.children_.end()) {
            owned = std::move(*it);
            p.children_.erase(it);
        }
        auto& ts = parent->children_;
        ts.erase(std::remove(ts.begin(), ts.end(), &object.transform_), ts.end());
        object.transform_.parent_ = nullptr;
    } else {
        auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& c) { return c.get() == &object; });
        if (it != roots_.end()) {
            owned = std::move(*it);
            roots_.erase(it);
        }
    }
    return owned;
}

// A deferred request may be made twice, or be overtaken by an immediate one: destroyNow() skips
// what is already destroyed.
void World::destroy(GameObject& object, bool immediate) {
    if (immediate) destroyNow(object);
    else pendingDestroyObjects_.emplace_back(&object);
}

void World::destroy(Component& component, bool immediate) {
    if (immediate) destroyNow(component);
    else pendingDestroyComponents_.emplace_back(&component);
}

void World::teardown(GameObject& object) {
    // By index: an OnDestroy may add components or children (they are torn down too).
    object.destroyed_ = true;
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->destroyed_) continue;
        scheduler_.stopAll(*c);
        scheduler_.stopRoutinesUsing(*c);
        c->destroyed_ = true;
        updateHookLists(*c);
        // A component that never had Awake, because its object was never active, gets no OnDestroy
        // either.
        if (c->awoken_) c->OnDestroy();
        c->lifetime_.expire();
        if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c) {
            // The slot is emptied, not erased, so that the indexes of the other components stay
            // right until endOfFrame() closes the gaps.
            components_[c->registryIndex_] = nullptr;
            ++removedComponents_;
        }
    }
    for (size_t i = 0; i < object.children_.size(); ++i) teardown(*object.children_[i]);
    object.lifetime_.expire();
}

void World::destroyNow(GameObject& object) {
    if (object.destroyed_) return;
    // Deactivation comes first, so the whole tree gets its OnDisable calls before the first
    // OnDestroy.
    if (object.activeInHierarchy_) deactivateTree(object);
    teardown(object);
    // The memory moves to the graveyard instead of being freed, because one of the object's own
    // methods may be what called this.
    if (std::unique_ptr<GameObject> owned = detach(object)) graveyardObjects_.push_back(std::move(owned));
}

void World::destroyNow(Component& c) {
    if (c.destroyed_) return;
    if (c.onEnabled_) {
        c.onEnabled_ = false;
        c.OnDisable();
    }
    scheduler_.stopAll(c);
    scheduler_.stopRoutinesUsing(c);
    // Marked before OnDestroy, so a nested request to destroy the same component returns at the
    // guard above.
    c.destroyed_ = true;
    updateHookLists(c);
    if (c.awoken_) c.OnDestroy();
    c.lifetime_.expire();
    if (c.registryIndex_ < components_.size() && components_[c.registryIndex_] == &c) {
        components_[c.registryIndex_] = nullptr;
        ++removedComponents_;
    }
    // It stays in its object's list until the end of the frame: it may be on the call stack
    // now, and loops over the object's components must not shift under it.
    compactObjects_.emplace_back(&c.gameObject());
}

// Marks the root of the tree, so asking for a child keeps its parents and siblings as well.
void World::dontDestroyOnLoad(GameObject& object) { object.transform_.root().gameObject().persistent_ = true; }

// ---- Finding ---------------------------------------------------------------------------------

namespace {
// Depth first, a parent before its children and siblings in order. An inactive object ends the
// search of its branch, since nothing below it can be active.
GameObject* findTagged(GameObject& o, std::string_view tag) {
    if (!o.activeInHierarchy() || o.destroyed()) return nullptr;
    if (o.compareTag(tag)) return &o;
    for (size_t i = 0; i < o.transform().childCount(); ++i)
        if (GameObject* hit = findTagged(o.transform().child(i).gameObject(), tag)) return hit;
    return nullptr;
}
void findAllTagged(GameObject& o, std::string_view tag, std::vector<GameObject*>& out) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    if (o.compareTag(tag)) out.push_back(&o);
    for (size_t i = 0; i < o.transform().childCount(); ++i) findAllTagged(o.transform().child(i).gameObject(), tag, out);
}
}  // namespace

GameObject* World::findWithTag(std::string_view tag) const {
    for (auto& r : roots_)
        if (GameObject* hit = findTagged(*r, tag)) return hit;
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& r : roots_) findAllTagged(*r, tag, out);
    return out;
}

// For "A/B/C" the roots are matched against "A" and the transform is asked for "B/C". Roots may
// share a name, so when one lacks the rest of the path, or its match is inactive and not wanted,
// the search goes on to the next.
GameObject* World::findPath(std::string_view path, bool includeInactive) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first || r->destroyed()) continue;
        Transform* t = &r->transform();
        if (slash != std::string_view::npos) t = t->find(path.substr(slash + 1));
        if (t && (includeInactive || t->gameObject().activeInHierarchy())) return &t->gameObject();
    }
    return nullptr;
}

// Includes disabled components and those on inactive objects, unlike the searches by type or tag.
std::vector<Component*> World::allComponents() const {
    std::vector<Component*> out;
    for (Component* c : components_)
        if (c && !c->destroyed_) out.push_back(c);
    return out;
}

// ---- Scenes ----------------------------------------------------------------------------------

bool World::loadSceneNow(int buildIndex) {
    if (!source_ || buildIndex < 0 || buildIndex >= source_->sceneCount()) {
        fail("no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    std::vector<std::unique_ptr<GameObject>> built;
    // The new scene is built in full before the old one is touched, so a failed build leaves the
    // running scene as it was.
    if (auto error = source_->buildScene(*this, buildIndex, built)) {
        fail(*error);
        return false;
    }
    // Gathered first, because destroyNow() takes roots out of the list being walked.
    std::vector<GameObject*> old;
    for (auto& r : roots_)
        if (!r->persistent_) old.push_back(r.get());
    for (GameObject* o : old) destroyNow(*o);
    // Set between the two scenes: OnDestroy in the old one still reads the old index, Awake in the
    // new one reads the new.
    activeScene_ = buildIndex;
    activeSceneName_ = source_->sceneName(buildIndex);
    adoptScene(std::move(built));
    trace().record("scene", Json{{"index", buildIndex}, {"name", activeSceneName_}});
    return true;
}

void World::fail(std::string message) {
    log().error(message);
    // The first failure is the one kept; later ones are only logged.
    if (!failure_) failure_ = std::move(message);
}

}  // namespace sc
