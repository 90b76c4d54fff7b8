/*
 * Takes the snake's head from a game over into the next run. ResetGame brings up the popup, hides
 * the snake and, after a delay, lets clicks through. An accepted click resets the score, puts the
 * head at the camera holder's height and starts two moves of equal length, whose callbacks set the
 * state first to Idle and then to InGame. The second-chance path is separate: it only moves the
 * head and clears the controller's game-over request, leaving score and popup alone.
 */
#include "flow/ResetPlayer.h"

#include <string>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ScoreSystem.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/BodyChain.h"
#include "player/CameraMovement.h"
#include "player/FollowableComponent.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "ui/GameOverPopup.h"

void ResetPlayer::Start() {
    GameObject& self = gameObject();
    // The head's renderers are few; the game over that first hides them must not grow these.
    _meshRenderers.reserve(RENDERER_ROOM);
    _textMeshes.reserve(RENDERER_ROOM);
    _playerController = self.GetComponent<PlayerController>();
    _playerSpeed = self.GetComponent<PlayerSpeed>();
    _bodyChain = self.GetComponent<BodyChain>();
    _headScore = self.GetComponent<ScoreComponent>();
    _liveCalculator = self.GetComponent<PlayerLiveCalculator>();
    if (!_playerController || !_playerSpeed) {
        Log::Error("ResetPlayer on '%s': no PlayerController or PlayerSpeed on the object; restarts leave the head as it is",
                   self.name.c_str());
    }
    if (GameOverPopup* popup = gameOverPopup.Get()) {
        Listen(popup->OnClickEvent, &ResetPlayer::OnGameOverClick);
    } else {
        Log::Error("ResetPlayer: no game-over screen; a finished run cannot be restarted");
    }

    _gameManager = scene().FindWithTag("GameManager");
    if (GameObject* gm = _gameManager.Get()) {
        _gameState = gm->GetComponent<GameState>();
        _scoreSystem = gm->GetComponent<ScoreSystem>();
    }
    if (GameState* gs = _gameState.Get()) {
        Listen(gs->OnGameOverEvent, &ResetPlayer::ResetGame);
    } else {
        Log::Error("ResetPlayer: no GameState on an object tagged GameManager; game over does not bring up the screen");
    }

    Camera* camera = Camera::main(scene());
    // The holder is the main camera's parent. Its height is the base for each placement of the
    // head, so the new run starts where the camera is and not at the bottom of the track.
    _cameraHolder = camera ? camera->transform().parent() : nullptr;
    if (Transform* holder = _cameraHolder.Get()) {
        _mainCameraMovement = holder->gameObject().GetComponent<CameraMovement>();
    } else {
        Log::Error("ResetPlayer: no main camera with a holder; new snakes come to rest at y = 0");
    }

    _playerHead = scene().FindWithTag("PlayerChainHead");
    if (GameObject* head = _playerHead.Get()) _followable = head->GetComponent<FollowableComponent>();
}

void ResetPlayer::OnDestroy() {
    // The moves' callbacks point at this component.
    _respawnMove.Kill();
    _restartMove.Kill();
    _secondChanceMove.Kill();
}

// Read afresh on each call, since the holder can move between two uses.
float ResetPlayer::HolderY() const {
    const Transform* holder = _cameraHolder.Get();
    return holder ? holder->position().y : 0.0f;
}

void ResetPlayer::ResetGame() {
    if (GameOverPopup* popup = gameOverPopup.Get()) popup->Show();
    SetPlayerVisible(false);
    SetColliderEnabled(false);
    if (BodyChain* chain = _bodyChain.Get()) chain->SetChainVisibility(false);
    // The tap that ended the run must not also start the next one.
    CancelInvoke(_popupDelay);
    _popupDelay = Invoke([this] { _isGameOverPopupShown = true; }, POPUP_TAP_DELAY);
}

void ResetPlayer::OnGameOverClick() {
    // Taken before the gate, so a click that comes too early refreshes it as well. SpawnNewPlayer
    // reads it for its target height and therefore depends on this line having run.
    _lowerMiddle = Vector3(0.0f, HolderY(), 0.0f);
    if (!_isGameOverPopupShown) return;
    // The stored index is 0-based and the statistics get the level as shown to the player: index 4
    // is sent as "5".
    const int level = LevelManager::StoredLevelIndex(scene().settings()) + 1;
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_GAME_RESTART, {std::to_string(level)});
    // Closes the gate at once, so a second click on the same screen cannot start another restart;
    // the next game over opens it again.
    _isGameOverPopupShown = false;
    _startImmediately = true;

    if (CameraMovement* movement = _mainCameraMovement.Get()) movement->RotateCameraRight();
    float x = 0.0f;
    if (PlayerController* controller = _playerController.Get()) {
        // Touch stays off while the head travels; the callbacks of the moves turn it back on.
        controller->isTouchOn = false;
        controller->isLeft = true;
        x = controller->rightPosition;
    }
    RestartGame(x);
}

void ResetPlayer::RestartGame(float x) {
    if (ScoreSystem* score = _scoreSystem.Get()) score->Reset();
    if (GameOverPopup* popup = gameOverPopup.Get()) popup->Hide();
    SpawnNewPlayer(x);
    // Read back after the respawn, so the move keeps the head's depth.
    const float z = transform().position().z;
    // Made after the respawn's move, so of the two (which end in the same frame) this one
    // completes second and its speed settings are the ones that stay.
    _restartMove = scene()
                       .tweens.DoMove(transform(), Vector3(x, HolderY() + playerSpawnOffset, z), MOVE_DURATION)
                       .OnComplete([this] { OnRestartMoveFinished(); });
}

void ResetPlayer::SpawnNewPlayer(float x) {
    // Rebuilt where the chain head stands now; the move below draws the rest of it.
    if (FollowableComponent* followable = _followable.Get()) followable->ResetTrail();
    const float z = transform().position().z;
    // The head jumps to the holder's height first, and the move then covers only
    // playerSpawnOffset: with the holder at 40 and an offset of -4 it glides from 40 to 36.
    transform().SetPosition(Vector3(x, HolderY(), z));
    if (BodyChain* chain = _bodyChain.Get()) chain->SetChainVisibility(true);
    if (ScoreComponent* score = _headScore.Get()) score->SetScore(NEW_PLAYER_LIVE_COUNT);
    // Tells the listeners of the live count the same number that the head's score was just given.
    if (PlayerLiveCalculator* live = _liveCalculator.Get()) live->onPlayerLiveCountChanged.Invoke(NEW_PLAYER_LIVE_COUNT);
    SetPlayerVisible(true);
    // The target height comes from the click, whereas RestartGame reads the holder again for its
    // own move. The two agree as long as the holder has not moved in between.
    _respawnMove = scene()
                       .tweens.DoMove(transform(), Vector3(x, _lowerMiddle.y + playerSpawnOffset, z), MOVE_DURATION)
                       .OnComplete([this] { OnRespawnMoveFinished(); });
}

// First of the two callbacks. Idle is set even without a controller, and the speed given here is
// provisional, as OnRestartMoveFinished resets speed and acceleration right after.
void ResetPlayer::OnRespawnMoveFinished() {
    if (GameState* gs = _gameState.Get()) gs->currentState(GameState::State::Idle);
    PlayerController* controller = _playerController.Get();
    if (!controller) return;
    controller->isTouchOn = true;
    controller->isFirstTouch = true;
    if (CameraMovement* movement = _mainCameraMovement.Get()) controller->SetSpeed(movement->GetDefaultSpeed());
    controller->SetAcceleration(0.0f);
}

void ResetPlayer::OnRestartMoveFinished() {
    ShowAvailableNewSkinEvent.Invoke();
    if (PlayerController* controller = _playerController.Get()) controller->isTouchOn = true;
    // The collider has been off since the game over and comes back only now, so the head cannot
    // hit anything during its travel.
    SetColliderEnabled(true);
    if (PlayerSpeed* speed = _playerSpeed.Get()) {
        speed->ResetSpeed();
        speed->ResetAcceleration();
    }
    // Comes after the collider, touch and speed are restored, so whatever reacts to InGame finds
    // the head ready to play.
    if (GameState* gs = _gameState.Get()) gs->currentState(GameState::State::InGame);
    _startImmediately = false;
}

void ResetPlayer::ResetPlayerPositionOnSecondChance() {
    PlayerController* controller = _playerController.Get();
    const Vector3 p = transform().position();
    // A head already at or above the spawn height stays where it is, and the request is cleared at
    // once because there is no move to wait for.
    if (p.y >= HolderY() + playerSpawnOffset) {
        if (controller) controller->IsGameOverRequested = false;
        return;
    }
    // Snaps to the lane on the head's own side; x = 0 counts as the negative side, so it goes to
    // -SECOND_CHANCE_LANE_X.
    const float x = p.x <= 0.0f ? -SECOND_CHANCE_LANE_X : SECOND_CHANCE_LANE_X;
    _secondChanceMove = scene()
                            .tweens.DoMove(transform(), Vector3(x, HolderY() + playerSecondChanceOffset, p.z), MOVE_DURATION)
                            .OnComplete([this] {
                                // The request is cleared only when the move ends. The controller
                                // is looked up again, because it may have gone while the head was
                                // moving.
                                if (PlayerController* c = _playerController.Get()) c->IsGameOverRequested = false;
                            });
}

void ResetPlayer::SetPlayerVisible(bool visible) {
    GameObject& self = gameObject();
    if (SpriteRenderer* sprite = self.GetComponentInChildren<SpriteRenderer>(true)) {
        // A renderer without a picture would draw a plain square (the empty booster badge).
        if (!visible || sprite->sprite) sprite->SetEnabled(visible);
    }
    // The head's number is drawn by text meshes here; it goes with the snake.
    _meshRenderers.clear();
    // Both lists are members that are refilled on each call, so the room reserved in Start is used
    // again and old pointers are not kept for the next call.
    self.GetComponentsInChildren<MeshRenderer>(_meshRenderers, true);
    for (MeshRenderer* r : _meshRenderers) r->SetEnabled(visible);
    _textMeshes.clear();
    self.GetComponentsInChildren<TextMesh>(_textMeshes, true);
    for (TextMesh* t : _textMeshes) t->SetEnabled(visible);
}

// Acts on the first collider found on the head or its children; further ones are left unchanged.
void ResetPlayer::SetColliderEnabled(bool enabled) {
    if (Collider2D* c = gameObject().GetComponentInChildren<Collider2D>(true)) c->SetEnabled(enabled);
}
