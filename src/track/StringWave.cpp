#include "track/StringWave.h"

#include <algorithm>
#include <limits>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "progression/GuideManager.h"
#include "track/BlockGenerator.h"
#include "ui/VibrationManager.h"

namespace {
// Waves overlap when hits come faster than a wave settles; room for a few of them keeps
// a hit from growing the list.
constexpr int OVERLAPPING_WAVES_RESERVED = 4;
}  // namespace

void StringWave::Start() {
    _blockGenerator = gameObject().GetComponent<BlockGenerator>();
    if (!_blockGenerator) Log::Error("StringWave on '%s': no BlockGenerator; hits move no neighbours", gameObject().name.c_str());
    const int n = std::max(0, distantNeighborAffectedByWave);
    _affected.reserve(static_cast<std::size_t>(2 * n * OVERLAPPING_WAVES_RESERVED));
    if (BlockGenerator* generator = _blockGenerator.Get()) {
        _blocks.reserve(static_cast<std::size_t>(std::max(0, generator->initialBlockCount)));
    }
}

int StringWave::GetBlockIndex(const std::vector<GameObject*>& blocks, const GameObject& block) {
    const auto it = std::find(blocks.begin(), blocks.end(), &block);
    return static_cast<int>(it - blocks.begin());
}

void StringWave::CleanOldWave() {
    _affected.clear();
    _endWaveCallbacks = 0;
}

void StringWave::OnBlockHit(float /*speed*/, GameObject& block, bool isLeft) {
    _hitBlockPosition = block.transform().position();
    if (VibrationManager* vibration = vibrationManager.Get()) vibration->VibrateOnBlockHit();
    if (GuideManager::instance) GuideManager::instance->OnBlockHit(block, isLeft);

    _isLeftMultiplier = isLeft ? -1.0f : 1.0f;
    _blocks.clear();
    if (BlockGenerator* generator = _blockGenerator.Get()) generator->GetBlocks(_blocks);
    const int c = static_cast<int>(_blocks.size());
    const int h = GetBlockIndex(_blocks, block);
    _currentBlockHit = &block;

    if (h == c || distantNeighborAffectedByWave <= 0) {
        // Not on the line (or no line, or a wave of no blocks): move nothing, but the hit
        // still costs the snake the block.
        if (h == c) Log::Error("StringWave: hit block '%s' is not on the block line; no wave", block.name.c_str());
        Invoke([this, hit = Ref<GameObject>(&block), y = _hitBlockPosition.y] { DestroyBlock(hit, y, Tween{}); },
               wavePeriod);
        return;
    }

    const int n = distantNeighborAffectedByWave;
    TweenManager& tweens = scene().tweens;
    for (int i = -n; i < n; ++i) {
        GameObject* affected = _blocks[static_cast<std::size_t>(((c + h + i) % c + c) % c)];
        const float a = WaveCurve.Evaluate(static_cast<float>(i) / static_cast<float>(n));
        const int index = static_cast<int>(_affected.size());
        const Tween swing = tweens.DoMoveX(affected->transform(), waveSpeed * a * _isLeftMultiplier * wavePeriod, wavePeriod)
                                .SetEase(Ease::Linear)
                                .OnComplete([this, index] { FirstWaveEnded(index); });
        if (i == 0) {
            Invoke([this, hit = Ref<GameObject>(affected), y = _hitBlockPosition.y, swing] { DestroyBlock(hit, y, swing); },
                   wavePeriod);
        }
        _affected.push_back(WaveItem{affected, waveSpeed * a});
    }
}

void StringWave::FirstWaveEnded(int index) {
    // With the list empty at the hit, item N is the hit block, which is being destroyed.
    if (index == distantNeighborAffectedByWave) return;
    if (index < 0 || index >= static_cast<int>(_affected.size())) return;
    const WaveItem& item = _affected[static_cast<std::size_t>(index)];
    scene()
        .tweens
        .DoMoveX(item.block->transform(), -(item.speed * waveLoseEnergy * _isLeftMultiplier * wavePeriod),
                 wavePeriod * longWavePeriodMultiplier)
        .SetEase(Ease::Linear)
        .OnComplete([this, index] { LastWave(index); });
}

void StringWave::LastWave(int index) {
    if (index < 0 || index >= static_cast<int>(_affected.size())) return;
    const WaveItem& item = _affected[static_cast<std::size_t>(index)];
    scene()
        .tweens.DoMoveX(item.block->transform(), 0.0f, lastWavePeriodMultiplier * wavePeriod)
        .SetEase(Ease::Linear)
        .OnComplete([this] {
            // Every item but the first wave's hit block settles, so one short is all.
            if (static_cast<int>(_affected.size()) == _endWaveCallbacks + 2) {
                CleanOldWave();
            } else {
                ++_endWaveCallbacks;
            }
        });
}

void StringWave::DestroyBlock(const Ref<GameObject>& block, float hitY, const Tween& firstSwing) {
    GameObject* hit = block.Get();
    if (!hit) return;
    Transform& t = hit->transform();
    if (t.position().y > hitY + std::numeric_limits<float>::denorm_min()) {
        // Recycled to the front meanwhile: it was never destroyed, so only undo the swing.
        // A swing still running would carry it out again after the put-back.
        firstSwing.Kill(true);
        Vector3 p = t.position();
        p.x = 0.0f;
        t.SetPosition(p);
        return;
    }
    onBlockDestroy.Invoke(*hit);
}
