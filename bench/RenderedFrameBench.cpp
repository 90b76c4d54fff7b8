// The rendered game frame against the driver's floor, in one run: the game scene with the
// bot playing on the offscreen GL driver at the default portrait size, and in turn with
// each of its frames a frame that only clears, reads one pixel and swaps on the same
// window. The ratio of the medians says how far the renderer is above what the driver
// costs anyway. Both frames are finished (one pixel read back) before the clock stops.
// Before it, the run goes once through a game over and a restart, so that the driver's
// first compiles of the states met there fall outside the allocations counted.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/Bot.h"
#include "app/GameRun.h"
#include "flow/GameState.h"
#include "platform/HttpClient.h"
#include "platform/Scene.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "support/AllocationCounter.h"

namespace {

constexpr int WARM_UP_FRAME_LIMIT = 3600;  // a minute of play at most

double Median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_RenderedFrameVsFloor(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    static OfflineHttpClient offline;  // a benchmark sends no statistics
    HttpClient::SetDefault(&offline);
    WindowSettings settings;
    settings.offscreen = true;
    settings.resizable = false;
    settings.vsync = false;
    GameWindow window;
    std::string error;
    if (!window.Open(settings, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    GameRun game(/*bot=*/true);
    game.watched = true;  // presses on after each game over, as in the window
    game.games = 1 << 20;
    Scene scene;
    scene.random.Seed(7);
    if (!game.Build(scene, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    window.Attach(scene);
    scene.Load();
    std::vector<std::uint8_t> pixel;
    pixel.reserve(4);
    constexpr float STEP = 1.0f / 60.0f;
    for (int i = 0; i < 120; ++i) {
        scene.Step(STEP);
        window.Present();
    }
    // The driver compiles a shader variant the first time it meets a state: meet the
    // game-over screen, its scores and the restart before the clock runs, with a bot that
    // blunders so the game ends soon, then the bot plays as before.
    Bot* bot = scene.FindObjectOfType<Bot>(true);
    GameState* gameState = scene.FindObjectOfType<GameState>(true);
    if (bot && gameState) {
        const float blunders = bot->blundersPerMinute;
        bot->blundersPerMinute = 240.0f;
        bool over = false;
        for (int i = 0; i < WARM_UP_FRAME_LIMIT && !(over && gameState->IsInGame()); ++i) {
            scene.Step(STEP);
            window.Present();
            over = over || gameState->IsGameOver();
        }
        bot->blundersPerMinute = blunders;
        for (int i = 0; i < 120; ++i) {
            scene.Step(STEP);
            window.Present();
        }
    }
    window.renderer()->ReadPixels(1, 1, pixel);

    std::vector<double> gameMs, floorMs;
    gameMs.reserve(1 << 16);
    floorMs.reserve(1 << 16);
    using Clock = std::chrono::steady_clock;
    AllocationCounter counter;
    for (auto _ : state) {
        auto start = Clock::now();
        scene.Step(STEP);
        window.renderer()->ReadPixels(1, 1, pixel);
        window.Present();
        if (gameMs.size() < gameMs.capacity()) gameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        start = Clock::now();
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.renderer()->ReadPixels(1, 1, pixel);
        window.Present();
        if (floorMs.size() < floorMs.capacity()) floorMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
    const double g = Median(gameMs), f = Median(floorMs);
    state.counters["game_ms"] = g;
    state.counters["floor_ms"] = f;
    state.counters["x_floor"] = f > 0.0 ? g / f : 0.0;
    const GlRenderer::Stats& s = window.renderer()->lastStats();
    state.counters["draws"] = s.drawCalls;
    window.Quit(scene);
    scene.Unload();
    scene.renderer = nullptr;
    HttpClient::SetDefault(nullptr);
}
BENCHMARK(BM_RenderedFrameVsFloor)->Unit(benchmark::kMillisecond)->MinTime(4.0);

}  // namespace
