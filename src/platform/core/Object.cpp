/*
 * Implements the scene graph's components, transforms and objects, and passes whatever concerns
 * the running scene to the World. Flags and local values are written here first; the World is then
 * told of enabling, activation and attachment, but only for objects already in the scene, so a
 * detached tree can be built without lifecycle calls. World poses are not stored: they are
 * computed from local values by walking up the parent chain. Timed routines go through the World's
 * scheduler.
 */
#include "platform/core/Object.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace sc {

// ---- Component -------------------------------------------------------------------------------

Component::~Component() = default;

World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_ && object_->inScene_) world().onEnabledChanged(*this);
}

RoutineHandle Component::startRoutine(Routine routine, SourceLocation where) {
    // Passes `where` on, so the recorded place stays the caller's and not this line.
    return startRoutine(std::move(routine), std::string_view{}, where);
}

RoutineHandle Component::startRoutine(Routine routine, std::string_view name, SourceLocation where) {
    if (destroyed_ || !object_->activeInHierarchy_) {
        // As on the engines this game was designed for: an inactive object cannot own a routine.
        world().log().warning("a timed routine cannot start on the inactive object " + object_->path());
        // `routine` still owns the coroutine, suspended before its first statement, so returning
        // destroys it without running any of its body.
        return {};
    }
    return world().scheduler().start(std::move(routine), this, name, where);
}

void Component::stopRoutine(const RoutineHandle& handle) { world().scheduler().stop(handle); }
void Component::stopAllRoutines() { world().scheduler().stopAll(*this); }
void Component::invoke(std::string_view op, float delay) { world().invokeLater(*this, op, delay); }

float Component::time() const { return float(world().clock().time); }
float Component::deltaTime() const { return float(world().clock().deltaTime); }
float Component::unscaledTime() const { return float(world().clock().unscaledTime); }

// ---- Transform -------------------------------------------------------------------------------

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform& Transform::child(size_t i) const { return *children_.at(i); }

Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        // For "a/b/c" the first pass takes "a" and leaves "b/c"; the last finds no slash, takes
        // "c" and empties the path, which ends the loop. An empty path returns this transform
        // itself.
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first match in child order wins. Destroyed children are skipped, so a live one with
        // the same name can still be found.
        for (Transform* c : at->children_)
            if (c->owner_->name() == name && !c->owner_->destroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

size_t Transform::siblingIndex() const {
    // Roots have no sibling list here, so each of them reports 0.
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return size_t(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    owner_->world().reparent(*owner_, parent, worldPositionStays);
}

Mat4 Transform::localToWorld() const {
    // Applied right to left: scale, then rotation, then translation. Another order would let scale
    // or rotation distort the offset.
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorld() * m : m;
}

Vec3 Transform::position() const {
    return parent_ ? Vec3(parent_->localToWorld() * Vec4(localPosition_, 1)) : localPosition_;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// Multiplies scales per axis and ignores rotations: parent (2,1,1) with local (3,1,1) gives
// (6,1,1).
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

void Transform::setPosition(const Vec3& p) {
    // Undoes the parent's whole matrix, scale included: under an unrotated parent at x = 10 with
    // scale 2, world x = 14 is stored as 2.
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch();
}

void Transform::setRotation(const Quat& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    touch();
}

// ---- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name)
    : world_(&world), instanceId_(world.nextInstanceId()), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (inScene_ && !destroyed_) world_->onActiveChanged(*this);
}

std::string GameObject::path() const {
    std::string out = name_;
    for (const Transform* t = transform_.parent_; t; t = t->parent_) out = t->owner_->name_ + "/" + out;
    return out;
}

bool GameObject::underUiRoot() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_ ? o->transform_.parent_->owner_ : nullptr)
        if (o->uiRoot_) return true;
    return false;
}

std::vector<Component*> GameObject::components() const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (!c->destroyed_) out.push_back(c.get());
    return out;
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // Set before onAttached(), which may already use gameObject().
    c.object_ = this;
    components_.push_back(std::move(component));
    c.onAttached();
    if (inScene_) world_->onAttached(c);
    return c;
}

GameObject& GameObject::addDetachedChild(std::unique_ptr<GameObject> child) {
    GameObject& c = *child;
    // The parent link, the transform list and the owning list must change together, keeping both
    // lists in the same order.
    c.transform_.parent_ = &transform_;
    transform_.children_.push_back(&c.transform_);
    children_.push_back(std::move(child));
    return c;
}

}  // namespace sc
