/*
 * Answers a perfect transition in one call: StartWaveMotion finds the pair of blocks around a
 * point, turns their doors, restarts sparks from a ring built once in Start, then announces the
 * point and score. Start has to run first, since it looks up the block generator and creates the
 * particles. A missing generator, an empty block list or an empty ring drops its own part of the
 * show, while the event is still raised.
 */
#include "track/PerfectWave.h"

#include <cmath>
#include <limits>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "player/PlayerController.h"
#include "track/BlockGenerator.h"
#include "track/TurnOverBlockOnPerfectTransition.h"

void PerfectWave::Start() {
    _blockGenerator = gameObject().GetComponent<BlockGenerator>();
    if (BlockGenerator* generator = _blockGenerator.Get()) {
        // A negative count cast to size_t would become a huge reservation, so it is raised to 0
        // first.
        _blocks.reserve(static_cast<std::size_t>(std::max(generator->initialBlockCount, 0)));
    }
    _startIndex = 0;
    // Returning here leaves the ring empty, and StartWaveMotion tests for that before it takes an
    // index modulo the ring's size.
    if (perfectWaveParticleCount < 1 || !blockFrictionParticle) {
        Log::Error("PerfectWave: needs a friction particle template and at least one particle; waves go without sparks");
        return;
    }
    _particles.reserve(static_cast<std::size_t>(perfectWaveParticleCount));
    for (int i = 0; i < perfectWaveParticleCount; ++i) {
        GameObject& particle = scene().Instantiate(blockFrictionParticle);
        _particleZ = particle.transform().position().z;
        // Particle storage is sized on first emission: here, not in the first wave.
        if (auto* ps = particle.GetComponent<ParticleSystem>()) {
            ps->Emit(1);
            ps->Clear();
        }
        particle.SetActive(false);
        _particles.emplace_back(&particle);
    }
}

void PerfectWave::StartWaveMotion(Vector3 middlePoint) {
    // The list holds raw pointers, so it is gathered anew for each wave and not read across waves.
    _blocks.clear();
    if (BlockGenerator* generator = _blockGenerator.Get()) generator->GetBlocks(_blocks);
    const PlayerController* head = playerController.Get();
    const bool isLeft = head && head->isLeft;
    const int n = static_cast<int>(_blocks.size());
    if (n > 0) {
        const int i = GetNeighbourBlocksStartIndex(_blocks, middlePoint);
        GameObject& a = *_blocks[static_cast<std::size_t>(i)];
        // The modulo pairs the last block with the first: with 5 blocks, i = 4 gives b = 0. With
        // one block, a and b are the same object.
        GameObject& b = *_blocks[static_cast<std::size_t>((i + 1) % n)];
        if (auto* door = a.GetComponent<TurnOverBlockOnPerfectTransition>()) door->TurnOver(isLeft);
        if (auto* door = b.GetComponent<TurnOverBlockOnPerfectTransition>()) door->TurnOver(isLeft);
        if (!_particles.empty()) {
            const int count = static_cast<int>(_particles.size());
            const int first = _startIndex;
            SparkParticle(first, a, isLeft);
            _startIndex = (_startIndex + 1) % count;
            const int second = _startIndex;
            SparkParticle(second, a, isLeft);
            // The sparks read the start colour as they are drawn.
            if (GameObject* p = _particles[static_cast<std::size_t>(first)].Get()) {
                if (auto* ps = p->GetComponent<ParticleSystem>()) ps->startColor = BlockColor(a);
            }
            if (GameObject* p = _particles[static_cast<std::size_t>(second)].Get()) {
                if (auto* ps = p->GetComponent<ParticleSystem>()) ps->startColor = BlockColor(b);
            }
        }
    }
    onPerfectWave.Invoke(middlePoint, score);
}

void PerfectWave::SparkParticle(int index, const GameObject& block, bool isLeft) {
    GameObject* particle = _particles[static_cast<std::size_t>(index)].Get();
    if (!particle) return;
    // Off first, so a spark still running from an earlier wave starts over.
    if (particle->activeSelf()) particle->SetActive(false);
    particle->SetActive(true);
    const Vector3 p = block.transform().position();
    particle->transform().SetPosition(Vector3(p.x, p.y, _particleZ));
    particle->transform().SetRotation(isLeft ? math::AngleAxis(180.0f, Vector3(0, 0, 1)) : Quaternion(1, 0, 0, 0));
    // The burst leaves from where the system stands when it plays.
    if (auto* ps = particle->GetComponent<ParticleSystem>()) {
        ps->Clear();
        ps->Play();
    }
}

// The colour comes from the mesh renderer on child 1 of the block's child 0. A block built
// otherwise, or without a material, gives white.
Color PerfectWave::BlockColor(const GameObject& block) {
    const Transform& root = block.transform();
    if (root.childCount() < 1) return Color::White();
    const Transform& content = *root.GetChild(0);
    if (content.childCount() < 2) return Color::White();
    const auto* renderer = content.GetChild(1)->gameObject().GetComponent<MeshRenderer>();
    if (!renderer || !renderer->sharedMaterial) return Color::White();
    return renderer->sharedMaterial->color;
}

// Returns the first pair that encloses the point: for heights 0, 4, 8 and point 5, k = 0 spans 0
// to 4 and fails, k = 1 spans 4 to 8 and is returned.
int PerfectWave::GetNeighbourBlocksStartIndex(const std::vector<GameObject*>& blocks, const Vector3& point) {
    const int n = static_cast<int>(blocks.size());
    if (n == 0) return 0;
    int nearest = 0;
    float nearestDistance = std::numeric_limits<float>::infinity();
    for (int k = 0; k < n; ++k) {
        const GameObject& a = *blocks[static_cast<std::size_t>(k)];
        const GameObject& b = *blocks[static_cast<std::size_t>((k + 1) % n)];
        if (IsPointInMiddleOfBlocks(a, b, point)) return k;
        const float distance = std::fabs(a.transform().position().y - point.y);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = k;
        }
    }
    // No pair encloses the point, so the pair ending at the nearest block is taken: for heights 0,
    // 4, 8 and point 10 the nearest is 2 and the result 1. Adding n keeps the index from going
    // negative when nearest is 0.
    return (nearest - 1 + n) % n;
}

// Both orders are tested because a pair may run up or down, as the wrapping pair does in an
// ascending list. The ends count as inside.
bool PerfectWave::IsPointInMiddleOfBlocks(const GameObject& a, const GameObject& b, const Vector3& point) {
    const float ya = a.transform().position().y;
    const float yb = b.transform().position().y;
    return (ya <= point.y && point.y <= yb) || (yb <= point.y && point.y <= ya);
}
