// A callable with fixed inline storage: never touches the heap, so events, tweens and
// delayed calls can keep callbacks without allocating in the frame. A callable larger
// than the buffer is a compile error, not a silent allocation. Copyable when what it
// holds is; copying one that holds a move-only callable traps.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <typename Signature, std::size_t Capacity = 48>
class InplaceFunction;

// Type-erased callable: the object lives in _storage, and _ops points to a table of functions that
// know its real type. _ops is null exactly when nothing is held, and every member relies on that.
template <typename R, typename... Args, std::size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() noexcept = default;
    InplaceFunction(std::nullptr_t) noexcept {}

    // Excluding InplaceFunction itself keeps a copy of a non-const one on the copy constructor
    // instead of wrapping it as a callable. A callable with the wrong signature drops out of
    // overload resolution here.
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InplaceFunction> &&
                                          std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
    InplaceFunction(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= Capacity, "callable too large for InplaceFunction; raise Capacity");
        static_assert(alignof(Fn) <= alignof(std::max_align_t), "over-aligned callable");
        ::new (static_cast<void*>(_storage)) Fn(std::forward<F>(f));
        // Set only after the construction above succeeded. The table is static, one per callable
        // type, so the pointer never dangles.
        _ops = &OpsFor<Fn>::table;
    }

    InplaceFunction(InplaceFunction&& other) noexcept { MoveFrom(other); }
    InplaceFunction& operator=(InplaceFunction&& other) noexcept {
        if (this != &other) {
            // MoveFrom builds into raw storage and destroys nothing, so the old callable must go
            // first; the self test above keeps that from destroying the source.
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    InplaceFunction(const InplaceFunction& other) { CopyFrom(other); }
    InplaceFunction& operator=(const InplaceFunction& other) {
        if (this != &other) {
            Reset();
            CopyFrom(other);
        }
        return *this;
    }
    InplaceFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    ~InplaceFunction() { Reset(); }

    explicit operator bool() const noexcept { return _ops != nullptr; }

    // Needs a held callable: test with operator bool first. The cast lets a const call run a
    // mutable lambda, which then changes its own stored captures.
    R operator()(Args... args) const {
        return _ops->invoke(const_cast<unsigned char*>(_storage), std::forward<Args>(args)...);
    }

    void Reset() noexcept {
        if (_ops) {
            _ops->destroy(_storage);
            _ops = nullptr;
        }
    }

private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*move)(void* dst, void* src);
        void (*copy)(void* dst, const void* src);
        void (*destroy)(void*);
    };

    template <typename Fn>
    struct OpsFor {
        static R Invoke(void* p, Args&&... args) { return (*static_cast<Fn*>(p))(std::forward<Args>(args)...); }
        static void Move(void* dst, void* src) { ::new (dst) Fn(std::move(*static_cast<Fn*>(src))); }
        static void Copy(void* dst, const void* src) {
            // The table needs a Copy entry for every type, so a move-only callable must still
            // compile here.
            if constexpr (std::is_copy_constructible_v<Fn>) {
                ::new (dst) Fn(*static_cast<const Fn*>(src));
            } else {
                // Move-only callables are never copied; reaching here is a bug of ours.
                (void)dst;
                (void)src;
                __builtin_trap();
            }
        }
        static void Destroy(void* p) { static_cast<Fn*>(p)->~Fn(); }
        static constexpr Ops table{&Invoke, &Move, &Copy, &Destroy};
    };

    // Expects this object to be empty. The source ends empty too: its moved-from callable is
    // destroyed by Reset.
    void MoveFrom(InplaceFunction& other) noexcept {
        if (other._ops) {
            other._ops->move(_storage, other._storage);
            _ops = other._ops;
            other.Reset();
        }
    }
    void CopyFrom(const InplaceFunction& other) {
        if (other._ops) {
            other._ops->copy(_storage, other._storage);
            // Assigned last, so if the callable's copy constructor throws, this object stays empty
            // and its destructor touches nothing.
            _ops = other._ops;
        }
    }

    // Aligned for any type the constructor's alignment check lets in.
    alignas(std::max_align_t) unsigned char _storage[Capacity];
    const Ops* _ops = nullptr;
};
