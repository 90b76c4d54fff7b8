// Places numbered collectibles in the lanes level with blocks: when its randomised timer
// runs out (or at once when the snake is down to 1), on a side drawn with runs limited,
// with a number from the level's target and duration that grows through the level.
// Keeps a pool; dresses them in the selected skin. On the game manager.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class GameObject;
class GameState;
class LevelProgress;

class CollectibleGenerator : public Component {
public:
    Ref<GameObject> player;        // scene: the head
    Template collectibleTemplate;  // scene
    int maxCollectibleCount = 6;   // scene
    float maxDistanceFromCamera = 15.0f;
    float leftPosition = 2.0f;
    float rightPosition = -2.0f;
    Ref<LevelProgress> _levelProgress;  // scene
    float _sideDifficulty = 0.0f;       // scene, percent

    // Level tuning; OnParseFinish() after a row is applied.
    void LevelMinDurationInSeconds(float v) { _levelMinDurationInSeconds = v; }
    void TargetHpForLevelUp(int v) { _targetHpForLevelUp = v; }
    void HpProgressionDifference(float v) { _hpProgressionDifference = v; }
    void PeriodInSeconds(float v) { _periodInSeconds = v; }
    void MinDeltaPeriodInSeconds(float v) { _minDeltaPeriodInSeconds = v; }
    void MaxDeltaPeriodInSeconds(float v) { _maxDeltaPeriodInSeconds = v; }
    void NoiseProbability(float v) { _noiseProbability = v; }
    void NoiseRangePercent(float v) { _noiseRangePercent = v; }
    void NoiseLowerBoundProbability(float v) { _noiseLowerBoundProbability = v; }
    void OnParseFinish();
    void ReinitCurrentPeriod();

    bool IsCollectibleGeneratedOnCurrentBlock() const { return _isCollectibleGeneratedOnCurrentBlock; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void OnBlockCreated(Vector3 position);
    void ResetCollectibleProgression();
    void DisableCollectibleGenerator();
    void EnableCollectibleGenerator();
    void OnSelectSkin(const ChallengeItem& item);
    void OnPlayerNearToLoseLiveCount();

protected:
    float _levelMinDurationInSeconds = 20.0f;
    int _targetHpForLevelUp = 0;
    float _hpProgressionDifference = 0.0f;
    float _periodInSeconds = 0.0f;
    float _minDeltaPeriodInSeconds = 0.0f;
    float _maxDeltaPeriodInSeconds = 0.0f;
    float _noiseProbability = 0.0f;
    float _noiseRangePercent = 0.0f;
    float _noiseLowerBoundProbability = 0.0f;
    bool _isCollectibleGeneratedOnCurrentBlock = false;
};
