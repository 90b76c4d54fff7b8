/*
 * Runs one timed boost and then undoes it. Awake fetches the player parts the trigger callbacks
 * use, Start switches camera, controller and speed over and subscribes to the two ending events,
 * and Update counts the time down. Time, game over and level-up lead into Finish, which reverts
 * Start's changes once, guarded by _isSetUp and _isFinished. Meanwhile a tap zone makes the
 * controller tap, and a near zone holds back the timed end.
 */
#include "track/AutoBreakerComponent.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "player/CameraSpeed.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"

namespace {
constexpr Color AUTO_BREAKER_TINT{1.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

void AutoBreakerComponent::Awake() {
    // Taken at once rather than when first active, so that a tap or near zone met in the
    // frame of the pick-up is not missed.
    _playerController = gameObject().GetComponent<PlayerController>();
    _playerSpeed = gameObject().GetComponent<PlayerSpeed>();
}

void AutoBreakerComponent::Start() {
    // Finish may have run before Start, as removal waits for the frame's end; switching the boost
    // on now would leave nothing to undo it.
    if (_isFinished) return;
    _spriteRenderer = FindBadge();
    ShowBadge(_spriteRenderer.Get(), autoBreakerSprite, AUTO_BREAKER_TINT);
    _gameState = FindGameState();
    _levelManager = FindLevelManager();
    if (!_playerController || !_playerSpeed) {
        Log::Error("AutoBreakerComponent on '%s': no PlayerController or PlayerSpeed; it only makes hits free",
                   gameObject().name.c_str());
    }
    _remainingAutoBreakerDuration = duration;
    _head = FindChainHead();
    // Kept for Finish to put back; without a material it stays white and is not used.
    if (const Material* m = ChainHeadMaterial(_head.Get())) _oldColor = m->color;

    if (GameObject* holder = scene().Find("CameraHolder")) _cameraSpeed = holder->GetComponent<CameraSpeed>();
    if (CameraSpeed* camera = _cameraSpeed.Get()) {
        camera->SetAutoBreakerEnabled(true);
    } else {
        Log::Error("AutoBreakerComponent: no CameraSpeed on an object named CameraHolder; the camera is not told");
    }
    if (PlayerController* controller = _playerController.Get()) {
        controller->SetAutoBreakerEnabled(true);
        controller->isTouchOn = false;
    }
    if (PlayerSpeed* speed = _playerSpeed.Get()) {
        speed->SetRelativeSpeed(speedIncreaseOffset);
        speed->SetAcceleration(0.0f);
    }

    // The handles are kept so that Finish can drop both subscriptions before the component is
    // gone.
    if (GameState* state = _gameState.Get()) {
        _gameOverHandle = Listen(state->OnGameOverEvent, &AutoBreakerComponent::Finish);
    }
    if (LevelManager* levels = _levelManager.Get()) {
        _levelUpHandle = Listen(levels->LevelUpEvent, &AutoBreakerComponent::FinishBooster);
    }
    _isSetUp = true;
}

// The time may run below zero while the end is held back. With 5 s and a lane switch from 4.9 s to
// 5.2 s, the boost ends in the first update after the switch, provided no near zone is active.
void AutoBreakerComponent::Update() {
    if (_isFinished) return;
    _remainingAutoBreakerDuration -= scene().time.deltaTime;
    const PlayerController* controller = _playerController.Get();
    const bool inTransition = controller && controller->isTransitionStarted;
    // Never in the middle of a lane switch, nor inside a zone that wants the switch.
    if (_remainingAutoBreakerDuration < 0.0f && !inTransition && !_isPlayerNear) Finish();
}

void AutoBreakerComponent::OnTriggerEnter2D(Collider2D& other) {
    // Between Finish and the actual removal a zone may still be met; it must not cause another
    // tap.
    if (_isFinished) return;
    const GameObject& o = other.gameObject();
    if (o.CompareTag("PlayerTap")) {
        if (PlayerController* controller = _playerController.Get()) controller->SimulateTap();
    } else if (o.CompareTag("PlayerNear")) {
        _isPlayerNear = true;
    }
}

void AutoBreakerComponent::OnTriggerExit2D(Collider2D& other) {
    if (other.gameObject().CompareTag("PlayerNear")) _isPlayerNear = false;
}

void AutoBreakerComponent::Finish() {
    // Game over and level-up may both land in one frame, and the removal waits for its end.
    if (_isFinished) return;
    _isFinished = true;
    // Without a completed Start there is nothing to revert, and resetting speed or touch would
    // disturb state this booster never changed.
    if (_isSetUp) {
        if (CameraSpeed* camera = _cameraSpeed.Get()) camera->SetAutoBreakerEnabled(false);
        if (PlayerController* controller = _playerController.Get()) controller->SetAutoBreakerEnabled(false);
        if (PlayerSpeed* speed = _playerSpeed.Get()) {
            speed->SetRelativeSpeed(0.0f);
            speed->ResetAcceleration();
        }
        if (PlayerController* controller = _playerController.Get()) controller->isTouchOn = true;
        if (Material* m = ChainHeadMaterial(_head.Get())) m->color = _oldColor;
        Unsubscribe();
        ClearBadge(_spriteRenderer.Get());
    }
    // Passes the component, not its object, so the head itself stays.
    scene().Destroy(*this);
}

// Matches the signature of the level-up event; the index plays no part in ending the boost.
void AutoBreakerComponent::FinishBooster(int /*newLevelIndex*/) { Finish(); }

void AutoBreakerComponent::Unsubscribe() {
    if (GameState* state = _gameState.Get()) state->OnGameOverEvent.Unsubscribe(_gameOverHandle);
    if (LevelManager* levels = _levelManager.Get()) levels->LevelUpEvent.Unsubscribe(_levelUpHandle);
    _gameOverHandle = {};
    _levelUpHandle = {};
}
