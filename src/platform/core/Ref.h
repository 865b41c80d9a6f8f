#pragma once
// References from one scene object or component to another.
//
// A Ref never dangles: it holds a weak lifetime token of its target, so once the target
// is destroyed (at once or at the end of the frame) the Ref reads as null. This is how
// scene fields, static `Instance` singletons and listeners refer to things they do not own.

#include <memory>
#include <type_traits>

namespace sc {

// Owned by every object and component; expiring it turns all Refs to the owner null.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    std::weak_ptr<const void> token() const { return token_; }
    bool alive() const { return token_ != nullptr; }
    void expire() { token_.reset(); }

private:
    std::shared_ptr<char> token_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }  // NOLINT: implicit like a pointer
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : target_(other.target_), token_(other.token_) {}

    void reset(T* target = nullptr) {
        target_ = target;
        token_ = target ? target->lifetimeToken() : std::weak_ptr<const void>{};
    }

    // The target, or null once it has been destroyed.
    T* get() const { return (target_ && !token_.expired()) ? target_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    template <class U>
    friend class Ref;
    T* target_ = nullptr;
    std::weak_ptr<const void> token_;
};

}  // namespace sc
