// Frame cost of the runtime under a game-like load, event dispatch and the overlap query.
// Each benchmark also reports the heap allocations per iteration ("allocs").
#define PELMORA_ALLOCATION_COUNTER_IMPLEMENTATION
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "platform/Event.h"
#include "support/RuntimeLoad.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;

// The 120 warm-up steps run before the counter exists, so the count starts once the pools and
// contacts have settled. kAvgIterations divides the total by the number of iterations: 50
// allocations over 1000 frames are reported as 0.05.
void BM_RuntimeFrame(benchmark::State& state) {
    Scene scene;
    runtime_load::Load load;
    runtime_load::Build(scene, {}, load);
    for (int i = 0; i < 120; ++i) scene.Step(STEP);  // warm up pools and contacts
    AllocationCounter counter;
    for (auto _ : state) scene.Step(STEP);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
    state.counters["tweens"] = scene.tweens.activeTweenCount();
    state.counters["colliders"] = scene.physics.colliderCount();
}
BENCHMARK(BM_RuntimeFrame)->Unit(benchmark::kMicrosecond);

// The argument is the number of subscribers, so comparing 1 with 10 gives the cost of each further
// one. Subscribing happens before the counter starts and is left out of its figure.
void BM_EventDispatch(benchmark::State& state) {
    Event<int> e;
    int sum = 0;
    for (int i = 0; i < state.range(0); ++i) e.Subscribe([&sum](int v) { sum += v; });
    AllocationCounter counter;
    for (auto _ : state) {
        e.Invoke(1);
        // Each handler writes to sum; without this the compiler could drop additions whose result
        // nothing reads.
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EventDispatch)->Arg(1)->Arg(10);

void BM_OverlapCircle(benchmark::State& state) {
    Scene scene;
    runtime_load::Load load;
    runtime_load::Build(scene, {.components = 60, .tweens = 0, .sequences = 0, .colliders = 60}, load);
    scene.Step(STEP);
    // The buffer has room for 64 hits, more than the 60 colliders asked for above.
    Collider2D* hits[64];
    AllocationCounter counter;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.physics.OverlapCircleNonAlloc(Vector2(1.0f, 1.0f), 2.0f, hits, 64));
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapCircle);

}  // namespace
