// The whole scene played by the bot makes nothing on the heap once it has settled: block
// explosions, fliers, bursts, power-ups, the statistics events, the game over, its screen
// and the restart into the next game.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/Bot.h"
#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "support/AllocationCounter.h"
#include "support/GameSceneRig.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int WARM_UP_FRAMES = 900;  // pools, keys and buffers settle; the bot plays its best
constexpr int MAX_FRAMES = 30000;
constexpr int FRAMES_AFTER_RESTART = 300;

// Off until the game-over frames stop allocating: the leaderboard upload's JSON, the
// interstitial's delayed show, the screens' first wakes and the restart still do. Run it
// with --gtest_also_run_disabled_tests to list the frames.
TEST(PlayedSceneSteadyStateTest, DISABLED_PlayThroughGameOverAndRestartAllocatesNothing) {
    OfflineHttpClient offline;
    HttpClient::SetDefault(&offline);
    Scene scene;
    NullRenderer renderer;
    scene.renderer = &renderer;
    scene.random.Seed(7);
    std::string error;
    ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
    Bot& bot = scene.CreateGameObject("Bot").AddComponent<Bot>();
    bot.restartAfterGameOver = true;
    scene.Load();
    auto* state = scene.FindWithTag("GameManager")->GetComponent<GameState>();

    int frame = 0;
    for (; frame < WARM_UP_FRAMES; ++frame) scene.Step(STEP);
    ASSERT_TRUE(state->IsInGame()) << "the first game must outlast the warm-up";

    // A weaker player from here on, so the game ends in the frames counted.
    bot.blundersPerMinute = 120.0f;
    int gameOvers = 0, restarts = 0, afterRestart = 0;
    long allocations = 0;
    std::ostringstream frames;  // the frames that allocated
    while (frame < MAX_FRAMES && afterRestart < FRAMES_AFTER_RESTART) {
        const bool wasInGame = state->IsInGame(), wasOver = state->IsGameOver();
        long n = 0;
        {
            AllocationCounter counter;
            scene.Step(STEP);
            n = counter.count();
        }
        ++frame;
        if (n > 0) {
            allocations += n;
            frames << " frame " << frame << (state->IsInGame() ? " (in game)" : " (not in game)") << ": " << n << ";";
        }
        if (wasInGame && state->IsGameOver()) ++gameOvers;
        if (wasOver && state->IsInGame()) ++restarts;
        if (restarts > 0) ++afterRestart;
    }
    HttpClient::SetDefault(nullptr);
    EXPECT_EQ(allocations, 0) << "allocations in" << frames.str();
    EXPECT_GE(gameOvers, 1) << "the counted frames must hold a game over";
    EXPECT_GE(restarts, 1) << "and the restart after it";
    EXPECT_EQ(afterRestart, FRAMES_AFTER_RESTART);
}

}  // namespace
