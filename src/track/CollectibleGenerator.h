// Places numbered collectibles in the lanes level with blocks: when its randomised timer
// runs out (or at once when the snake is down to 1), on a side drawn with runs limited,
// with a number from the level's target and duration that grows through the level.
// Keeps a pool; dresses them in the selected skin. On the game manager.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class GameObject;
class GameState;
class LevelProgress;
class Transform;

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
    float PeriodInSeconds() const { return _periodInSeconds; }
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

    void OnBlockCreated(Vector3 position);
    void ResetCollectibleProgression();
    void DisableCollectibleGenerator();
    void EnableCollectibleGenerator();
    void OnSelectSkin(const ChallengeItem& item);
    void OnPlayerNearToLoseLiveCount();

    // The steps of a placement, each usable alone. Draws come from scene().random in
    // the order a placement makes them.
    int GetLiveCount();
    float GenerateNoiseHp(float lo, float hi);
    // Whole part of value; the fractions add up and pay out a 1 once they pass 1.
    int CorrectPlayerLiveCount(float value);
    bool IsOnLeftSide();
    void LimitCollectiblesOnSameSide(bool& isLeft);
    bool ShouldAddNoise();
    void IncrementProgression();
    void ResetTimer();
    void ResetElapsedTime();
    void CheckToDestroyCollectible();
    bool IsOutsideCameraView(const GameObject& object) const;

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

private:
    void PlaceCollectible(const Vector3& blockPosition);
    void ChangeCollecibleMaterial(GameObject& collectible);

    Ref<Transform> _cameraHolder;
    Ref<GameState> _gameState;
    std::vector<Ref<GameObject>> _collectibles;  // the pool, in creation order
    ChallengeItem _currentChallengeItem;
    bool _isSkinSelected = false;
    int _progressionNumber = 1;
    float _currentPeriodInSeconds = 0.0f;
    float _elapsedTime = 0.0f;
    bool _shouldGenerate = false;
    bool _isOnLeftSideLastTime = false;
    int _sameSideCreatedCount = 0;
    bool _shouldHelpPlayerWithCollectibles = false;
    float _liveCountError = 0.0f;
    bool _isGenerationEnabled = false;
    int _frontIndex = 0;
    int _rearIndex = 0;
};
