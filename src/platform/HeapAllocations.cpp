#include "platform/HeapAllocations.h"

#include <atomic>

namespace {
// Constant-initialised, so allocations made before main are counted safely.
constinit std::atomic<long> g_total{0};
}  // namespace

void HeapAllocations::Record() noexcept { g_total.fetch_add(1, std::memory_order_relaxed); }

long HeapAllocations::Total() noexcept { return g_total.load(std::memory_order_relaxed); }
