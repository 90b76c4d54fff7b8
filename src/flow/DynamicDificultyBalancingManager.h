// Eases a level for a player who keeps dying in it: every few game overs in the same
// level it shortens the collectibles' base period and raises the block line's share of
// easy blocks, within limits taken from the level's own row. The eased values stay in
// the generators until the level data manager applies the table again. One per scene.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class BlockGenerator;
class CollectibleGenerator;
class GameState;
class LevelDataManager;
class LevelManager;

class DynamicDificultyBalancingManager : public Component {
public:
    // Scene references, subscribed to when first active and expected to outlive this
    // component. A missing one is logged once; its part of the balancing is skipped.
    Ref<GameState> gameState;
    Ref<LevelDataManager> levelDataManager;
    Ref<LevelManager> levelManager;
    Ref<BlockGenerator> blockGenerator;
    Ref<CollectibleGenerator> collectibleGenerator;

    // Every this many game overs in a level the level gets easier; below 1 it never does.
    int gameOverCountThresholdToMakeLevelEasier = 4;
    // Scene settings. Steps are taken while the count before the step is at most
    // maxCountToMakeEasier, so a level can be eased maxCountToMakeEasier + 1 times.
    int maxCountToMakeEasier = 3;
    float easierRatio = 0.1f;  // one step, a fraction: of the period and of 100 percent

    void Start() override;

    void OnGameOver();
    void OnLevelUp(int levelIndex);
    void OnConfigurationFinished();

    int CountToMakeEasier() const { return _countToMakeEasier; }
    int GameOverCountOnLevel() const { return _gameOverCountOnLevel; }
    float MaxCollectiblePeriodInSeconds() const { return _maxCollectiblePeriodInSeconds; }
    float MaxEasyBlockProbability() const { return _maxEasyBlockProbability; }

private:
    static constexpr float MAX_EASY_BLOCK_PROBABILITY = 95.0f;  // percent
    static constexpr float MIN_COLLECTIBLE_PERIOD_FACTOR = 0.7f;

    void ResetLimits();
    void MakeLevelEasier();

    int _countToMakeEasier = 0;
    int _gameOverCountOnLevel = 0;
    // The shortest period easing may reach (the name is the tuning's: "max" easing).
    float _maxCollectiblePeriodInSeconds = 0.0f;
    float _maxEasyBlockProbability = MAX_EASY_BLOCK_PROBABILITY;
};
