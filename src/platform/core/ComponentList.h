#pragma once
// A system's own list of the components it serves, kept in registration order (the order in
// which components joined the world, the same order findObjectsOfType gives), so that systems
// walk only what registered with them instead of searching the scene every frame.
//
// Components join and leave while the list is being walked (a component enabled, disabled or
// destroyed by another's Update). A walk then behaves as a walk over the whole scene in
// registration order would: one that leaves is not visited any more, one that joins is visited
// in this walk only if it comes after the one being visited now, and nobody is visited twice.
// Leaving marks the entry empty; empties are swept out when no walk is in progress.

#include "platform/core/Object.h"

#include <cstdint>
#include <vector>

namespace sc {

class ComponentList {
public:
    ComponentList() = default;
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;

    // Adds `c` in its registration place; nothing when it is there already. `c` must be in a
    // world (registered), else its place is unknown.
    void add(Component& c);
    // Takes `c` out; nothing when it is not there.
    void remove(Component& c);
    bool contains(const Component& c) const { return find(c) != kAbsent; }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }

    // Calls f(Component&) for each member in order; see above for members joining or leaving
    // meanwhile.
    template <class F>
    void forEach(F&& f) {
        Walk walk(*this);
        for (; walk.at < entries_.size(); ++walk.at)
            if (Component* c = entries_[walk.at].component) f(*c);
    }
    // The first member, or null.
    Component* first() const;
    // The first member for which pred(Component&) holds, or null; pred must not change the list.
    template <class P>
    Component* firstWhere(P&& pred) const {
        for (const Entry& e : entries_)
            if (e.component && pred(*e.component)) return e.component;
        return nullptr;
    }
    // The members now, in order (for callers that change the list while working through it and
    // must not see the change).
    std::vector<Component*> members() const;

private:
    static constexpr size_t kAbsent = SIZE_MAX;
    struct Entry {
        uint64_t order;
        Component* component;  // null: left
    };
    // A walk in progress; walks nest (a walk's callback may walk the same list).
    struct Walk {
        explicit Walk(ComponentList& l) : list(l), outer(l.walks_) {
            if (!outer) list.sweep();
            list.walks_ = this;
        }
        ~Walk() { list.walks_ = outer; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ComponentList& list;
        Walk* outer;
        size_t at = 0;
    };

    size_t find(const Component& c) const;
    void sweep();

    std::vector<Entry> entries_;
    size_t live_ = 0;
    size_t holes_ = 0;
    Walk* walks_ = nullptr;
};

// A list whose members are all of type T (added as T), walked as T.
template <class T>
class Registered {
public:
    explicit Registered(ComponentList& list) : list_(&list) {}
    void add(T& c) { list_->add(c); }
    void remove(T& c) { list_->remove(c); }
    bool contains(const T& c) const { return list_->contains(c); }
    size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    template <class F>
    void forEach(F&& f) {
        list_->forEach([&](Component& c) { f(static_cast<T&>(c)); });
    }
    T* first() const { return static_cast<T*>(list_->first()); }
    template <class P>
    T* firstWhere(P&& pred) const {
        return static_cast<T*>(list_->firstWhere([&](Component& c) { return pred(static_cast<T&>(c)); }));
    }
    std::vector<T*> members() const {
        std::vector<T*> out;
        for (Component* c : list_->members()) out.push_back(static_cast<T*>(c));
        return out;
    }

private:
    ComponentList* list_;
};

}  // namespace sc
