// Base of everything that lives in a scene (game objects and components), and Ref<T>,
// the reference that reads as none once its target has been destroyed. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

class Object {
public:
    // The anchor is made with the object, so that taking a Ref in a frame never allocates.
    Object() : _anchor(new Anchor{this, 0}) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

private:
    template <typename T>
    friend class Ref;
    // Shared with every Ref to this object; outlives the object while Refs remain.
    struct Anchor {
        Object* target;
        std::uint32_t refs;
        // Recycled per thread, so that objects made and destroyed in play (a booster on
        // the head) allocate nothing for their anchors once the scene has settled.
        static void* operator new(std::size_t size);
        static void operator delete(void* p) noexcept;
    };
    Anchor* AnchorForRef() const { return _anchor; }
    Anchor* _anchor;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Bind(target); }
    Ref(T& target) { Bind(&target); }
    Ref(const Ref& o) : _anchor(o._anchor), _ptr(o._ptr) {
        if (_anchor) ++_anchor->refs;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) {
        Bind(o.Get());
    }
    Ref& operator=(const Ref& o) {
        if (this != &o) {
            Release();
            _anchor = o._anchor;
            _ptr = o._ptr;
            if (_anchor) ++_anchor->refs;
        }
        return *this;
    }
    Ref& operator=(T* target) {
        Release();
        Bind(target);
        return *this;
    }
    ~Ref() { Release(); }

    // The target, or null once it has been destroyed (or was never set).
    T* Get() const { return (_anchor && _anchor->target) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    template <typename U>
    friend class Ref;
    void Bind(T* target) {
        if (!target) return;
        _anchor = static_cast<const Object*>(target)->AnchorForRef();
        ++_anchor->refs;
        _ptr = target;
    }
    // GCC 12 takes the count going to zero in one inlined copy for a use after free in
    // another that still holds a count; the anchor is freed only by its last holder.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Release() {
        if (_anchor && --_anchor->refs == 0 && _anchor->target == nullptr) delete _anchor;
        _anchor = nullptr;
        _ptr = nullptr;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    Object::Anchor* _anchor = nullptr;
    T* _ptr = nullptr;
};
