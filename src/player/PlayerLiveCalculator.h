// The snake's live count (its length), shown on the head: starts at 4, grows by each
// collectible's number, shrinks by each destroyed block's, and a block of at least the
// count kills. Collectibles also count towards the level's target; the finish line is
// reported. On the player object.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class GameObject;
class GameState;
class ScoreComponent;
class ScoreSystem;
class SoundManager;
class Transform;
class TextGroupUpdater;

// Carries the new live count; scene-configurable.
using PlayerLiveCountChangedEvent = Event<int>;

class PlayerLiveCalculator : public Component {
public:
    static constexpr int START_LIVE_COUNT = 4;
    // Bursts (ball and sparks) up at once that the pools hold from the start.
    static constexpr int BURST_POOL_SIZE = 8;

    Ref<SoundManager> soundManager;      // scene
    Template collectibleBurstBallTemplate;      // scene; empty: nothing spawned
    Template collectibleBurstParticleTemplate;  // scene; empty: nothing spawned

    PlayerLiveCountChangedEvent onPlayerLiveCountChanged;
    Event<int> GameScoreChangedEvent;
    Event<Vector3, int> CollectibleCollectedEvent;
    Event<int> PlayerLiveUpdatedByBlockEvent;
    Event<> PlayerNearToLoseLiveCountEvent;
    Event<> PlayerReachedFinishLineEvent;

    bool isLevelUpScoreAlreadyChecked = false;

    void Awake() override;
    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    void OnPlayerHitBlock(GameObject& block);
    void OnSelectSkin(const ChallengeItem& item);
    // Points for the level: counted (unless the target is reached) and announced.
    void UpdateGameScore(int c);

private:
    void SubtractBlockScore(GameObject& block, int b);
    int GetLiveCountFromCollectible(Collider2D& collectible) const;
    void OnCollectibleHit(Collider2D& collectible);
    void SpawnBurst(const Transform& collectible);
    // The head's live count: its ScoreComponent's number.
    int LiveCount() const;
    void SetLiveCount(int n);

    Ref<TextGroupUpdater> _textGroupUpdater;
    ChallengeItem _challengeItem;
    // The game manager outlives the head in play, but not necessarily at unload.
    Ref<GameObject> _gameManager;
    Ref<GameState> _gameState;
    Ref<ScoreSystem> _scoreSystem;
    Ref<ScoreComponent> _headScore;
    ObjectPool _burstBalls, _burstSparks;
};
