// Logic cost of one frame of the game scene in play (no renderer): the head swinging
// on a tap every half second, the camera pursuing, the body chain at full length. Run
// with the scene's own maxBodyCount and with ten times as many segments, so the cost of
// the chain as it grows is known. Reports heap allocations per frame ("allocs").
#include <benchmark/benchmark.h>

#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "player/BodyChain.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerController.h"
#include "player/ScoreComponent.h"
#include "scene/GameScene.h"
#include "support/AllocationCounter.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int TAP_EVERY = 30;  // frames

void BM_PlayerSceneFrame(benchmark::State& state) {
    GameSceneTuning tuning;
    std::string error;
    if (!GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    tuning.maxBodyCount *= static_cast<int>(state.range(0));
    Scene scene;
    NullRenderer renderer;
    scene.renderer = &renderer;
    BuildGameScene(scene, tuning);
    scene.Load();
    scene.Step(STEP);
    GameObject* player = scene.FindWithTag("Player");
    auto* controller = player->GetComponent<PlayerController>();
    auto* live = player->GetComponent<PlayerLiveCalculator>();
    controller->OnFirstTouch();
    // Long enough for every segment.
    player->GetComponent<ScoreComponent>()->SetScore(tuning.maxBodyCount + 1);
    live->onPlayerLiveCountChanged.Invoke(tuning.maxBodyCount + 1);
    int frame = 0;
    auto step = [&] {
        if (++frame % TAP_EVERY == 0) scene.input.PushKeyDown(KeyCode::A);
        scene.Step(STEP);
    };
    for (int i = 0; i < 600; ++i) step();  // the trail fills, pools warm up
    AllocationCounter counter;
    for (auto _ : state) step();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(counter.count()), benchmark::Counter::kAvgIterations);
    state.counters["segments"] = player->GetComponent<BodyChain>()->chainBodyCount();
    state.counters["game_over_requested"] = controller->IsGameOverRequested ? 1 : 0;
}
BENCHMARK(BM_PlayerSceneFrame)->Arg(1)->Arg(10)->ArgName("bodyx")->Unit(benchmark::kMicrosecond);

}  // namespace
