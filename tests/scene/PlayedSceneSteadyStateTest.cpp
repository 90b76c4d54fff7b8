// The whole scene played by the bot makes nothing on the heap once it has settled: block
// explosions, fliers, bursts, power-ups, the statistics events, the game over, its screen
// and the score upload, and the restart into the next game.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ads/AdsManager.h"
#include "ads/TapDaqManager.h"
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

struct Played {
    long allocations = 0;
    std::string frames;  // the frames that allocated
    int gameOvers = 0;
    int restarts = 0;
    int afterRestart = 0;
};

// Plays seed 7 past the warm-up, then with a weaker bot through a game over and the
// restart, counting the allocations of every frame. Without ads, the ad facade and the
// cross-promotion are not told of the game's starts and ends.
void PlayThroughGameOver(bool withAds, Played& out) {
    OfflineHttpClient offline;
    HttpClient::SetDefault(&offline);
    Scene scene;
    NullRenderer renderer;
    scene.renderer = &renderer;
    scene.random.Seed(7);
    std::string error;
    ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
    if (!withAds) {
        scene.FindObjectOfType<AdsManager>(true)->_gameState = nullptr;
        scene.FindObjectOfType<TapDaqManager>(true)->_gameState = nullptr;
    }
    Bot& bot = scene.CreateGameObject("Bot").AddComponent<Bot>();
    bot.restartAfterGameOver = true;
    scene.Load();
    auto* state = scene.FindWithTag("GameManager")->GetComponent<GameState>();

    int frame = 0;
    for (; frame < WARM_UP_FRAMES; ++frame) scene.Step(STEP);
    ASSERT_TRUE(state->IsInGame()) << "the first game must outlast the warm-up";

    // A weaker player from here on, so the game ends in the frames counted.
    bot.blundersPerMinute = 120.0f;
    std::ostringstream frames;
    while (frame < MAX_FRAMES && out.afterRestart < FRAMES_AFTER_RESTART) {
        const bool wasInGame = state->IsInGame(), wasOver = state->IsGameOver();
        long n = 0;
        {
            AllocationCounter counter;
            scene.Step(STEP);
            n = counter.count();
        }
        ++frame;
        if (n > 0) {
            out.allocations += n;
            frames << " frame " << frame << (state->IsInGame() ? " (in game)" : " (not in game)") << ": " << n << ";";
        }
        if (wasInGame && state->IsGameOver()) ++out.gameOvers;
        if (wasOver && state->IsInGame()) ++out.restarts;
        if (out.restarts > 0) ++out.afterRestart;
    }
    out.frames = frames.str();
    HttpClient::SetDefault(nullptr);
}

void ExpectNothingAllocated(const Played& p) {
    EXPECT_EQ(p.allocations, 0) << "allocations in" << p.frames;
    EXPECT_GE(p.gameOvers, 1) << "the counted frames must hold a game over";
    EXPECT_GE(p.restarts, 1) << "and the restart after it";
    EXPECT_EQ(p.afterRestart, FRAMES_AFTER_RESTART);
}

// The game's own part of the game over: the screens' first showing, the settings first
// written, the upload, the statistics events and the restart.
TEST(PlayedSceneSteadyStateTest, PlayThroughGameOverAndRestartWithoutAdsAllocatesNothing) {
    Played p;
    PlayThroughGameOver(/*withAds=*/false, p);
    ExpectNothingAllocated(p);
}

// With the ad stand-ins told of every start and end: the interstitial that failed to load
// is recycled and loaded again at the game over, and the cross-promotion's request goes
// out at the next start, all without allocating on the main thread.
TEST(PlayedSceneSteadyStateTest, PlayThroughGameOverAndRestartAllocatesNothing) {
    Played p;
    PlayThroughGameOver(/*withAds=*/true, p);
    ExpectNothingAllocated(p);
}

}  // namespace
