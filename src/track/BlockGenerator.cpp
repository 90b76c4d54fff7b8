/*
 * Keeps an endless line going with a fixed set of blocks. Start hooks up the player and game
 * state, then creates the blocks; from there Update moves the rearmost one to the front when it is
 * far enough behind and repaints if a repaint was requested. Two indexings meet here: the
 * component arrays go by creation index, while the ring _blocks holds those indices in line order.
 * Each number comes from CalculateBlockHp, which also remembers it for the next draw. Game over
 * starts a re-roll that runs over many frames alongside the recycling.
 */
#include "track/BlockGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "flow/GameState.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "track/ColorChanger.h"
#include "track/FloatingWaveBlock.h"
#include "track/HitBlock.h"
#include "track/StringWave.h"
#include "track/TurnOverBlock.h"

namespace {

constexpr float REROLL_STEP_SECONDS = 0.02f;
constexpr int REROLL_TWICE_COUNT = 4;  // the rearmost blocks get a second number

// Toward zero, and in range: a level row with absurd values must not make the float to
// int conversion undefined.
int Truncate(float value) {
    // NaN fails both range comparisons below, so it needs its own exit before the cast.
    if (std::isnan(value)) return 0;
    // This is the largest float below 2^31, so values under it fit into an int.
    if (value >= 2147483520.0f) return 2147483520;
    if (value <= -2147483520.0f) return -2147483520;
    return static_cast<int>(value);
}

}  // namespace

void BlockGenerator::Start() {
    scene().time.targetFrameRate = 60;

    GameObject* camera = scene().FindWithTag("MainCamera");
    Transform* holder = camera ? camera->transform().parent() : nullptr;
    _cameraHolder = holder ? &holder->gameObject() : nullptr;
    if (!_cameraHolder) Log::Error("BlockGenerator: the main camera has no parent; blocks are not recycled");

    if (GameObject* head = player.Get()) {
        _playerLiveComponent = head->GetComponent<ScoreComponent>();
        _playerLiveCalculator = head->GetComponent<PlayerLiveCalculator>();
    }
    if (!_playerLiveComponent) Log::Error("BlockGenerator: the player has no ScoreComponent; numbers are drawn for a live count of 0");

    if (PlayerLiveCalculator* calculator = _playerLiveCalculator.Get()) {
        Listen(calculator->PlayerLiveUpdatedByBlockEvent, &BlockGenerator::OnPlayerLiveUpdatedByBlock);
        Listen(calculator->onPlayerLiveCountChanged, &BlockGenerator::OnPlayerLiveCountChanged);
    } else {
        Log::Error("BlockGenerator: the player has no PlayerLiveCalculator; blocks are not repainted on hits");
    }
    _gameState = gameState ? gameState : Ref<GameState>(gameObject().GetComponent<GameState>());
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameOverEvent, &BlockGenerator::OnGameOver);
    } else {
        Log::Error("BlockGenerator: no GameState; the line is not re-rolled at game over");
    }

    // Must be fetched before CreateBlocks, which connects each block's hit event to it.
    _stringWave = gameObject().GetComponent<StringWave>();
    _requestBlockColorChange = true;

    CreateBlocks();
    // Ascending order matters: each block takes its phase from the one before, which must already
    // have its own. Block 0 starts the chain.
    for (int k = 1; k < _blocksCount; ++k) ChainSwayPhase(k);
    HandleBlockColorChange();
}

void BlockGenerator::CreateBlocks() {
    if (initialBlockCount < 1 || !block) {
        Log::Error("BlockGenerator: no block template or a pool of %d; the line stays empty", initialBlockCount);
        return;
    }
    const auto n = static_cast<std::size_t>(initialBlockCount);
    // The arrays are sized together because one creation index addresses them all. Entries stay
    // null where a block lacks the component, so users check before use.
    _blockColorChnagerArray.assign(n, nullptr);
    _blockArray.assign(n, nullptr);
    _scoreComponents.assign(n, nullptr);
    _floatingWaveBlockArray.assign(n, nullptr);
    _turnOverBlocks.assign(n, nullptr);
    _blockColliders.assign(n, nullptr);
    _blocks.assign(n, 0);
    _rerollSnapshot.assign(n, 0);
    _blocksHead = 0;
    _blocksCount = 0;

    for (std::size_t i = 0; i < n; ++i) _blockArray[i] = &scene().Instantiate(block);

    // Positions build up from _lastPosition: with a distance of 3 the first block stands at y = 3,
    // the second at y = 6. Recycling later continues from the same value.
    for (std::size_t i = 0; i < n; ++i) {
        GameObject& b = *_blockArray[i];
        _lastPosition += Vector3(0.0f, _neighbourBlockDistance, 0.0f);
        b.transform().SetPosition(_lastPosition);
        b.transform().SetRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        b.name = "block_" + std::to_string(i);

        const int hp = CalculateBlockHp();
        if (ScoreComponent* score = b.GetComponent<ScoreComponent>()) {
            score->SetScore(hp);
            _scoreComponents[i] = score;
        }
        if (HitBlock* hit = b.GetComponent<HitBlock>()) {
            // Ended with this generator: the wave goes with this object.
            if (StringWave* wave = _stringWave.Get()) Listen(hit->onBlockHit, wave, &StringWave::OnBlockHit);
        }
        PushBackBlock(static_cast<int>(i));
        _blockColorChnagerArray[i] = b.GetComponent<ColorChanger>();
        if (b.transform().childCount() > 0) {
            if (auto* sway = b.transform().GetChild(0)->gameObject().GetComponent<FloatingWaveBlock>()) {
                sway->blockIndex = static_cast<int>(i);
                _floatingWaveBlockArray[i] = sway;
            }
        }
        _turnOverBlocks[i] = b.GetComponent<TurnOverBlock>();
        _blockColliders[i] = b.GetComponentInChildren<Collider2D>(true);

        BlockCreatedEvent.Invoke(b.transform().position(), hp);
    }
    // Checking the first block is enough to report a bad template, as the whole pool is made from
    // it.
    if (!_scoreComponents[0] || !_blockColorChnagerArray[0] || !_floatingWaveBlockArray[0]) {
        Log::Error("BlockGenerator: the block template lacks a ScoreComponent, ColorChanger or FloatingWaveBlock");
    }
}

void BlockGenerator::Update() {
    RecycleRearmostBlock();
    PaintBlocks();
}

// Needs a non-empty ring, which the caller checks. The slot keeps its old index; only the head and
// count change.
int BlockGenerator::PopFrontBlock() {
    const int index = _blocks[static_cast<std::size_t>(_blocksHead)];
    _blocksHead = (_blocksHead + 1) % static_cast<int>(_blocks.size());
    --_blocksCount;
    return index;
}

// Writes to the slot after the last used one, wrapping round. In a ring of 30 with head 1 and
// count 29, that is (1 + 29) % 30 = 0, the slot just freed by a pop.
void BlockGenerator::PushBackBlock(int index) {
    const auto size = static_cast<int>(_blocks.size());
    _blocks[static_cast<std::size_t>((_blocksHead + _blocksCount) % size)] = index;
    ++_blocksCount;
}

void BlockGenerator::RecycleRearmostBlock() {
    if (_blocksCount == 0) return;
    GameObject* holder = _cameraHolder.Get();
    GameObject* rearmost = _blockArray[static_cast<std::size_t>(FrontBlock())].Get();
    if (!holder || !rearmost) return;
    // With a limit of 15 and the holder at y = 26, a block at y = 10 is 16 behind and moves; one
    // at y = 12 stays.
    if (rearmost->transform().position().y - holder->transform().position().y >= -maxDistanceFromCamera) return;

    const int hp = CalculateBlockHp();
    const int k = PopFrontBlock();
    const auto i = static_cast<std::size_t>(k);
    const Vector3 position = _lastPosition + Vector3(0.0f, _neighbourBlockDistance, 0.0f);
    rearmost->transform().SetPosition(position);
    // The block may have been hidden when it was destroyed, so its renderers and collider come
    // back on before it is met again.
    ShowBlock(k);
    ScoreComponent* score = _scoreComponents[i].Get();
    // An unchanged number needs no rewrite here; colour shifts caused by the live count go through
    // the repaint request instead.
    if (score && score->GetScore() != hp) {
        score->SetScore(hp);
        if (ColorChanger* changer = _blockColorChnagerArray[i].Get()) ChangeBlockColor(*changer, ShownLiveCount());
    }
    _lastPosition = position;
    PushBackBlock(k);
    ChainSwayPhase(k);
    BlockCreatedEvent.Invoke(position, hp);
}

void BlockGenerator::ShowBlock(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (GameObject* b = _blockArray[i].Get()) SetRenderersEnabled(*b, true);
    if (Collider2D* collider = _blockColliders[i].Get()) collider->SetEnabled(true);
}

// Recycling keeps the blocks in cyclic creation order, so the block ahead in the arrays is also
// the neighbour just behind in the line. For index 0 of 30 the predecessor is (0 + 29) % 30 = 29.
void BlockGenerator::ChainSwayPhase(int index) {
    const int n = static_cast<int>(_floatingWaveBlockArray.size());
    if (n == 0) return;
    FloatingWaveBlock* self = _floatingWaveBlockArray[static_cast<std::size_t>(index)].Get();
    FloatingWaveBlock* predecessor = _floatingWaveBlockArray[static_cast<std::size_t>((index + n - 1) % n)].Get();
    if (self && predecessor) self->SetRotation(predecessor->GetNextRotation());
}

void BlockGenerator::GetBlocks(std::vector<GameObject*>& out) const {
    out.clear();
    if (_blocks.empty()) return;
    const auto size = static_cast<int>(_blocks.size());
    for (int i = 0; i < _blocksCount; ++i) {
        const int k = _blocks[static_cast<std::size_t>((_blocksHead + i) % size)];
        if (GameObject* b = _blockArray[static_cast<std::size_t>(k)].Get()) out.push_back(b);
    }
}

int BlockGenerator::ShownLiveCount() const {
    const ScoreComponent* score = _playerLiveComponent.Get();
    return score ? score->GetScore() : 0;
}

// After a hit, numbers follow the mean of the count before it and the one shown now, which softens
// the drop: 20 before and 10 now give 15. Zero means there is no earlier count to average with.
int BlockGenerator::GetPlayerLiveCount() const {
    const int shown = ShownLiveCount();
    if (_previousLiveCount == 0) return shown;
    return (_previousLiveCount + shown) / 2;
}

// For a difficulty of 50, a range of 20 and a live count of 30, maxHp is 50 * 20 / 100 + 30 = 40
// and minHp is 20, so a normal draw gives 20 to 39. The floors of 1 keep low counts from producing
// empty blocks. Calling this has a side effect: the result becomes the previous number.
int BlockGenerator::CalculateBlockHp() {
    const int range = _blockHpRelativeRange;
    const int liveCount = GetPlayerLiveCount();
    const int maxHp = std::max(1, Truncate(_blockHpDifficulty * static_cast<float>(range) / 100.0f +
                                           static_cast<float>(liveCount)));
    const int minHp = std::max(1, maxHp - range);

    int hp = 0;
    // Noise is tried only when the easy draw fails. With 10 % easy and 50 % noise, about 45 % of
    // the blocks are noise.
    if (ShouldAddEasyBlocks()) {
        hp = GenerateEasyBlocks(liveCount);
    } else if (ShouldAddNoise()) {
        hp = GenerateNoise(minHp, maxHp);
    } else {
        hp = scene().random.Range(minHp, maxHp);
    }
    PreventBlockHpDupplication(hp);
    return hp;
}

bool BlockGenerator::ShouldAddEasyBlocks() { return scene().random.Value() <= _easyBlockProbability / 100.0f; }

// A ratio of 0.5 and a live count of 30 give 15; a count of 0 still gives 1.
int BlockGenerator::GenerateEasyBlocks(int liveCount) const {
    return std::max(1, Truncate(_easyBlockAndPlayerLiveCountRatio * static_cast<float>(liveCount)));
}

bool BlockGenerator::ShouldAddNoise() { return scene().random.Range(0.0f, 100.0f) < _noiseProbability; }

// Steps outside the normal band on one side. With minHp 20, maxHp 40, a range of 20 and 50 %
// noise, the offset is 0 to 9, so the result lies in 11 to 20 or 40 to 49.
int BlockGenerator::GenerateNoise(int minHp, int maxHp) {
    const float lower = scene().random.Value();
    const int offset =
        scene().random.Range(0, Truncate(_noiseRangePercent * static_cast<float>(_blockHpRelativeRange) / 100.0f));
    if (lower <= _noiseLowerBoundProbability / 100.0f) return std::max(1, minHp - offset);
    return maxHp + offset;
}

// Neighbouring blocks never show the same number.
void BlockGenerator::PreventBlockHpDupplication(int& hp) {
    // A second 7 becomes 6, and a second 1 becomes 2, since going down would reach 0.
    if (hp == _previousBrickHp) hp = hp == 1 ? 2 : hp - 1;
    _previousBrickHp = hp;
}

void BlockGenerator::UpdateBlocks() {
    // Two re-rolls would share the snapshot; the newer one wins.
    if (_rerollHandle) StopSequence(_rerollHandle);
    _rerollHandle = StartSequence(RerollLine());
}

// Renumbers from the rear forwards, one block per step, then gives the first few a second number.
// For 30 blocks that is 34 steps, at least 0.68 s.
Sequence BlockGenerator::RerollLine() {
    const int count = _blocksCount;
    const auto size = static_cast<int>(_blocks.size());
    for (int i = 0; i < count; ++i) {
        // Update may recycle blocks during the waits and shift the ring, so the walk uses this
        // copy; otherwise it could skip blocks or visit some twice.
        _rerollSnapshot[static_cast<std::size_t>(i)] = _blocks[static_cast<std::size_t>((_blocksHead + i) % size)];
    }

    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(_rerollSnapshot[static_cast<std::size_t>(i)]);
        const int hp = CalculateBlockHp();
        if (ScoreComponent* score = _scoreComponents[k].Get()) score->SetScore(hp);
        ShowBlock(static_cast<int>(k));
        if (GameObject* b = _blockArray[k].Get()) {
            Vector3 position = b->transform().position();
            // Only the sideways push is undone; y is read afresh because the block may have been
            // recycled meanwhile.
            position.x = 0.0f;
            b->transform().SetPosition(position);
        }
        if (TurnOverBlock* turn = _turnOverBlocks[k].Get()) turn->TurnOver(hp);
        co_await WaitForSeconds{REROLL_STEP_SECONDS};
    }
    const int twice = std::min(REROLL_TWICE_COUNT, count);
    for (int i = 0; i < twice; ++i) {
        const auto k = static_cast<std::size_t>(_rerollSnapshot[static_cast<std::size_t>(i)]);
        const int hp = CalculateBlockHp();
        if (ScoreComponent* score = _scoreComponents[k].Get()) score->SetScore(hp);
        if (TurnOverBlock* turn = _turnOverBlocks[k].Get()) turn->TurnOver(hp);
        co_await WaitForSeconds{REROLL_STEP_SECONDS};
    }
    HandleBlockColorChange();
    // Cleared so that a later UpdateBlocks does not try to stop a sequence that has already ended.
    _rerollHandle = {};
}

void BlockGenerator::HandleBlockColorChange() {
    const int liveCount = ShownLiveCount();
    for (const Ref<ColorChanger>& changer : _blockColorChnagerArray) {
        if (ColorChanger* c = changer.Get()) ChangeBlockColor(*c, liveCount);
    }
}

// Several live count changes within one frame lead to a single pass over the line.
void BlockGenerator::PaintBlocks() {
    if (!_requestBlockColorChange) return;
    _requestBlockColorChange = false;
    HandleBlockColorChange();
}

// Danger is how far the number goes towards the live count. With 11 lives, a 5 gives 0.4 (green),
// a 6 gives 0.5 (yellow), and 11 or more gives 1 (red).
void BlockGenerator::ChangeBlockColor(ColorChanger& changer, int liveCount) {
    const ScoreComponent* score = changer.gameObject().GetComponent<ScoreComponent>();
    const int hp = score ? score->GetScore() : 0;
    float danger = 1.0f;
    // One life would divide by zero; danger stays at 1 there, so every number is red.
    if (liveCount != 1) {
        danger = std::clamp(static_cast<float>(hp - 1) / static_cast<float>(liveCount - 1), 0.0f, 1.0f);
    }
    const std::shared_ptr<Material>& material = GetBlockMaterial(danger);
    if (changer.Material() != material) changer.Material(material);
}

Color BlockGenerator::GetBlockColor(float danger) const {
    if (danger < 0.5f) return _blockColorGreen;
    if (danger < 1.0f) return _blockColorYellow;
    return _blockColorRed;
}

const std::shared_ptr<Material>& BlockGenerator::GetBlockMaterial(float danger) const {
    if (danger < 0.5f) return _blockMaterialGreen;
    if (danger < 1.0f) return _blockMaterialYellow;
    return _blockMaterialRed;
}

// Relies on exact equality with the configured colours; anything other than green or yellow falls
// through to red.
const std::shared_ptr<Material>& BlockGenerator::GetBlockMaterial(const Color& color) const {
    if (color == _blockColorGreen) return _blockMaterialGreen;
    if (color == _blockColorYellow) return _blockMaterialYellow;
    return _blockMaterialRed;
}

// Ignores danger, so the uniform colour lasts only until the next repaint.
void BlockGenerator::PaintAllBlocksByColor(const Color& color) {
    const std::shared_ptr<Material>& material = GetBlockMaterial(color);
    for (const Ref<ColorChanger>& changer : _blockColorChnagerArray) {
        ColorChanger* c = changer.Get();
        if (c && c->Material() != material) c->Material(material);
    }
}

// Raised before the head shows the reduced count: what it shows is the count before.
void BlockGenerator::OnPlayerLiveUpdatedByBlock(int /*liveCount*/) { _previousLiveCount = ShownLiveCount(); }

// Only sets the flag: the repaint reads the shown count later, in Update.
void BlockGenerator::OnPlayerLiveCountChanged(int /*liveCount*/) { _requestBlockColorChange = true; }

// Both counts are zeroed before the re-roll starts, so its numbers are drawn for a live count of 0
// rather than an average with the last hit.
void BlockGenerator::OnGameOver() {
    _requestBlockColorChange = true;
    _previousLiveCount = 0;
    if (ScoreComponent* score = _playerLiveComponent.Get()) score->SetScore(0);
    UpdateBlocks();
}
