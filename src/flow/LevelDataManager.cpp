/*
 * Copies one row of the level table into the objects that play the level. Awake subscribes to the
 * level manager's LevelUpEvent, Start applies the row for the current level, and each level-up
 * applies the next through the same ConfigureGameComponents. Each target is optional and skipped
 * when its reference is empty. ConfigurationFinishedEvent comes last, when the targets that are
 * set hold the new values.
 */
#include "flow/LevelDataManager.h"

#include <algorithm>

#include "flow/LevelManager.h"
#include "platform/Log.h"
#include "player/CameraSpeed.h"
#include "player/PlayerSpeed.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleGenerator.h"
#include "track/ObstacleGenerator.h"
#include "track/PowerUpGenerator.h"

// Only subscribes. LevelManager reads its stored index in its own Awake, so applying a row waits
// for Start.
void LevelDataManager::Awake() {
    if (LevelManager* levels = _levelManager.Get()) {
        Listen(levels->LevelUpEvent, &LevelDataManager::OnLevelUp);
    } else {
        Log::Error("LevelDataManager: no level manager set; level-ups keep the first row");
    }
}

void LevelDataManager::Start() {
    if (!_cameraSpeed) Log::Error("LevelDataManager: no CameraSpeed set; the camera keeps its tuning");
    if (!_playerSpeed) Log::Error("LevelDataManager: no PlayerSpeed set; the head keeps its tuning");
    if (!_blockGenerator) Log::Error("LevelDataManager: no BlockGenerator set");
    if (!_collectibleGenerator) Log::Error("LevelDataManager: no CollectibleGenerator set");
    if (!_obstacleGenerator) Log::Error("LevelDataManager: no ObstacleGenerator set");
    if (!_powerUpGenerator) Log::Error("LevelDataManager: no PowerUpGenerator set");
    const LevelManager* levels = _levelManager.Get();
    // Without a level manager the index is 0, so the first row is applied.
    ConfigureGameComponents(levels ? levels->CurrentLevelIndex() : 0);
}

void LevelDataManager::OnLevelUp(int levelIndex) { ConfigureGameComponents(levelIndex); }

void LevelDataManager::ConfigureGameComponents(int levelIndex) {
    const int rows = static_cast<int>(_levelDataContainer.size());
    // Must come before the clamp, which with no rows would get an upper bound of -1, below its
    // lower bound. The message gives the level as the player sees it, index + 1.
    if (rows == 0) {
        Log::Error("LevelDataManager: the level table is empty; level %d not applied", levelIndex + 1);
        return;
    }
    // Beyond the table the last row repeats; a negative index (a damaged store) plays the first.
    const int k = std::clamp(levelIndex, 0, rows - 1);
    // With 10 rows, index 12 becomes 9 and index -1 becomes 0. The row is copied, so d stays good
    // even if the container changes later.
    _currentLevelData = _levelDataContainer[static_cast<std::size_t>(k)];
    const LevelData& d = _currentLevelData;

    // On a level-up this runs inside LevelManager's LevelUpEvent, while
    // isLevelUpScoreAlreadyChecked still keeps the old level's HP from counting towards the new
    // target.
    if (LevelManager* levels = _levelManager.Get()) levels->TargetHpForLevelUp(d.targetHpForLevelUp);

    if (PlayerSpeed* speed = _playerSpeed.Get()) {
        speed->initialSpeed = d.playerInitialSpeed;
        speed->maxSpeed = d.playerMaxSpeed;
        speed->SetDefaultAcceleration(d.playerDefaultAcceleration);
        speed->timeWithInertia = d.playerTimeWithInertiaInSeconds;
        speed->decelerationDuration = d.playerDecelerationDurationInSeconds;
        // Called last, once all five values are the row's.
        speed->ResetSpeed();
    }

    if (CameraSpeed* camera = _cameraSpeed.Get()) {
        camera->cameraMaxSpeed = d.cameraMaxSpeed;
        camera->SetCameraKillTime(d.cameraKillTime);
        // The head's new initial speed is the row's; a kill time the camera refused
        // would make this infinite, so the old initial speed stays then.
        if (d.cameraKillTime > 0.0f) {
            // The extra speed lets the camera gain half its view height on a head moving at its
            // initial speed within the kill time. With speed 3, half height 5 and kill time 5 that
            // is 3 + 5 / 5 = 4.
            camera->InitialSpeed(d.playerInitialSpeed + camera->CameraHalfHeight() / d.cameraKillTime);
        }
    }

    if (BlockGenerator* blocks = _blockGenerator.Get()) {
        blocks->BlockHpDifficulty(d.blockHpDifficulty);
        blocks->BlockHpRelativeRange(d.blockHpRelativeRange);
        blocks->NoiseProbability(d.blockNoiseProbability);
        blocks->NoiseRangePercent(d.blockNoiseRangePercent);
        blocks->NoiseLowerBoundProbability(d.blockNoiseLowerBoundProbability);
        blocks->EasyBlockProbability(d.easyBlockProbability);
        blocks->EasyBlockAndPlayerLiveCountRatio(d.easyBlockAndPlayerLiveCountRatio);
    }

    if (CollectibleGenerator* collectibles = _collectibleGenerator.Get()) {
        collectibles->LevelMinDurationInSeconds(d.levelMinDurationInSeconds);
        // The same target the level manager got above; the two must agree.
        collectibles->TargetHpForLevelUp(d.targetHpForLevelUp);
        collectibles->HpProgressionDifference(d.collectibleHpIncrement);
        collectibles->PeriodInSeconds(d.collectiblePeriodInSeconds);
        collectibles->MinDeltaPeriodInSeconds(d.collectibleMinDeltaPeriodInSeconds);
        collectibles->MaxDeltaPeriodInSeconds(d.collectibleMaxDeltaPeriodInSeconds);
        collectibles->NoiseProbability(d.collectibleNoiseProbability);
        collectibles->NoiseRangePercent(d.collectibleNoiseRangePercent);
        collectibles->NoiseLowerBoundProbability(d.collectibleNoiseLowerBoundProbability);
        // Tells the generator that its values are complete, so new setters belong above this call.
        // The power-up generator follows the same rule; the block and obstacle generators have no
        // such call.
        collectibles->OnParseFinish();
    }

    if (ObstacleGenerator* obstacles = _obstacleGenerator.Get()) {
        obstacles->MinPeriodInSeconds(d.obstacleMinPeriodInSeconds);
        obstacles->MaxPeriodInSeconds(d.obstacleMaxPeriodInSeconds);
        obstacles->LaneProbabilityForPlayer(d.obstacleLaneProbabilityForPlayer);
        obstacles->TimeoutToShowWarning(d.obstacleTimeoutToShowWarning);
        obstacles->WarningDuration(d.obstacleWarningDuration);
    }

    if (PowerUpGenerator* powerUps = _powerUpGenerator.Get()) {
        powerUps->PeriodInSeconds(d.powerUpPeriodInSeconds);
        powerUps->MinDeltaPeriodInSeconds(d.powerUpMinDeltaPeriodInSeconds);
        powerUps->MaxDeltaPeriodInSeconds(d.powerUpMaxDeltaPeriodInSeconds);
        powerUps->OnParseFinish();
    }

    // Raised even when some references are empty, but not for an empty table, which returns early.
    ConfigurationFinishedEvent.Invoke();
}
