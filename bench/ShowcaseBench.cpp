// Frame cost of the showcase scene on the offscreen GL driver (Mesa's software
// rasteriser on a machine without a GPU), at the default portrait size, with the frame
// finished before the clock stops. Reports heap allocations per frame ("allocs").
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "app/Showcase.h"
#include "platform/Scene.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "support/AllocationCounter.h"

namespace {

void BM_ShowcaseFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings settings;
    settings.offscreen = true;
    settings.resizable = false;
    settings.vsync = false;
    settings.samples = static_cast<int>(state.range(0));
    GameWindow window;
    std::string error;
    if (!window.Open(settings, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene scene;
    if (!BuildShowcase(scene, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    window.Attach(scene);
    scene.Load();
    std::vector<std::uint8_t> pixel;
    pixel.reserve(4);
    for (int i = 0; i < 120; ++i) scene.Step(1.0f / 60.0f);
    window.renderer()->ReadPixels(1, 1, pixel);
    AllocationCounter counter;
    for (auto _ : state) {
        scene.Step(1.0f / 60.0f);
        window.renderer()->ReadPixels(1, 1, pixel);  // waits for the frame to be drawn
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
    scene.Unload();
}
BENCHMARK(BM_ShowcaseFrame)->Arg(0)->Arg(4)->ArgName("msaa")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
