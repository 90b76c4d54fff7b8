// The level score with its stored best and the level labels, and the session score fed
// by the real destruction wave and perfect wave on a game manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "flow/ScoreSystem.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "player/ScoreComponent.h"
#include "support/AllocationCounter.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "track/PerfectWave.h"
#include "track/StringWave.h"

namespace {

// The game manager with the level score, the bar, the level manager and both labels.
class LevelScoreTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        scores = &gm.AddComponent<ScoreSystem>();
        GameObject& bar = scene.CreateGameObject("LevelProgress");
        bar.tag = "LevelProgress";
        progress = &bar.AddComponent<LevelProgress>();
        levels = &scene.CreateGameObject("LevelManager").AddComponent<LevelManager>();
        GameObject& current = scene.CreateGameObject("CurrentLevel");
        current.tag = "CurrentLevelText";
        currentLabel = &current.AddComponent<Label>();
        GameObject& next = scene.CreateGameObject("NextLevel");
        next.tag = "NextLevelText";
        nextLabel = &next.AddComponent<Label>();
    }
    void Load() {
        scene.Load();
        Step();
    }
    int StoredBest() { return scene.settings().GetInt("BestCollectedHpInLevel", -1); }

    QuietLog quiet;  // the level manager has no live count or game state here
    ScoreSystem* scores = nullptr;
    LevelProgress* progress = nullptr;
    LevelManager* levels = nullptr;
    Label* currentLabel = nullptr;
    Label* nextLabel = nullptr;
};

TEST_F(LevelScoreTest, BestLevelScoreIsKeptAcrossRunsAndLaunchesUntilTheLevelUp) {
    Load();
    EXPECT_EQ(scores->BestCollectedHpInLevel(), 0);
    scores->UpdateScore(5);
    scores->UpdateScore(3);
    EXPECT_EQ(scores->GetScore(), 8);
    EXPECT_EQ(StoredBest(), 8);

    // A restart, then a weaker run: the best stays at the earlier run's 8.
    scores->Reset();
    EXPECT_EQ(scores->GetScore(), 0);
    scores->UpdateScore(6);
    EXPECT_EQ(StoredBest(), 8);

    // The live count writes the score itself and then asks for the best.
    scores->_currentLevelScore += 4;
    scores->UpdateBestScoreIfReached();
    EXPECT_EQ(StoredBest(), 10);

    {
        // The next launch reads the same store: a fresh level score, the old best.
        Scene relaunch;
        relaunch.SetSettingsStore(&scene.settings());
        ScoreSystem& again = relaunch.CreateGameObject("GameManager").AddComponent<ScoreSystem>();
        relaunch.Load();
        relaunch.Step(STEP);
        EXPECT_EQ(again.GetScore(), 0);
        EXPECT_EQ(again.BestCollectedHpInLevel(), 10);
    }

}

// The flag marks the best level score of earlier runs: none before the first pick-up,
// then at best / target, and it stays there through a weaker run.
TEST_F(LevelScoreTest, FlagStandsAtTheBestShareOfTheTarget) {
    levels->TargetHpForLevelUp(40);
    Load();
    EXPECT_FALSE(progress->isFlagShown()) << "no best yet";
    scores->UpdateScore(10);
    EXPECT_TRUE(progress->isFlagShown());
    EXPECT_FLOAT_EQ(progress->flagFraction(), 0.25f);
    scores->Reset();
    scores->UpdateScore(4);
    EXPECT_FLOAT_EQ(progress->flagFraction(), 0.25f) << "a weaker run leaves the flag at the best";
}

TEST_F(LevelScoreTest, LevelUpClearsTheBestThenTheNextLevelClearsTheScoreAndMovesTheLabels) {
    scene.settings().SetInt("CurrentLevelIndex", 2);
    Load();
    EXPECT_EQ(currentLabel->text(), "3");
    EXPECT_EQ(nextLabel->text(), "4");

    scores->UpdateScore(7);
    ASSERT_EQ(StoredBest(), 7);
    levels->OnLevelUp();  // raises JustBeforeLevelUpEvent
    EXPECT_EQ(StoredBest(), 0);
    EXPECT_EQ(scores->GetScore(), 7) << "the score stays up while the level-up popup is shown";
    EXPECT_EQ(currentLabel->text(), "3");

    // The player presses on.
    progress->onNextLevel.Invoke();
    EXPECT_EQ(scores->GetScore(), 0);
    EXPECT_EQ(currentLabel->text(), "4");
    EXPECT_EQ(nextLabel->text(), "5");

    // A restart within the level keeps its labels.
    scores->UpdateScore(2);
    scores->Reset();
    EXPECT_EQ(scores->GetScore(), 0);
    EXPECT_EQ(currentLabel->text(), "4");
    EXPECT_EQ(nextLabel->text(), "5");
    EXPECT_EQ(StoredBest(), 2);
}

TEST_F(LevelScoreTest, UnsubscribesWhenDestroyed) {
    Load();
    const std::size_t next = progress->onNextLevel.ListenerCount();
    const std::size_t before = levels->JustBeforeLevelUpEvent.ListenerCount();
    scene.Destroy(scores->gameObject());
    Step();
    EXPECT_EQ(progress->onNextLevel.ListenerCount(), next - 1);
    EXPECT_EQ(levels->JustBeforeLevelUpEvent.ListenerCount(), before - 1);
    progress->onNextLevel.Invoke();
    levels->OnLevelUp();
}

TEST_F(LevelScoreTest, WithoutPartnersItStillCountsAndLogs) {
    // A bare game manager, as the live count's own tests build it.
    Scene bare;
    ScoreSystem& alone = bare.CreateGameObject("GameManager").AddComponent<ScoreSystem>();
    quiet.lines.clear();
    bare.Load();
    bare.Step(STEP);
    alone.UpdateScore(3);
    EXPECT_EQ(alone.GetScore(), 3);
    EXPECT_EQ(bare.settings().GetInt("BestCollectedHpInLevel", 0), 3);
    EXPECT_FALSE(quiet.lines.empty());
}

TEST_F(LevelScoreTest, CompletionIsTheTruncatedShareOfTheTargetCappedAt100) {
    Load();
    struct Case {
        int score;
        int target;
        int percent;
    };
    const Case cases[] = {
        {7, 10, 70}, {10, 10, 100}, {13, 10, 100}, {0, 10, 0}, {1, 3, 33}, {2, 3, 66}, {2000000000, 7, 100},
        // No target: nothing to divide by; anything collected completes the level.
        {0, 0, 0}, {4, 0, 100},
    };
    for (const Case& c : cases) {
        levels->TargetHpForLevelUp(c.target);
        scores->_currentLevelScore = c.score;
        EXPECT_EQ(scores->GetCompletedPercente(), c.percent) << c.score << " of " << c.target;
    }
}

// The game manager with the game state and both waves, and the session score on an
// object of its own that finds them there.
class SessionScoreTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        wave = &gm.AddComponent<StringWave>();
        wave->distantNeighborAffectedByWave = 0;  // no line: the hit block alone is destroyed
        perfect = &gm.AddComponent<PerfectWave>();
        session = &scene.CreateGameObject("SessionScore").AddComponent<SessionScoreManager>();
        session->ScoreUpdatedEvent.Subscribe([this] { calls.push_back("updated " + std::to_string(session->SessionScore())); });
        session->OnBlockDestoryEvent.Subscribe([this] { calls.push_back("destroyed " + std::to_string(session->SessionScore())); });
        scene.Load();
        Step();
        calls.clear();
    }
    GameObject& Block(int number) {
        GameObject& b = scene.CreateGameObject("block");
        b.AddComponent<ScoreComponent>().SetScore(number);
        return b;
    }
    int StoredBest() { return scene.settings().GetInt("SessionBestScore", -1); }

    QuietLog quiet;
    GameState* state = nullptr;
    StringWave* wave = nullptr;
    PerfectWave* perfect = nullptr;
    SessionScoreManager* session = nullptr;
    std::vector<std::string> calls;
};

TEST_F(SessionScoreTest, FirstDestroyedBlockOfAFirstRunSetsTheBest) {
    state->currentState(GameState::State::InGame);
    wave->OnBlockHit(5.0f, Block(3), false);
    EXPECT_EQ(session->SessionScore(), 0) << "counted when the wave destroys the block, not at the hit";
    StepFor(wave->wavePeriod + 0.05f);

    EXPECT_EQ(session->SessionScore(), 3);
    EXPECT_EQ(session->SessionBestScore(), 3);
    EXPECT_EQ(StoredBest(), 3);
    EXPECT_TRUE(session->IsNewBestScore());
    // The game-over screen reads the score on the block event: it is already counted.
    EXPECT_EQ(calls, (std::vector<std::string>{"updated 3", "destroyed 3"}));
}

TEST_F(SessionScoreTest, PerfectTransitionAddsTheWaveScoreWithoutABlockEvent) {
    perfect->score = 2;
    state->currentState(GameState::State::InGame);
    perfect->StartWaveMotion(Vector3(0.0f, 10.0f, 0.0f));
    wave->onBlockDestroy.Invoke(Block(4));
    perfect->StartWaveMotion(Vector3(0.0f, 12.0f, 0.0f));
    EXPECT_EQ(session->SessionScore(), 8);
    EXPECT_EQ(StoredBest(), 8);
    EXPECT_EQ(calls, (std::vector<std::string>{"updated 2", "updated 6", "destroyed 6", "updated 8"}));
}

TEST_F(SessionScoreTest, BestAndNewBestAgainstAStoredBest) {
    struct Case {
        const char* name;
        int storedBest;
        std::vector<int> blocks;
        int best;
        bool isNew;
    };
    const Case cases[] = {
        {"a run that stays at 0 is no new best, though 0 equals the stored 0", 0, {}, 0, false},
        {"blocks of 0 still score nothing", 0, {0, 0}, 0, false},
        {"below the stored best", 10, {4}, 10, false},
        {"tying the stored best counts as a new best", 10, {6, 4}, 10, true},
        {"beating it", 10, {6, 6}, 12, true},
    };
    for (const Case& c : cases) {
        scene.settings().SetInt("SessionBestScore", c.storedBest);
        state->currentState(GameState::State::InGame);
        int sum = 0;
        for (int n : c.blocks) {
            wave->onBlockDestroy.Invoke(Block(n));
            sum += n;
        }
        EXPECT_EQ(session->SessionScore(), sum) << c.name;
        EXPECT_EQ(session->SessionBestScore(), c.best) << c.name;
        EXPECT_EQ(StoredBest(), c.best) << c.name;
        EXPECT_EQ(session->IsNewBestScore(), c.isNew) << c.name;
    }
}

TEST_F(SessionScoreTest, OnlyANewGameClearsTheScoreSoARevivedRunCarriesOn) {
    state->currentState(GameState::State::InGame);
    wave->onBlockDestroy.Invoke(Block(5));
    // A death judged by the second chance, then a revive: no new game event.
    state->RequestGameOver();
    wave->onBlockDestroy.Invoke(Block(2));
    EXPECT_EQ(session->SessionScore(), 7);

    state->currentState(GameState::State::GameOver);
    EXPECT_EQ(session->SessionScore(), 7) << "the game-over screen still shows the run";
    EXPECT_TRUE(session->IsNewBestScore());

    // The restart: idle, then in game, in one frame.
    state->currentState(GameState::State::Idle);
    state->currentState(GameState::State::InGame);
    EXPECT_EQ(session->SessionScore(), 0);
    EXPECT_EQ(session->SessionBestScore(), 7);
    EXPECT_FALSE(session->IsNewBestScore());

    {
        Scene relaunch;
        relaunch.SetSettingsStore(&scene.settings());
        SessionScoreManager& again = relaunch.CreateGameObject("SessionScore").AddComponent<SessionScoreManager>();
        relaunch.Load();
        relaunch.Step(STEP);
        EXPECT_EQ(again.SessionScore(), 0);
        EXPECT_EQ(again.SessionBestScore(), 7);
    }
}

TEST_F(SessionScoreTest, ABlockWithoutANumberCountsAsZeroButIsStillAnnounced) {
    state->currentState(GameState::State::InGame);
    quiet.lines.clear();
    wave->onBlockDestroy.Invoke(scene.CreateGameObject("bare block"));
    EXPECT_EQ(session->SessionScore(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"updated 0", "destroyed 0"}));
    EXPECT_EQ(quiet.lines.size(), 1u);
}

TEST_F(SessionScoreTest, CountingAllocatesNothing) {
    // The fixture's recorders build strings; only the counting itself is measured.
    session->ScoreUpdatedEvent.Clear();
    session->OnBlockDestoryEvent.Clear();
    state->currentState(GameState::State::InGame);
    GameObject& block = Block(3);
    wave->onBlockDestroy.Invoke(block);  // the first count stores the best key
    AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        wave->onBlockDestroy.Invoke(block);
        perfect->onPerfectWave.Invoke(Vector3(0.0f), 1);
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(session->SessionScore(), 43);
}

TEST_F(SessionScoreTest, DestroyedManagerLeavesTheWavesAlone) {
    scene.Destroy(session->gameObject());
    Step();
    EXPECT_EQ(wave->onBlockDestroy.ListenerCount(), 0u);
    EXPECT_EQ(perfect->onPerfectWave.ListenerCount(), 0u);
    EXPECT_EQ(state->OnGameStartedEvent.ListenerCount(), 0u);
    wave->onBlockDestroy.Invoke(Block(3));  // must not reach the destroyed manager
}

}  // namespace
