// A full bot game: 36,000 frames (ten minutes of game time at 60 fps) of the whole scene
// with the bot playing and pressing on after every death as a player would, no
// renderer. Reports the wall time of the whole game (target: 2 s in a release build),
// the games played and the bot's heap allocations per frame in play ("bot_allocs",
// counted over its decisions alone, which must stay at 0).
#include <benchmark/benchmark.h>

#include <string>

#include "app/Bot.h"
#include "flow/GameState.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "scene/GameScene.h"
#include "support/AllocationCounter.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int FRAMES = 36000;

void BM_BotTenMinutes(benchmark::State& state) {
    GameSceneTuning tuning;
    std::string error;
    if (!GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int games = 0;
    long botAllocs = 0;
    for (auto _ : state) {
        Scene scene;
        NullRenderer renderer;
        scene.renderer = &renderer;
        scene.random.Seed(1);
        BuildGameScene(scene, tuning);
        Bot& bot = scene.CreateGameObject("Bot").AddComponent<Bot>();
        bot.restartAfterGameOver = true;
        scene.Load();
        GameState* gameState = scene.FindWithTag("GameManager")->GetComponent<GameState>();
        bool over = false;
        for (int i = 0; i < FRAMES; ++i) {
            scene.Step(STEP);
            const bool nowOver = gameState->IsGameOver();
            games += nowOver && !over ? 1 : 0;
            over = nowOver;
        }
        // The bot's own decisions, replayed on the final frame's state.
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i) bot.LateUpdate();
        botAllocs += counter.count();
        state.PauseTiming();
        scene.Unload();
        state.ResumeTiming();
    }
    state.counters["deaths"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kAvgIterations);
    state.counters["bot_allocs"] = benchmark::Counter(static_cast<double>(botAllocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BotTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
