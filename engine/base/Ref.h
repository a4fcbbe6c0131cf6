#pragma once
// Intrusive reference counting. An object starts with one reference owned by its creator;
// autorelease() hands that reference to the pool, which releases it at the end of the frame.
#include <cstdint>
#include <memory>
#include <utility>

namespace eng {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    void release();
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

    // The flag weak handles watch: true while this object lives, false once it is destroyed.
    // Made on first use, so objects nobody watches pay nothing but a pointer.
    std::shared_ptr<const bool> lifeFlag() const;

private:
    uint32_t refCount_ = 1;
    mutable std::shared_ptr<bool> alive_;
};

// A non-owning handle that turns empty when its object is destroyed. Reads like the raw
// pointer it replaces (assignment from T*, comparison, conversion), so a static slot or a
// captured continuation can hold one where a raw pointer would dangle.
template <class T> class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) { *this = p; }
    WeakRef& operator=(T* p) {
        p_ = p;
        alive_ = p ? p->lifeFlag() : nullptr;
        return *this;
    }
    T* get() const { return alive_ && *alive_ ? p_ : nullptr; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    void reset() { *this = nullptr; }

private:
    T* p_ = nullptr;
    std::shared_ptr<const bool> alive_;
};

// Wraps a callback so that it runs only while `owner` lives; once the owner is destroyed the
// callback does nothing. For continuations kept in slots that outlive a scene or dialog.
template <class T, class F> auto whileAlive(T* owner, F&& f) {
    return [weak = WeakRef<T>(owner), f = std::forward<F>(f)](auto&&... args) {
        if (weak.get()) f(std::forward<decltype(args)>(args)...);
    };
}

// Owning smart pointer over Ref objects (retains on copy, releases on destruction).
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }
    RefPtr(const RefPtr& o) : p_(o.p_) { if (p_) p_->retain(); }
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) { T* t = p_; p_ = o.p_; o.p_ = t; return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { if (p_) p_->release(); p_ = nullptr; }

private:
    T* p_ = nullptr;
};

} // namespace eng
