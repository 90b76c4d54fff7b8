// The snake's live count (its length), shown on the head: starts at 4, grows by each
// collectible's number, shrinks by each destroyed block's, and a block of at least the
// count kills. Collectibles also count towards the level's target; the finish line is
// reported. On the player object.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class GameObject;
class GameState;
class ScoreSystem;
class SoundManager;
class StringWave;
class TextGroupUpdater;

// Carries the new live count; scene-configurable.
using PlayerLiveCountChangedEvent = Event<int>;

class PlayerLiveCalculator : public Component {
public:
    static constexpr int START_LIVE_COUNT = 4;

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
    void OnDestroy() override;
    void OnTriggerEnter2D(Collider2D& other) override;

    void OnPlayerHitBlock(GameObject& block);
    void OnSelectSkin(const ChallengeItem& item);

private:
    void UpdateGameScore(int c);

    TextGroupUpdater* _textGroupUpdater = nullptr;
    ChallengeItem _challengeItem;
    GameObject* _gameManager = nullptr;
    GameState* _gameState = nullptr;
    StringWave* _stringWave = nullptr;
    EventHandle _blockHandle;
    EventHandle _skinHandle;
};
