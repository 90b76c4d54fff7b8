// The plucked-string wave along the block line: a hit block and its neighbours swing
// out sideways, back a little and settle; one wave period after the hit the block is
// destroyed (onBlockDestroy), unless it was recycled meanwhile. On the game manager.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/FloatCurve.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class BlockGenerator;
class GameObject;
class VibrationManager;

class StringWave : public Component {
public:
    struct WaveItem {
        GameObject* block = nullptr;
        float speed = 0.0f;  // waveSpeed times the curve value for the block
    };

    Ref<VibrationManager> vibrationManager;  // scene
    FloatCurve WaveCurve;                    // scene: amplitude along the wave on [-1, 1)
    int distantNeighborAffectedByWave = 6;
    float wavePeriod = 0.1f;
    float waveSpeed = 7.0f;
    float waveLoseEnergy = 0.2f;
    float longWavePeriodMultiplier = 1.0f;
    float lastWavePeriodMultiplier = 0.5f;

    Event<GameObject&> onBlockDestroy;  // once per hit block

    void Start() override;
    void OnBlockHit(float speed, GameObject& block, bool isLeft);
    // Index of block in blocks, or blocks.size() when it is not there.
    static int GetBlockIndex(const std::vector<GameObject*>& blocks, const GameObject& block);
    void CleanOldWave();

private:
    void FirstWaveEnded(int index);
    void LastWave(int index);
    // Each hit carries its own block and y, so a second hit within one period does not
    // redirect the first one's destroy.
    void DestroyBlock(const Ref<GameObject>& block, float hitY, const Tween& firstSwing);

    Ref<BlockGenerator> _blockGenerator;
    std::vector<WaveItem> _affected;
    std::vector<GameObject*> _blocks;  // scratch for GetBlocks, sized for the pool once
    float _isLeftMultiplier = 1.0f;
    int _endWaveCallbacks = 0;
    Ref<GameObject> _currentBlockHit;
    Vector3 _hitBlockPosition{0.0f};
};
