// The block line: a fixed pool of numbered blocks up the middle of the track. Draws
// each block's number from the live count and the level's tuning, recycles the block
// that fell behind the camera to the front (at most one a frame), paints the blocks
// green, yellow or red by danger, re-rolls the whole line at game over and announces
// every block it places. On the game manager.
#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class ColorChanger;
class FloatingWaveBlock;
class GameState;
class Material;
class PlayerLiveCalculator;
class ScoreComponent;
class StringWave;
class Transform;
class TurnOverBlock;
class Collider2D;

class BlockGenerator : public Component {
public:
    Event<Vector3, int> BlockCreatedEvent;  // position, number: at start-up and on every recycle

    Ref<GameObject> player;  // scene: the head
    Template block;          // scene
    Ref<GameState> gameState;
    float maxDistanceFromCamera = 15.0f;
    int initialBlockCount = 30;

    // Scene settings.
    float _neighbourBlockDistance = 3.0f;
    Color _blockColorGreen, _blockColorYellow, _blockColorRed;
    std::shared_ptr<Material> _blockMaterialGreen, _blockMaterialYellow, _blockMaterialRed;

    // Level tuning; new values apply to the next number drawn.
    float BlockHpDifficulty() const { return _blockHpDifficulty; }
    void BlockHpDifficulty(float v) { _blockHpDifficulty = v; }
    int BlockHpRelativeRange() const { return _blockHpRelativeRange; }
    void BlockHpRelativeRange(int v) { _blockHpRelativeRange = v; }
    float NoiseRangePercent() const { return _noiseRangePercent; }
    void NoiseRangePercent(float v) { _noiseRangePercent = v; }
    float NoiseProbability() const { return _noiseProbability; }
    void NoiseProbability(float v) { _noiseProbability = v; }
    float NoiseLowerBoundProbability() const { return _noiseLowerBoundProbability; }
    void NoiseLowerBoundProbability(float v) { _noiseLowerBoundProbability = v; }
    float EasyBlockProbability() const { return _easyBlockProbability; }
    void EasyBlockProbability(float v) { _easyBlockProbability = v; }
    float EasyBlockAndPlayerLiveCountRatio() const { return _easyBlockAndPlayerLiveCountRatio; }
    void EasyBlockAndPlayerLiveCountRatio(float v) { _easyBlockAndPlayerLiveCountRatio = v; }

    void Start() override;
    void Update() override;

    // The pool in line order, rearmost first, written into out (cleared first; no
    // allocation once out has room for the pool).
    void GetBlocks(std::vector<GameObject*>& out) const;
    int CalculateBlockHp();
    void UpdateBlocks();  // starts the re-roll of the whole line
    void HandleBlockColorChange();
    void PaintBlocks();
    void ChangeBlockColor(ColorChanger& changer, int liveCount);

    int GetPlayerLiveCount() const;
    bool ShouldAddEasyBlocks();
    int GenerateEasyBlocks(int liveCount) const;
    bool ShouldAddNoise();
    int GenerateNoise(int minHp, int maxHp);
    void PreventBlockHpDupplication(int& hp);

    Color GetBlockColor(float danger) const;
    const std::shared_ptr<Material>& GetBlockMaterial(float danger) const;
    const std::shared_ptr<Material>& GetBlockMaterial(const Color& color) const;
    void PaintAllBlocksByColor(const Color& color);

    void OnPlayerLiveUpdatedByBlock(int liveCount);
    void OnPlayerLiveCountChanged(int liveCount);
    void OnGameOver();

private:
    void CreateBlocks();
    void ChainSwayPhase(int index);
    void RecycleRearmostBlock();
    // Renderers of the block and its children, and its collider, back on.
    void ShowBlock(int index);
    Sequence RerollLine();
    int ShownLiveCount() const;
    // Creation indices in line order: the ring holds every block, so a recycle moves the
    // head and writes the old front behind the back without allocating.
    int FrontBlock() const { return _blocks[static_cast<std::size_t>(_blocksHead)]; }
    int PopFrontBlock();
    void PushBackBlock(int index);

    float _blockHpDifficulty = 0.0f;
    int _blockHpRelativeRange = 0;
    float _noiseRangePercent = 0.0f;
    float _noiseProbability = 0.0f;
    float _noiseLowerBoundProbability = 0.0f;
    float _easyBlockProbability = 0.0f;
    float _easyBlockAndPlayerLiveCountRatio = 0.0f;

    Ref<GameObject> _cameraHolder;
    Ref<ScoreComponent> _playerLiveComponent;
    Ref<PlayerLiveCalculator> _playerLiveCalculator;
    Ref<StringWave> _stringWave;
    Ref<GameState> _gameState;  // gameState, or the one on this object

    Vector3 _lastPosition{0.0f};
    int _previousBrickHp = 0;
    int _previousLiveCount = 0;  // 0: no hit since the last game over
    bool _requestBlockColorChange = false;

    // One entry per block, in creation order.
    std::vector<Ref<ColorChanger>> _blockColorChnagerArray;
    std::vector<Ref<GameObject>> _blockArray;
    std::vector<Ref<ScoreComponent>> _scoreComponents;
    std::vector<Ref<FloatingWaveBlock>> _floatingWaveBlockArray;
    std::vector<Ref<TurnOverBlock>> _turnOverBlocks;
    std::vector<Ref<Collider2D>> _blockColliders;

    std::vector<int> _blocks;  // ring of creation indices, rearmost at _blocksHead
    int _blocksHead = 0;
    int _blocksCount = 0;

    std::vector<int> _rerollSnapshot;  // the re-roll's own copy of the line
    SequenceHandle _rerollHandle;
};
