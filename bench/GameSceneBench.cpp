// Logic cost of one frame of the game scene in play (no renderer). BM_PlayerSceneFrame:
// the head swinging on a tap every half second with the body chain at full length, with
// the scene's own maxBodyCount and 3, 10 and 30 times as many segments, so the cost of the
// chain as it grows is known (it should grow in step with the segments). BM_TrackSceneFrame: the whole scene as a player meets it (the
// block line with its waves, pick-ups, obstacles, power-ups, perfect transitions), only
// frames in play counted; a run that ends is built again off the clock. Both report heap
// allocations per frame ("allocs").
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "flow/GameState.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/render/NullRenderer.h"
#include "player/BodyChain.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerController.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/SkinsPopup.h"
#include "scene/GameScene.h"
#include "support/AllocationCounter.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleGenerator.h"
#include "track/ObstacleGenerator.h"
#include "track/PerfectTransitionHandler.h"
#include "track/PerfectWave.h"
#include "track/PowerUpGenerator.h"
#include "track/RewardFlierGenerator.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int TAP_EVERY = 30;  // frames

// Marks every skin of the shop as won, so that no unlock (a one-off that stores its key and
// plays its notice) falls inside the frames measured.
void OwnEverySkin(Scene& scene) {
    const SkinsPopup* shop = scene.FindObjectOfType<SkinsPopup>(true);
    if (!shop) return;
    std::vector<const Transform*> open{&shop->transform()};
    while (!open.empty()) {
        const Transform* t = open.back();
        open.pop_back();
        if (const auto* entry = t->gameObject().GetComponent<AbstractChallengeProgress>()) {
            scene.settings().SetInt(entry->uniqueChallengeName(), 1);
        }
        for (int i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
    }
}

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
    // The snake's own frame: the track's generators stay off, so no block or obstacle
    // shortens the chain or ends the run.
    GameObject* gm = scene.FindWithTag("GameManager");
    gm->GetComponent<BlockGenerator>()->SetEnabled(false);
    gm->GetComponent<CollectibleGenerator>()->SetEnabled(false);
    gm->GetComponent<ObstacleGenerator>()->SetEnabled(false);
    gm->GetComponent<PowerUpGenerator>()->SetEnabled(false);
    // Without blocks every swing is a perfect one: keep its slow motion and fliers out.
    gm->GetComponent<PerfectWave>()->SetEnabled(false);
    gm->GetComponent<RewardFlierGenerator>()->SetEnabled(false);
    scene.FindWithTag("Player")->GetComponent<PerfectTransitionHandler>()->minTimeScale = 1.0f;
    scene.Load();
    scene.Step(STEP);
    OwnEverySkin(scene);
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
BENCHMARK(BM_PlayerSceneFrame)->Arg(1)->Arg(3)->Arg(10)->Arg(30)->ArgName("bodyx")->Unit(benchmark::kMicrosecond);

// The game played by taps at a steady beat, as a player in a hurry would.
struct PlayedScene {
    static constexpr int TAP_BEAT = 23;  // frames
    std::unique_ptr<Scene> scene;
    NullRenderer renderer;
    GameState* state = nullptr;
    int frame = 0;

    void Build(const GameSceneTuning& tuning, std::uint64_t seed) {
        scene.reset();
        scene = std::make_unique<Scene>();
        scene->random.Seed(seed);
        scene->renderer = &renderer;
        BuildGameScene(*scene, tuning);
        scene->Load();
        scene->Step(STEP);
        OwnEverySkin(*scene);
        state = scene->FindWithTag("GameManager")->GetComponent<GameState>();
        scene->FindWithTag("Player")->GetComponent<PlayerController>()->OnFirstTouch();
        frame = 0;
    }
    void Step() {
        if (++frame % TAP_BEAT == 0) scene->input.PushKeyDown(KeyCode::A);
        scene->Step(STEP);
    }
};

void BM_TrackSceneFrame(benchmark::State& state) {
    GameSceneTuning tuning;
    std::string error;
    if (!GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    PlayedScene played;
    std::uint64_t seed = 1;
    played.Build(tuning, seed);
    long allocs = 0, allocatingFrames = 0, frames = 0;
    for (auto _ : state) {
        if (!played.state->IsInGame()) {
            state.PauseTiming();
            played.Build(tuning, ++seed);
            state.ResumeTiming();
        }
        AllocationCounter counter;
        played.Step();
        const long n = counter.count();
        allocs += n;
        allocatingFrames += n > 0 ? 1 : 0;
        ++frames;
    }
    const double perFrame = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    state.counters["allocs"] = perFrame;
    // Frames that made a per-use object (an explosion, a flier, a marker, a power-up).
    state.counters["allocating_frames"] =
        frames ? static_cast<double>(allocatingFrames) / static_cast<double>(frames) : 0.0;
    state.counters["runs"] = static_cast<double>(seed);
}
BENCHMARK(BM_TrackSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
