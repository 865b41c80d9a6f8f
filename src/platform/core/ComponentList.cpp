#include "platform/core/ComponentList.h"

#include <algorithm>
#include <cassert>

namespace sc {

namespace {
template <class Entries>
auto placeOf(Entries& entries, uint64_t order) {
    return std::lower_bound(entries.begin(), entries.end(), order,
                            [](const auto& e, uint64_t o) { return e.order < o; });
}
}  // namespace

size_t ComponentList::find(const Component& c) const {
    // A component that left and joined again during a walk has an empty entry beside its live one.
    for (auto it = placeOf(entries_, c.order_); it != entries_.end() && it->order == c.order_; ++it)
        if (it->component == &c) return size_t(it - entries_.begin());
    return kAbsent;
}

void ComponentList::add(Component& c) {
    assert(c.order_ != 0 && "only components in a world have a registration place");
    // Most join at the end, in order (a scene coming alive); joining in the middle is re-enabling.
    size_t at = entries_.size();
    if (!entries_.empty() && entries_.back().order >= c.order_) {
        if (contains(c)) return;
        at = size_t(placeOf(entries_, c.order_) - entries_.begin());
    }
    entries_.insert(entries_.begin() + ptrdiff_t(at), Entry{c.order_, &c});
    ++live_;
    // Walks at or past the insertion point keep standing on the entry they were visiting.
    for (Walk* w = walks_; w; w = w->outer)
        if (at <= w->at) ++w->at;
}

void ComponentList::remove(Component& c) {
    const size_t at = find(c);
    if (at == kAbsent) return;
    entries_[at].component = nullptr;
    --live_;
    ++holes_;
    // Without walks, sweep once the empties outnumber the members (a list nobody walks stays small).
    if (!walks_ && holes_ > 16 && holes_ > live_) sweep();
}

void ComponentList::sweep() {
    if (holes_ == 0 || walks_) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.component; }),
                   entries_.end());
    holes_ = 0;
}

Component* ComponentList::first() const {
    for (const Entry& e : entries_)
        if (e.component) return e.component;
    return nullptr;
}

std::vector<Component*> ComponentList::members() const {
    std::vector<Component*> out;
    out.reserve(live_);
    for (const Entry& e : entries_)
        if (e.component) out.push_back(e.component);
    return out;
}

}  // namespace sc
