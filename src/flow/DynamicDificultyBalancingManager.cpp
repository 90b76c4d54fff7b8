/*
 * Counts game overs and, at each multiple of the threshold, moves both generators one step towards
 * their limits. Start subscribes to the events and takes the first limits; a finished
 * configuration takes them again, and a level-up clears the two counters. Each step works from the
 * generators' current values, so steps build on one another.
 */
#include "flow/DynamicDificultyBalancingManager.h"

#include <algorithm>

#include "flow/GameState.h"
#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "platform/Log.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleGenerator.h"

void DynamicDificultyBalancingManager::Start() {
    if (GameState* state = gameState.Get()) {
        Listen(state->OnGameOverEvent, &DynamicDificultyBalancingManager::OnGameOver);
    } else {
        Log::Error("DynamicDificultyBalancingManager: no game state set; levels are never eased");
    }
    if (LevelManager* levels = levelManager.Get()) {
        Listen(levels->LevelUpEvent, &DynamicDificultyBalancingManager::OnLevelUp);
    } else {
        Log::Error("DynamicDificultyBalancingManager: no level manager set; the easing carries over level-ups");
    }
    if (LevelDataManager* data = levelDataManager.Get()) {
        Listen(data->ConfigurationFinishedEvent, &DynamicDificultyBalancingManager::OnConfigurationFinished);
    } else {
        Log::Error("DynamicDificultyBalancingManager: no level data manager set; the limits keep the first level's");
    }
    if (!blockGenerator) Log::Error("DynamicDificultyBalancingManager: no block generator set; easy blocks are not eased");
    if (!collectibleGenerator) Log::Error("DynamicDificultyBalancingManager: no collectible generator set; collectibles are not eased");
    if (gameOverCountThresholdToMakeLevelEasier < 1) {
        Log::Error("DynamicDificultyBalancingManager: game-over threshold %d is below 1; levels are never eased",
                   gameOverCountThresholdToMakeLevelEasier);
    }
    ResetLimits();
}

void DynamicDificultyBalancingManager::OnConfigurationFinished() { ResetLimits(); }

// Only the counters restart here; the limits and the generators' eased values stay until a
// configuration finishes.
void DynamicDificultyBalancingManager::OnLevelUp(int /*levelIndex*/) {
    _countToMakeEasier = 0;
    _gameOverCountOnLevel = 0;
}

void DynamicDificultyBalancingManager::OnGameOver() {
    ++_gameOverCountOnLevel;
    // A threshold below 1 would divide by zero; such a scene simply never eases.
    if (gameOverCountThresholdToMakeLevelEasier < 1) return;
    // With the default threshold of 4, game overs 4, 8, 12 and 16 get past this line.
    if (_gameOverCountOnLevel % gameOverCountThresholdToMakeLevelEasier != 0) return;
    if (_countToMakeEasier > maxCountToMakeEasier) return;
    ++_countToMakeEasier;
    MakeLevelEasier();
}

// The period limit is a fraction of the generator's current period, so this must run while that
// period is still uneased; calling it after a step would lower the floor.
void DynamicDificultyBalancingManager::ResetLimits() {
    _maxEasyBlockProbability = MAX_EASY_BLOCK_PROBABILITY;
    if (const CollectibleGenerator* collectibles = collectibleGenerator.Get()) {
        _maxCollectiblePeriodInSeconds = MIN_COLLECTIBLE_PERIOD_FACTOR * collectibles->PeriodInSeconds();
    }
}

void DynamicDificultyBalancingManager::MakeLevelEasier() {
    // A step never makes the level harder: a row already past a limit (a period below
    // it, easy blocks above 95 percent) keeps its own value rather than being pulled back.
    if (CollectibleGenerator* collectibles = collectibleGenerator.Get()) {
        const float period = collectibles->PeriodInSeconds();
        // The period shrinks by a ratio: from 10 with a limit of 7 and ratio 0.1, the steps give
        // 9, 8.1, 7.29, then 7.
        const float eased = std::max(_maxCollectiblePeriodInSeconds, period * (1.0f - easierRatio));
        collectibles->PeriodInSeconds(std::min(period, eased));
    }
    if (BlockGenerator* blocks = blockGenerator.Get()) {
        const float probability = blocks->EasyBlockProbability();
        // The share grows by fixed percentage points: at ratio 0.1, 80 becomes 90, then 95.
        const float eased = std::min(_maxEasyBlockProbability, probability + easierRatio * 100.0f);
        blocks->EasyBlockProbability(std::max(probability, eased));
    }
}
