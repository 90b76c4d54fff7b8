// Frame cost of the showcase scene on the offscreen GL driver (Mesa's software
// rasteriser on a machine without a GPU), at the default portrait size, with the frame
// finished before the clock stops. Reports heap allocations per frame ("allocs").
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
    // The median frame, besides the library's mean: a stray slow frame (another
    // process on the rasteriser's threads) should not decide the figure.
    std::vector<double> frames;
    frames.reserve(1 << 16);
    AllocationCounter counter;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.Step(1.0f / 60.0f);
        window.renderer()->ReadPixels(1, 1, pixel);  // waits for the frame to be drawn
        if (frames.size() < frames.capacity()) {
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
    if (!frames.empty()) {
        std::nth_element(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2), frames.end());
        state.counters["median_ms"] = frames[frames.size() / 2];
    }
    scene.Unload();
}
// msaa -1 is the window's default choice (none on a software rasteriser).
BENCHMARK(BM_ShowcaseFrame)->Arg(-1)->Arg(0)->Arg(4)->ArgName("msaa")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
