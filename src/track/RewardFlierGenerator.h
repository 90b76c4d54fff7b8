// Shows a "+N" text flying from where points were won to a fixed spot in the camera's
// view: for destroyed blocks and perfect transitions (white, to the score) and for taken
// collectibles (in the skin's text colour, to the level bar). Fliers come from a pool made
// once from collectibleFlierTemplate and fly as children of the main camera. On the game manager; at
// most MAX_FLIERS are up at once (a new one retires the oldest) so a wave never piles
// into unreadable glyphs, and all go when a run ends or starts (the game state on the
// same object).
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class GameObject;
class ObjectFlier;
class PerfectWave;
class PlayerLiveCalculator;
class StringWave;

class RewardFlierGenerator : public Component {
public:
    // Targets in the camera's local space.
    static constexpr Vector3 SCORE_TARGET{2.95f, 5.13f, 12.57f};
    static constexpr Vector3 COLLECTIBLE_TARGET{-3.37f, 6.95f, 12.57f};
    static constexpr float SCORE_SCALE_MULTIPLIER = 1.5f;
    static constexpr float COLLECTIBLE_SCALE_MULTIPLIER = 2.0f;
    static constexpr int MAX_FLIERS = 3;

    Template collectibleFlierTemplate;  // scene: ObjectFlier and a TextGroupUpdater
    Ref<PlayerLiveCalculator> playerLiveCalculator;  // scene
    Ref<StringWave> blockStringWave;                 // scene
    Ref<PerfectWave> blockPerfectWave;               // scene

    void Awake() override;
    void Start() override;

    void OnBlockDestroy(GameObject& block);
    void OnSpawnFlier(Vector3 position, int score);
    void CollectibleCollectedEvent(Vector3 position, int value);
    void OnSelectSkin(const ChallengeItem& item);
    // Null without a template or a main camera.
    ObjectFlier* CreateColectibleFlier(const Vector3& position, int value, const Color& color);
    // Removes every flier still up (on a death, at game over and at a new run).
    void ClearFliers();
    int FlierCount() const;

private:
    ChallengeItem _challengeItem;
    // Twice the fliers up at once: a retired one stays until the end of its frame.
    static constexpr int POOL_SIZE = 2 * MAX_FLIERS;
    ObjectPool _pool;
    Color _shadowColor = Color::White();
    ObjectPool::Lease _fliers[MAX_FLIERS];  // oldest at _nextFlier once full
    int _nextFlier = 0;
};
