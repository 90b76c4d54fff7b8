// The auto-breaker booster, added to the head by BoosterCollector while it lasts: block
// hits are free, the head runs faster without accelerating, taps are off and the head
// switches lanes by itself at "PlayerTap" zones. Ends once its time is up, but never
// during a lane switch or inside a "PlayerNear" zone; also at level-up and game over.
#pragma once

#include <memory>

#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/render/Texture.h"
#include "track/PowerUp.h"

class CameraSpeed;
class GameObject;
class GameState;
class LevelManager;
class PlayerController;
class PlayerSpeed;
class SoundManager;
class SpriteRenderer;

class AutoBreakerComponent : public PowerUp {
public:
    std::shared_ptr<Texture> autoBreakerSprite;
    float duration = 5.0f;             // seconds; overwritten by the collector
    float speedIncreaseOffset = 2.0f;  // overwritten by the collector
    Ref<SoundManager> soundManager;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;

    void Finish() override;
    void FinishBooster(int newLevelIndex);


private:
    void Unsubscribe();

    Ref<GameObject> _head;  // tagged "PlayerChainHead"
    float _remainingAutoBreakerDuration = 0.0f;
    Color _oldColor = Color::White();
    Ref<PlayerController> _playerController;
    Ref<PlayerSpeed> _playerSpeed;
    Ref<CameraSpeed> _cameraSpeed;
    Ref<GameState> _gameState;
    Ref<LevelManager> _levelManager;
    bool _isPlayerNear = false;
    Ref<SpriteRenderer> _spriteRenderer;
    EventHandle _gameOverHandle;
    EventHandle _levelUpHandle;
    bool _isSetUp = false;
    bool _isFinished = false;
};
