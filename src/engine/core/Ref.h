// Intrusive reference counting for nodes, actions and other engine objects.
//
// Lifetime rules:
//  - A new object starts with one reference. `autorelease()` hands that reference to the
//    frame's pool, which releases it when the frame ends: an object that nobody retained
//    by then is freed.
//  - Parents retain their children; lists that keep nodes (the play field's balls) retain
//    them through RefPtr. An object made with `new` and never autoreleased is handed to a
//    RefPtr with RefPtr<T>::adopt, which keeps its first reference instead of adding one.
//  - Removing a node from its parent moves the parent's reference into the pool instead of
//    releasing it at once, so a node removed inside a callback (touch, contact, action,
//    timer) stays valid until the frame ends.
#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++refCount_; }
    void release();
    // Hands one reference to the current frame's pool; returns this for chaining.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

private:
    uint32_t refCount_ = 1;
};

// Releases every autoreleased reference. The engine calls it once at the end of each frame.
void drainAutoreleasePool();

// A retaining pointer for engine objects kept in game containers.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }  // NOLINT: implicit on purpose
    RefPtr(const RefPtr& o) : p_(o.p_) {
        if (p_) p_->retain();
    }
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // Takes over the one reference a fresh object starts with (`new T` that is not
    // autoreleased): RefPtr<T>::adopt(new T(...)) holds the only reference.
    [[nodiscard]] static RefPtr adopt(T* fresh) {
        RefPtr r;
        r.p_ = fresh;
        return r;
    }
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

}  // namespace engine
