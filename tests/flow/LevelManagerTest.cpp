/*
 * Checks that the right table row reaches the game's components, that the level events fire in
 * order and that the level index is stored. LevelFixture builds a small scene around the real
 * level manager and level data manager; a row made by Row(k) goes through ConfigureGameComponents
 * into the components, where ExpectApplied reads it back. Tests drive progress with Collected and
 * the game state, and compare the events noted in the journal. A stored index or a changed table
 * must be in place before Load. The journal starts only at the end of Load, so the first row's
 * application is not in it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelData.h"
#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "platform/FloatCurve.h"
#include "platform/GameObject.h"
#include "platform/render/Camera.h"
#include "player/CameraSpeed.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "support/SceneFixture.h"
#include "track/BlockGenerator.h"
#include "track/ChangeLaneWarningManager.h"
#include "track/CollectibleGenerator.h"
#include "track/ObstacleGenerator.h"
#include "track/PowerUpGenerator.h"

namespace {

// The two generators keep their tuning to themselves; these read it back.
class CollectibleProbe : public CollectibleGenerator {
public:
    using CollectibleGenerator::_hpProgressionDifference;
    using CollectibleGenerator::_levelMinDurationInSeconds;
    using CollectibleGenerator::_maxDeltaPeriodInSeconds;
    using CollectibleGenerator::_minDeltaPeriodInSeconds;
    using CollectibleGenerator::_noiseLowerBoundProbability;
    using CollectibleGenerator::_noiseProbability;
    using CollectibleGenerator::_noiseRangePercent;
    using CollectibleGenerator::_periodInSeconds;
    using CollectibleGenerator::_targetHpForLevelUp;
};
// The using-declarations make inherited members public without changing the class's behaviour. The
// fixture has to create the probe type itself, while the level data manager gets it through a
// pointer to the base.
class PowerUpProbe : public PowerUpGenerator {
public:
    using PowerUpGenerator::_maxDeltaPeriodInSeconds;
    using PowerUpGenerator::_minDeltaPeriodInSeconds;
    using PowerUpGenerator::_periodInSeconds;
};

// The tangent of half the 90 degree field is 1, so the half height seen at the track equals the
// distance, 10.
constexpr float HALF_HEIGHT = 10.0f;  // camera 10 behind the track, 90 degrees

// Every value distinct from its neighbours' and from the other row's, so a value sent
// to the wrong setter shows.
LevelData Row(int k) {
    // Most columns grow by 1 per row. Those that are fractions of one, and a few short times, grow
    // by 0.01, so the ratios and the lane probability stay between 0 and 1. A minimum and its
    // maximum shift together, which keeps each pair in order in all rows.
    const float o = static_cast<float>(k);
    LevelData d;
    d.levelIndex = k;
    d.targetHpForLevelUp = 10 + k;
    d.levelMinDurationInSeconds = 21 + o;
    d.cameraKillTime = 4 + o;
    d.cameraMaxSpeed = 15 + o;
    d.playerInitialSpeed = 3.5f + o;
    d.playerMaxSpeed = 6.5f + o;
    d.playerDefaultAcceleration = 0.02f + 0.01f * o;
    d.playerTimeWithInertiaInSeconds = 0.05f + 0.01f * o;
    d.playerDecelerationDurationInSeconds = 0.35f + 0.01f * o;
    d.easyBlockProbability = 31 + o;
    d.easyBlockAndPlayerLiveCountRatio = 0.32f + 0.01f * o;
    d.blockNoiseProbability = 11 + o;
    d.blockNoiseRangePercent = 52 + o;
    d.blockNoiseLowerBoundProbability = 43 + o;
    d.blockHpRelativeRange = 5 + k;
    d.blockHpDifficulty = 7 + o;
    d.obstacleMinPeriodInSeconds = 6.5f + o;
    d.obstacleMaxPeriodInSeconds = 10.5f + o;
    d.obstacleLaneProbabilityForPlayer = 0.55f + 0.01f * o;
    d.obstacleTimeoutToShowWarning = 3.5f + o;
    d.obstacleWarningDuration = 1.25f + o;
    d.collectiblePeriodInSeconds = 1.6f + o;
    d.collectibleMinDeltaPeriodInSeconds = 0.1f + o;
    d.collectibleMaxDeltaPeriodInSeconds = 1.1f + o;
    d.collectibleHpIncrement = 0.33f + o;
    d.collectibleNoiseProbability = 12 + o;
    d.collectibleNoiseRangePercent = 54 + o;
    d.collectibleNoiseLowerBoundProbability = 45 + o;
    d.powerUpPeriodInSeconds = 16 + o;
    d.powerUpMinDeltaPeriodInSeconds = 0.2f + o;
    d.powerUpMaxDeltaPeriodInSeconds = 9 + o;
    return d;
}

// The game manager's state, a head with its live count and speed model, the camera
// holder, the two level components and the four generators as the level data manager
// sees them. The generators sit on an inactive object: only their tuning is wanted.
class LevelFixture : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();

        GameObject& player = scene.CreateGameObject("Player");
        player.tag = "Player";
        // Present but switched off: the tests raise the score event and set the state themselves.
        player.AddComponent<PlayerController>().SetEnabled(false);
        head = &player.AddComponent<PlayerSpeed>();
        live = &player.AddComponent<PlayerLiveCalculator>();
        player.AddComponent<ScoreComponent>();

        GameObject& holder = scene.CreateGameObject("CameraHolder");
        camera = &holder.AddComponent<CameraSpeed>();
        camera->player = &player;
        // Constant curves of 1 leave the camera's speed terms unscaled, so ExpectApplied can
        // expect exactly half height / kill time.
        camera->speedCurveWhenPlayerIsToLose = FloatCurve::Constant(1.0f);
        camera->speedCurveWhenPlayerPassesBlocks = FloatCurve::Constant(1.0f);
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
        cam.tag = "MainCamera";
        // The camera is a child of the holder, and this offset is the distance that HALF_HEIGHT is
        // worked out from.
        cam.transform().localPosition = Vector3(0.0f, 0.0f, -HALF_HEIGHT);
        cam.AddComponent<Camera>().fieldOfView = 90.0f;

        GameObject& generators = scene.CreateGameObject("Generators");
        generators.SetActive(false);
        blocks = &generators.AddComponent<BlockGenerator>();
        collectibles = &generators.AddComponent<CollectibleProbe>();
        obstacles = &generators.AddComponent<ObstacleGenerator>();
        powerUps = &generators.AddComponent<PowerUpProbe>();
        warnings = &generators.AddComponent<ChangeLaneWarningManager>();
        obstacles->changeLaneWarningManager = warnings;

        GameObject& lm = scene.CreateGameObject("LevelManager");
        levels = &lm.AddComponent<LevelManager>();
        levels->_playerLiveCalculator = live;
        levels->_gameState = state;

        data = &scene.CreateGameObject("LevelDataManager").AddComponent<LevelDataManager>();
        data->_levelManager = levels;
        data->_cameraSpeed = camera;
        data->_playerSpeed = head;
        data->_blockGenerator = blocks;
        data->_collectibleGenerator = collectibles;
        data->_obstacleGenerator = obstacles;
        data->_powerUpGenerator = powerUps;
        // Three rows, so index 2 is the last in the table. The tests for higher levels expect that
        // row to repeat.
        data->_levelDataContainer = {Row(0), Row(1), Row(2)};
    }
    // The journals die before the base's scene; unload while they are still there.
    void TearDown() override { scene.Unload(); }

    // Loads, runs the first-active step and starts listening.
    void Load() {
        // The first row is applied in here, before the subscriptions below. Tests that look at
        // later events therefore start from an almost empty journal, and those that play first
        // clear it.
        scene.Load();
        Step();
        // The value is read while the event fires. That is why reaching the target can be noted as
        // "score 11" although the collected amount reads 0 right afterwards.
        levels->LevelScoreUpdatedEvent.Subscribe([this] { journal.push_back("score " + std::to_string(levels->CurrentTargetHp())); });
        levels->EnoughScoreToLevelUpEvent.Subscribe([this] { journal.push_back("enough"); });
        levels->JustBeforeLevelUpEvent.Subscribe([this] { journal.push_back("before"); });
        levels->LevelUpEvent.Subscribe([this](int i) { journal.push_back("levelUp " + std::to_string(i)); });
        data->ConfigurationFinishedEvent.Subscribe([this] {
            // Noting the target and not just the event shows which row was already in force at
            // that moment.
            journal.push_back("configured target " + std::to_string(levels->TargetHpForLevelUp()));
        });
    }
    void Play() { state->currentState(GameState::State::InGame); }
    // Takes the running total of the level, not what the last pick-up added: 6 followed by 11
    // means 11 collected, not 17.
    void Collected(int levelHp) { live->GameScoreChangedEvent.Invoke(levelHp); }

    // Reads one row back from all the components it is spread over. The checks are not fatal, so
    // one run shows each column that went astray.
    void ExpectApplied(const LevelData& d) {
        EXPECT_EQ(levels->TargetHpForLevelUp(), d.targetHpForLevelUp);

        EXPECT_FLOAT_EQ(head->initialSpeed, d.playerInitialSpeed);
        EXPECT_FLOAT_EQ(head->maxSpeed, d.playerMaxSpeed);
        EXPECT_FLOAT_EQ(head->defaultAcceleration, d.playerDefaultAcceleration);
        EXPECT_FLOAT_EQ(head->timeWithInertia, d.playerTimeWithInertiaInSeconds);
        EXPECT_FLOAT_EQ(head->decelerationDuration, d.playerDecelerationDurationInSeconds);
        EXPECT_FLOAT_EQ(head->GetSpeed(), d.playerInitialSpeed);  // reset to the new initial speed

        EXPECT_FLOAT_EQ(camera->cameraMaxSpeed, d.cameraMaxSpeed);
        // The camera starts faster than the head by the speed that crosses the half height in the
        // kill time. For row 0 that is 3.5 + 10 / 4 = 6.
        EXPECT_NEAR(camera->InitialSpeed(), d.playerInitialSpeed + HALF_HEIGHT / d.cameraKillTime, 1e-4f);
        // The pursuit term above the head's cruising speed is h / kill time.
        EXPECT_NEAR(camera->CalculateCameraSpeed() - head->GetDefaultSpeed(), HALF_HEIGHT / d.cameraKillTime, 1e-4f);

        EXPECT_FLOAT_EQ(blocks->BlockHpDifficulty(), d.blockHpDifficulty);
        EXPECT_EQ(blocks->BlockHpRelativeRange(), d.blockHpRelativeRange);
        EXPECT_FLOAT_EQ(blocks->NoiseProbability(), d.blockNoiseProbability);
        EXPECT_FLOAT_EQ(blocks->NoiseRangePercent(), d.blockNoiseRangePercent);
        EXPECT_FLOAT_EQ(blocks->NoiseLowerBoundProbability(), d.blockNoiseLowerBoundProbability);
        EXPECT_FLOAT_EQ(blocks->EasyBlockProbability(), d.easyBlockProbability);
        EXPECT_FLOAT_EQ(blocks->EasyBlockAndPlayerLiveCountRatio(), d.easyBlockAndPlayerLiveCountRatio);

        // These fields are reachable only because the object was created as a probe.
        EXPECT_FLOAT_EQ(collectibles->_levelMinDurationInSeconds, d.levelMinDurationInSeconds);
        EXPECT_EQ(collectibles->_targetHpForLevelUp, d.targetHpForLevelUp);
        EXPECT_FLOAT_EQ(collectibles->_hpProgressionDifference, d.collectibleHpIncrement);
        EXPECT_FLOAT_EQ(collectibles->_periodInSeconds, d.collectiblePeriodInSeconds);
        EXPECT_FLOAT_EQ(collectibles->_minDeltaPeriodInSeconds, d.collectibleMinDeltaPeriodInSeconds);
        EXPECT_FLOAT_EQ(collectibles->_maxDeltaPeriodInSeconds, d.collectibleMaxDeltaPeriodInSeconds);
        EXPECT_FLOAT_EQ(collectibles->_noiseProbability, d.collectibleNoiseProbability);
        EXPECT_FLOAT_EQ(collectibles->_noiseRangePercent, d.collectibleNoiseRangePercent);
        EXPECT_FLOAT_EQ(collectibles->_noiseLowerBoundProbability, d.collectibleNoiseLowerBoundProbability);

        EXPECT_FLOAT_EQ(obstacles->MinPeriodInSeconds(), d.obstacleMinPeriodInSeconds);
        EXPECT_FLOAT_EQ(obstacles->MaxPeriodInSeconds(), d.obstacleMaxPeriodInSeconds);
        EXPECT_FLOAT_EQ(obstacles->LaneProbabilityForPlayer(), d.obstacleLaneProbabilityForPlayer);
        EXPECT_FLOAT_EQ(obstacles->TimeoutToShowWarning(), d.obstacleTimeoutToShowWarning);
        EXPECT_FLOAT_EQ(obstacles->WarningDuration(), d.obstacleWarningDuration);

        EXPECT_FLOAT_EQ(powerUps->_periodInSeconds, d.powerUpPeriodInSeconds);
        EXPECT_FLOAT_EQ(powerUps->_minDeltaPeriodInSeconds, d.powerUpMinDeltaPeriodInSeconds);
        EXPECT_FLOAT_EQ(powerUps->_maxDeltaPeriodInSeconds, d.powerUpMaxDeltaPeriodInSeconds);
    }

    GameState* state = nullptr;
    PlayerSpeed* head = nullptr;
    PlayerLiveCalculator* live = nullptr;
    CameraSpeed* camera = nullptr;
    BlockGenerator* blocks = nullptr;
    CollectibleProbe* collectibles = nullptr;
    ObstacleGenerator* obstacles = nullptr;
    PowerUpProbe* powerUps = nullptr;
    ChangeLaneWarningManager* warnings = nullptr;
    LevelManager* levels = nullptr;
    LevelDataManager* data = nullptr;
    std::vector<std::string> journal;
};

using LevelDataManagerTest = LevelFixture;
using LevelManagerTest = LevelFixture;

// With nothing stored the index is 0, and its row is applied by loading and stepping alone; the
// test makes no call to configure anything.
TEST_F(LevelDataManagerTest, FirstLaunchAppliesRowZeroWhenFirstActive) {
    Load();
    EXPECT_EQ(levels->CurrentLevelIndex(), 0);
    ExpectApplied(Row(0));
}

// The index and the row are separate on purpose: a stored 7 stays level index 7 but plays with row
// 2.
struct StoredLevel {
    int stored;
    int index;  // the level manager's index after load
    int row;    // the row in force
};
class StoredLevelTest : public LevelFixture, public ::testing::WithParamInterface<StoredLevel> {};

TEST_P(StoredLevelTest, PicksItsRow) {
    // Has to be stored before Load, which is when the level manager picks it up.
    scene.settings().SetInt("CurrentLevelIndex", GetParam().stored);
    Load();
    EXPECT_EQ(levels->CurrentLevelIndex(), GetParam().index);
    ExpectApplied(Row(GetParam().row));
}

// Beyond the table the last row repeats; a negative index from a damaged store plays level 1.
INSTANTIATE_TEST_SUITE_P(LevelDataManagerTest, StoredLevelTest,
                         ::testing::Values(StoredLevel{1, 1, 1}, StoredLevel{2, 2, 2}, StoredLevel{7, 7, 2},
                                           StoredLevel{-4, 0, 0},
                                           // Past the highest index kept: the last row, and
                                           // no overflow in the level numbers shown.
                                           StoredLevel{LevelManager::MAX_LEVEL_INDEX, LevelManager::MAX_LEVEL_INDEX, 2},
                                           StoredLevel{INT_MAX, LevelManager::MAX_LEVEL_INDEX, 2},
                                           StoredLevel{INT_MIN, 0, 0}));

// Listeners of the finished event may read any component, so the whole row must be in place before
// it fires, not only the part applied first.
TEST_F(LevelDataManagerTest, RowIsInForceWhenConfigurationFinishes) {
    Load();
    int finished = 0;
    data->ConfigurationFinishedEvent.Subscribe([this, &finished] {
        ++finished;
        ExpectApplied(Row(2));
    });
    // Row 2 is asked for while the level index is still 0: the argument decides, not the current
    // level.
    data->ConfigureGameComponents(2);
    EXPECT_EQ(finished, 1);
    // A later edit of the table does not reach the row in force until it is applied again.
    data->_levelDataContainer[2].targetHpForLevelUp = 99;
    EXPECT_EQ(levels->TargetHpForLevelUp(), Row(2).targetHpForLevelUp);
}

TEST_F(LevelDataManagerTest, EmptyTableAppliesNothing) {
    // Emptied before Load, so neither the start of the scene nor the later direct call finds a
    // row.
    data->_levelDataContainer.clear();
    // Matches no row's initial speed, which are 3.5, 4.5 and 5.5, so any applied row would show.
    head->initialSpeed = 2.25f;
    Load();
    int finished = 0;
    data->ConfigurationFinishedEvent.Subscribe([&finished] { ++finished; });
    data->ConfigureGameComponents(0);
    EXPECT_EQ(finished, 0);
    // The level manager's own value, as no row has replaced it.
    EXPECT_EQ(levels->TargetHpForLevelUp(), 5);
    EXPECT_FLOAT_EQ(head->initialSpeed, 2.25f);
}

// Reaching the target sets isLevelUpScoreAlreadyChecked and puts the collected amount back to 0.
// While the flag is set, further score events are ignored entirely, without even a score update.
TEST_F(LevelManagerTest, TargetFiresOnceAndLaterPickUpsDoNotCount) {
    Load();
    Play();
    data->ConfigureGameComponents(0);  // target 10
    journal.clear();
    Collected(6);
    Collected(11);
    // 6 is below the target of 10. 11 passes it, and the score update comes before the
    // announcement, so a display can show the final amount first.
    EXPECT_EQ(journal, (std::vector<std::string>{"score 6", "score 11", "enough"}));
    EXPECT_TRUE(live->isLevelUpScoreAlreadyChecked);
    EXPECT_EQ(levels->CurrentTargetHp(), 0);

    journal.clear();
    // Both totals are above the target and would announce it again if the flag did not hold them
    // back.
    Collected(14);
    Collected(30);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(levels->CurrentTargetHp(), 0);
}

// Outside a play the score is still noted, but a reached target neither fires nor sets the flag.
// Setting it there would swallow the announcement: the next pick-up in the play would be ignored.
TEST_F(LevelManagerTest, TargetReachedOutsideAPlayIsComparedAgain) {
    Load();  // Idle
    journal.clear();
    Collected(12);
    EXPECT_EQ(journal, (std::vector<std::string>{"score 12"}));
    EXPECT_FALSE(live->isLevelUpScoreAlreadyChecked);
    EXPECT_EQ(levels->CurrentTargetHp(), 12);

    Play();
    Collected(13);
    EXPECT_EQ(journal, (std::vector<std::string>{"score 12", "score 13", "enough"}));
}

TEST_F(LevelManagerTest, LevelUpStoresTheIndexReappliesTheTableAndCountsAgainLater) {
    Load();
    Play();
    // Exactly the target, which is enough to reach it.
    Collected(10);
    journal.clear();

    levels->OnLevelUp();
    // The new row, with its target of 10 + 1, is already in force when the journal hears of the
    // level-up. The event carries the new index, not the old one.
    EXPECT_EQ(journal, (std::vector<std::string>{"before", "configured target 11", "levelUp 1"}));
    EXPECT_EQ(levels->CurrentLevelIndex(), 1);
    // The fallback of -1 tells a missing key from a stored level.
    EXPECT_EQ(scene.settings().GetInt("CurrentLevelIndex", -1), 1);
    ExpectApplied(Row(1));

    // Pick-ups in the moment after the level-up still belong to the old level.
    StepFor(0.25f);
    // A quarter of a second later the flag must still be set.
    EXPECT_TRUE(live->isLevelUpScoreAlreadyChecked);
    journal.clear();
    Collected(3);
    EXPECT_TRUE(journal.empty());
    // Now 0.35 seconds after the level-up. The flag is cleared by passing time, somewhere between
    // the two checks, so the scene has to keep stepping for the new level to count.
    StepFor(0.1f);
    EXPECT_FALSE(live->isLevelUpScoreAlreadyChecked);
    Collected(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"score 3"}));
}

TEST_F(LevelManagerTest, LevelsBeyondTheTableRepeatTheLastRowAndKeepCounting) {
    scene.settings().SetInt("CurrentLevelIndex", 2);
    Load();
    levels->OnLevelUp();
    levels->OnLevelUp();
    // From 2 through 3 to 4. The index is not held to the table's size; only the choice of row is.
    EXPECT_EQ(levels->CurrentLevelIndex(), 4);
    EXPECT_EQ(scene.settings().GetInt("CurrentLevelIndex", -1), 4);
    ExpectApplied(Row(2));
}

TEST_F(LevelManagerTest, AStoredIndexOfIntMaxIsClampedOnReadAndStaysThereOnLevelUp) {
    // index + 1 of INT_MAX was a signed overflow in every reader of the key.
    scene.settings().SetInt("CurrentLevelIndex", INT_MAX);
    // The stored index can be read without a level manager or a loaded scene, and the highest
    // index applies there as well.
    EXPECT_EQ(LevelManager::StoredLevelIndex(scene.settings()), LevelManager::MAX_LEVEL_INDEX);
    EXPECT_EQ(scene.settings().GetInt("CurrentLevelIndex", -1), INT_MAX) << "reading leaves the store alone";
    Load();
    // At the highest index a level-up has nowhere to go: the index stays, the event path still
    // runs, and the store now receives the clamped value in place of INT_MAX.
    levels->OnLevelUp();
    EXPECT_EQ(levels->CurrentLevelIndex(), LevelManager::MAX_LEVEL_INDEX);
    EXPECT_EQ(scene.settings().GetInt("CurrentLevelIndex", -1), LevelManager::MAX_LEVEL_INDEX);
}

TEST_F(LevelManagerTest, GameOverBeforeTheLevelUpReplaysTheSameLevelFromZero) {
    Load();
    Play();
    Collected(10);
    ASSERT_TRUE(live->isLevelUpScoreAlreadyChecked);
    Collected(4);  // uncounted, but the game over must still clear it

    // Unlike after a level-up, the flag is cleared at once, with no steps in between, so the next
    // play counts from its first pick-up.
    state->currentState(GameState::State::GameOver);
    EXPECT_FALSE(live->isLevelUpScoreAlreadyChecked);
    EXPECT_EQ(levels->CurrentTargetHp(), 0);
    EXPECT_EQ(levels->CurrentLevelIndex(), 0);
    // The level is stored on a level-up, not on reaching the target. A game over between the two
    // leaves no key at all, and the next launch starts on the same level.
    EXPECT_FALSE(scene.settings().HasKey("CurrentLevelIndex"));

    Play();
    journal.clear();
    Collected(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"score 3"}));
    EXPECT_EQ(levels->CurrentTargetHp(), 3);
}

// Here 7 is below the target, so the flag was never set. The reset on a game over must not depend
// on it.
TEST_F(LevelManagerTest, GameOverMidLevelResetsTheCollectedHp) {
    Load();
    Play();
    Collected(7);
    state->currentState(GameState::State::GameOver);
    EXPECT_EQ(levels->CurrentTargetHp(), 0);
    EXPECT_EQ(levels->CurrentLevelIndex(), 0);
}

TEST_F(LevelManagerTest, DestroyedManagerStopsListening) {
    Load();
    // Takes the whole object, unlike a component destroyed alone. The live count and the state sit
    // on other objects and remain.
    scene.Destroy(levels->gameObject());
    Step();
    // In this scene the level manager is the only listener of both events, so the counts must fall
    // to zero.
    EXPECT_EQ(live->GameScoreChangedEvent.ListenerCount(), 0u);
    EXPECT_EQ(state->OnGameOverEvent.ListenerCount(), 0u);
    Collected(20);  // nobody left to call
}

}  // namespace
