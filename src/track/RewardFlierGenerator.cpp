#include "track/RewardFlierGenerator.h"

#include <charconv>

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "track/ObjectFlier.h"
#include "track/PerfectWave.h"
#include "track/StringWave.h"
#include "ui/TextGroupUpdater.h"

void RewardFlierGenerator::Awake() {
    // Class-wide and raised during start-up: taken at creation so the first selection
    // is not missed by whoever raises it when first active.
    Listen(AbstractChallengeProgress::OnSelectSkin, &RewardFlierGenerator::OnSelectSkin);
    if (!collectibleFlierTemplate) return;
    _pool.Fill(scene(), collectibleFlierTemplate, POOL_SIZE);
    // The shadow's look as built: a flight fades it out, and the next one starts from here.
    const TextGroupUpdater* text = _pool.at(0)->GetComponentInChildren<TextGroupUpdater>(true);
    if (const TextMesh* shadow = text ? text->shadowTextMesh.Get() : nullptr) _shadowColor = shadow->color;
}

void RewardFlierGenerator::Start() {
    // The fliers in sight ride on the camera; a retired one stays there until the frame's
    // end while its successor joins, so room for the whole pool.
    if (Camera* camera = Camera::main(scene())) {
        camera->transform().ReserveChildren(camera->transform().childCount() + POOL_SIZE);
    }
    if (StringWave* wave = blockStringWave.Get()) {
        Listen(wave->onBlockDestroy, &RewardFlierGenerator::OnBlockDestroy);
    }
    if (PerfectWave* perfect = blockPerfectWave.Get()) {
        Listen(perfect->onPerfectWave, &RewardFlierGenerator::OnSpawnFlier);
    }
    if (PlayerLiveCalculator* live = playerLiveCalculator.Get()) {
        Listen(live->CollectibleCollectedEvent, &RewardFlierGenerator::CollectibleCollectedEvent);
    }
    // Fliers frozen by a paused death would stay over the revive offer and the game-over
    // screen, and into the next run.
    if (GameState* state = gameObject().GetComponent<GameState>()) {
        Listen(state->OnRequestGameOverEvent, &RewardFlierGenerator::ClearFliers);
        Listen(state->OnGameOverEvent, &RewardFlierGenerator::ClearFliers);
        Listen(state->OnGameStartedEvent, &RewardFlierGenerator::ClearFliers);
    }
}

void RewardFlierGenerator::ClearFliers() {
    for (ObjectPool::Lease& flier : _fliers) {
        if (GameObject* go = flier.Get()) ObjectPool::Release(*go);
        flier = ObjectPool::Lease();
    }
    _nextFlier = 0;
}

int RewardFlierGenerator::FlierCount() const {
    int count = 0;
    for (const ObjectPool::Lease& flier : _fliers) count += flier ? 1 : 0;
    return count;
}

void RewardFlierGenerator::OnBlockDestroy(GameObject& block) {
    const ScoreComponent* score = block.GetComponent<ScoreComponent>();
    OnSpawnFlier(block.transform().position(), score ? score->GetScore() : 0);
}

void RewardFlierGenerator::OnSpawnFlier(Vector3 position, int score) {
    if (ObjectFlier* flier = CreateColectibleFlier(position, score, Color::White())) {
        flier->targetLocalPosition = SCORE_TARGET;
        flier->targetScale = flier->transform().localScale * SCORE_SCALE_MULTIPLIER;
    }
}

void RewardFlierGenerator::CollectibleCollectedEvent(Vector3 position, int value) {
    if (ObjectFlier* flier = CreateColectibleFlier(position, value, _challengeItem.collectibleTextColor)) {
        flier->targetLocalPosition = COLLECTIBLE_TARGET;
        flier->targetScale = flier->transform().localScale * COLLECTIBLE_SCALE_MULTIPLIER;
    }
}

void RewardFlierGenerator::OnSelectSkin(const ChallengeItem& item) { _challengeItem = item; }

ObjectFlier* RewardFlierGenerator::CreateColectibleFlier(const Vector3& position, int value, const Color& color) {
    if (!collectibleFlierTemplate) return nullptr;
    Camera* camera = Camera::main(scene());
    if (!camera) {
        Log::Error("RewardFlierGenerator: no main camera; no flier shown");
        return nullptr;
    }
    ObjectPool::Lease& slot = _fliers[_nextFlier];
    if (GameObject* oldest = slot.Get()) ObjectPool::Release(*oldest);
    GameObject* taken = _pool.Take();
    if (!taken) return nullptr;
    GameObject& flierObject = *taken;
    slot = ObjectPool::Lease(&flierObject);
    _nextFlier = (_nextFlier + 1) % MAX_FLIERS;
    flierObject.transform().SetParent(&camera->transform(), true);
    flierObject.transform().SetPosition(position);

    ObjectFlier* flier = flierObject.GetComponent<ObjectFlier>();
    if (!flier) {
        Log::Error("RewardFlierGenerator: the flier template has no ObjectFlier; removed");
        ObjectPool::Release(flierObject);
        return nullptr;
    }
    if (TextGroupUpdater* text = flierObject.GetComponentInChildren<TextGroupUpdater>()) {
        // "+" and at most 11 characters of an int: short enough to stay in the texts'
        // own storage.
        char buffer[16] = {'+'};
        auto [end, ec] = std::to_chars(buffer + 1, buffer + sizeof buffer, value);
        text->SetText(std::string_view(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 1));
        text->SetColor(color);
        if (TextMesh* shadow = text->shadowTextMesh.Get()) shadow->color = _shadowColor;
    }
    return flier;
}
