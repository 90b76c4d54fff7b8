// Counts heap allocations (global operator new, every form) made by the current thread
// while an AllocationCounter is alive, so tests can pin "this allocates nothing".
// Exactly one source per binary defines PELMORA_ALLOCATION_COUNTER_IMPLEMENTATION before
// including this header (the replacement operators must exist once): in the test binary
// tests/support/AllocationCounter.cpp, in the benchmarks bench/RuntimeBench.cpp.
//
//   AllocationCounter counter;
//   ... code under test ...
//   EXPECT_EQ(counter.count(), 0);
#pragma once

#include <cstddef>

namespace allocation_counter_detail {
// Per thread, so another test thread cannot spoil a count; plain ints, so reading them
// from inside operator new allocates nothing.
inline thread_local int g_depth = 0;
inline thread_local long g_count = 0;
}  // namespace allocation_counter_detail

class AllocationCounter {
public:
    AllocationCounter() : _start(allocation_counter_detail::g_count) { ++allocation_counter_detail::g_depth; }
    ~AllocationCounter() { --allocation_counter_detail::g_depth; }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since this counter was made.
    long count() const { return allocation_counter_detail::g_count - _start; }

private:
    long _start;
};

#ifdef PELMORA_ALLOCATION_COUNTER_IMPLEMENTATION

#include <cstdlib>
#include <new>

namespace allocation_counter_detail {
inline void* Allocate(std::size_t size, std::size_t alignment, bool nothrow) {
    if (g_depth > 0) ++g_count;
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (!p && !nothrow) throw std::bad_alloc();
    return p;
}
}  // namespace allocation_counter_detail

void* operator new(std::size_t n) { return allocation_counter_detail::Allocate(n, 0, false); }
void* operator new[](std::size_t n) { return allocation_counter_detail::Allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocation_counter_detail::Allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocation_counter_detail::Allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) {
    return allocation_counter_detail::Allocate(n, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return allocation_counter_detail::Allocate(n, static_cast<std::size_t>(a), false);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocation_counter_detail::Allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocation_counter_detail::Allocate(n, static_cast<std::size_t>(a), true);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

#endif
