// The whole run cycle of a fresh installation, played by the bot through the screens as
// a player would: the start screen's tap, the first-time hints, a level-up with its
// popup, a death after it (which the level-up makes worth an offer), declining the
// offer, the game-over screen, and the tap that restarts in the level reached.
#include <gtest/gtest.h>

#include <string>

#include "app/Bot.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "flow/SessionScoreManager.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/HttpClient.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/Label.h"
#include "player/ScoreComponent.h"
#include "scene/GameScene.h"
#include "support/QuietLog.h"
#include "ui/GameOverPopup.h"
#include "ui/RestartPopup.h"
#include "ui/SecondChanceManager.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int MAX_FRAMES = 30000;

// What one seeded run went through, in order.
struct Cycle {
    int startFrame = -1;        // the first tap took the start screen away
    int levelUpFrame = -1;      // the first level-up's popup was up
    int continueFrame = -1;     // and was pressed on
    int offerFrame = -1;        // a death after it brought the offer
    int gameOverFrame = -1;     // the run ended with the game-over screen up
    int restartFrame = -1;      // the tap on it started the next game
    int levelAtDeath = -1;
    std::string completed;      // the game-over screen's completion line
    bool timeScaleBack = false; // normal time after the level-up's speed-up
};

class RunCycleTest : public ::testing::Test {
protected:
    void SetUp() override { HttpClient::SetDefault(&offline); }
    void TearDown() override { HttpClient::SetDefault(nullptr); }

    Cycle Play(std::uint64_t seed) {
        Scene scene;
        NullRenderer renderer;
        scene.renderer = &renderer;
        scene.random.Seed(seed);
        std::string error;
        EXPECT_TRUE(BuildGameScene(scene, error)) << error;
        Bot& bot = scene.CreateGameObject("Bot").AddComponent<Bot>();
        bot.restartAfterGameOver = true;
        bot.screenDwellFrames = 5;  // the start screen is seen before it is tapped
        scene.Load();

        auto* state = scene.FindWithTag("GameManager")->GetComponent<GameState>();
        auto* levels = scene.Find("LevelManager")->GetComponent<LevelManager>();
        auto* bar = scene.FindWithTag("LevelProgress")->GetComponent<LevelProgress>();
        auto* offer = scene.Find("SecondChanceManager")->GetComponent<SecondChanceManager>();
        auto* start = scene.Find("StartScreen", true)->GetComponent<RestartPopup>();
        auto* over = scene.Find("GameOverScreen", true)->GetComponentInChildren<GameOverPopup>(true);
        EXPECT_NE(over, nullptr);
        auto* head = scene.FindWithTag("Player")->GetComponent<ScoreComponent>();
        auto* session = scene.Find("SessionScoreManager")->GetComponent<SessionScoreManager>();
        EXPECT_TRUE(state->IsGameIdle());

        Cycle c;
        int f = 0;
        levels->LevelUpEvent.Subscribe([&](int) {
            if (c.levelUpFrame < 0) c.levelUpFrame = f;
        });
        bar->onNextLevel.Subscribe([&] {
            if (c.continueFrame >= 0) return;
            c.continueFrame = f;
            EXPECT_EQ(scene.time.timeScale, 0.0f) << "frozen under the popup until pressed on";
        });
        for (f = 1; f <= MAX_FRAMES && c.restartFrame < 0; ++f) {
            const bool wasOver = state->IsGameOver();
            scene.Step(STEP);
            if (f == 1) {
                EXPECT_TRUE(start->isShown() && state->IsGameIdle()) << "the start screen comes up first";
            }
            if (c.startFrame < 0 && state->IsInGame()) {
                c.startFrame = f;
                EXPECT_FALSE(start->isShown());
            }
            if (c.continueFrame >= 0 && !c.timeScaleBack && !bar->isNextLevelStarted() && scene.time.timeScale == 1.0f) {
                c.timeScaleBack = true;
            }
            if (c.continueFrame >= 0 && c.offerFrame < 0 && offer->isSecondChancePopupShow) c.offerFrame = f;
            // The bot threads the gaps too well to die soon: once the level-up is over it
            // lets go, as a player who stops tapping, and works the screens again from the
            // offer on.
            bot.SetEnabled(!(c.timeScaleBack && c.offerFrame < 0));
            if (c.offerFrame >= 0 && c.gameOverFrame < 0 && state->IsGameOver()) {
                c.gameOverFrame = f;
                c.levelAtDeath = levels->CurrentLevelIndex();
            }
            if (c.gameOverFrame >= 0 && c.completed.empty() && over->_completedPercente) {
                c.completed = over->_completedPercente->text();
            }
            if (c.gameOverFrame >= 0 && wasOver && state->IsInGame()) {
                c.restartFrame = f;
                EXPECT_EQ(head->GetScore(), 4) << "a new snake of four";
                EXPECT_EQ(levels->CurrentLevelIndex(), c.levelAtDeath) << "the same level again";
                EXPECT_EQ(session->SessionScore(), 0);
                EXPECT_EQ(scene.time.timeScale, 1.0f);
                EXPECT_FALSE(over->gameObject().activeInHierarchy()) << "the game-over screen is gone";
            }
            // A death before the first level-up: that run cannot show the whole cycle.
            if (c.continueFrame < 0 && state->IsGameOver()) break;
        }
        scene.Unload();
        return c;
    }

    OfflineHttpClient offline;
    QuietLog quiet;
};

TEST_F(RunCycleTest, FirstTapLevelUpDeathGameOverAndRestart) {
    Cycle c;
    std::uint64_t seed = 1;
    for (; seed <= 3 && c.restartFrame < 0; ++seed) {
        c = Play(seed);
    }
    ASSERT_GE(c.restartFrame, 0) << "no seed from 1 to 3 went through the whole cycle";
    SCOPED_TRACE("seed " + std::to_string(seed - 1));
    EXPECT_LE(c.startFrame, c.levelUpFrame);
    EXPECT_LE(c.levelUpFrame, c.continueFrame);
    EXPECT_TRUE(c.timeScaleBack) << "the speed-up ends at normal time";
    EXPECT_LT(c.continueFrame, c.offerFrame) << "after a level-up every death is offered a revive";
    EXPECT_LT(c.offerFrame, c.gameOverFrame);
    EXPECT_GE(c.levelAtDeath, 1);
    EXPECT_NE(c.completed.find("% COMPLETED"), std::string::npos) << c.completed;
    EXPECT_LT(c.gameOverFrame, c.restartFrame);
}

}  // namespace
