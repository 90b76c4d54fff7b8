// The snake between runs, on the player object: hides it and brings up the game-over
// screen when a run ends, spawns a fresh snake of live count 4 on the restart tap and
// slides it into view, and brings a head that fell behind back into view after a paid
// second chance. Talks to the game state, the head controller and its speed model, the
// body chain, the live count, the level score and the camera holder.
//
// The game-over screen is shown and hidden directly, and its OnClickEvent (subscribed
// when first active) starts the next game. The skin shop is not a component yet; the
// scene binds reset.ShowAvailableNewSkinEvent to its announcement.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class BodyChain;
class CameraMovement;
class Collider2D;
class FollowableComponent;
class GameObject;
class GameOverPopup;
class GameState;
class PlayerController;
class PlayerLiveCalculator;
class PlayerSpeed;
class MeshRenderer;
class RestartPopup;
class ScoreComponent;
class ScoreSystem;
class SpriteRenderer;
class TextMesh;
class Transform;

class ResetPlayer : public Component {
public:
    static constexpr float MOVE_DURATION = 0.3f;        // seconds, game time
    static constexpr float POPUP_TAP_DELAY = 0.2f;      // taps on the screen ignored before this
    static constexpr float SECOND_CHANCE_LANE_X = 2.0f;  // fixed, not the lane fields
    static constexpr int NEW_PLAYER_LIVE_COUNT = 4;

    float playerSpawnOffset = 6.0f;         // above the camera holder, where a new snake rests
    float playerSecondChanceOffset = 4.0f;  // above the camera holder, where a revived head goes
    Ref<GameOverPopup> gameOverPopup;       // scene; none: game over shows nothing to tap
    Ref<RestartPopup> restartPopup;         // scene; not shown again for a restart

    // Stand-in for the skin shop's ShowAvailableNewSkin, bound in the scene.
    Event<> ShowAvailableNewSkinEvent;

    void Start() override;
    void OnDestroy() override;

    // Listener of the game state's OnGameOverEvent.
    void ResetGame();
    // Listener of the game-over screen's OnClickEvent: the player wants the next game.
    void OnGameOverClick();
    // The revive step of the second chance.
    void ResetPlayerPositionOnSecondChance();

    bool isGameOverPopupShown() const { return _isGameOverPopupShown; }
    bool isStartImmediately() const { return _startImmediately; }

private:
    void RestartGame(float x);
    void SpawnNewPlayer(float x);
    void OnRespawnMoveFinished();
    void OnRestartMoveFinished();
    void SetPlayerVisible(bool visible);
    void SetColliderEnabled(bool enabled);
    float HolderY() const;

    Ref<PlayerController> _playerController;
    Ref<PlayerSpeed> _playerSpeed;
    Ref<ScoreSystem> _scoreSystem;
    Ref<GameObject> _gameManager;
    Ref<Transform> _cameraHolder;
    Vector3 _lowerMiddle{0.0f};
    Ref<GameState> _gameState;
    Ref<GameObject> _playerHead;
    Ref<FollowableComponent> _followable;
    Ref<CameraMovement> _mainCameraMovement;
    Ref<BodyChain> _bodyChain;
    Ref<ScoreComponent> _headScore;
    Ref<PlayerLiveCalculator> _liveCalculator;
    bool _isGameOverPopupShown = false;
    bool _startImmediately = false;

    // Scratch lists of what the hide and show walk, reused.
    static constexpr std::size_t RENDERER_ROOM = 32;
    std::vector<MeshRenderer*> _meshRenderers;
    std::vector<TextMesh*> _textMeshes;
    SequenceHandle _popupDelay;
    Tween _respawnMove, _restartMove, _secondChanceMove;
};
