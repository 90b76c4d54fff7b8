// Development builds of the game binary count every heap allocation for the frame-rate
// panel. Only here: the tests and benchmarks replace operator new with their own counter.
#if PELMORA_DEVELOPMENT_BUILD

#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/HeapAllocations.h"

namespace {
// Shared by all forms of operator new below. Each call is counted once, before the attempt, so a
// failed request counts and retries add nothing. An alignment of 0 stands for the plain forms.
void* Allocate(std::size_t size, std::size_t alignment, bool nothrow) {
    HeapAllocations::Record();
    // malloc may answer a size of 0 with null, which the loop would take for a lack of memory;
    // operator new owes its caller a real pointer.
    if (size == 0) size = 1;
    void* p = nullptr;
    while (true) {
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
        // bytes at 64 become 128.
        p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        if (p) return p;
        // What the standard operator new does when memory runs out.
        std::new_handler handler = std::get_new_handler();
        // With a handler installed the loop tries again after each call, until memory is found or
        // the handler ends it by throwing, exiting or removing itself.
        if (!handler) break;
        handler();
    }
    if (!nothrow) throw std::bad_alloc();
    return nullptr;
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n, 0, false); }
void* operator new[](std::size_t n) { return Allocate(n, 0, false); }
// The true is essential: bad_alloc leaving a noexcept function would terminate the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
// Both malloc and aligned_alloc memory goes back through free, so size and alignment can be
// ignored, and null does nothing. A new form that allocates differently would need its own
// matching delete.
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

#endif  // PELMORA_DEVELOPMENT_BUILD
