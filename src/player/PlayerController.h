// Moves the snake head: straight up the track at PlayerSpeed's speed, and on each tap
// across to the other lane along one of the four Hermite curves on the player object
// (normal or combo, one per direction). Up to three taps queue; an early tap turns the
// rest of a change into a combo. Parks the head below the camera holder outside a run,
// starts the run on the first tap and asks for game over once the head drops out of
// the camera's view. On the player object (tag "Player").
#pragma once

#include <array>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class Camera;
class Collider2D;
class CameraMovement;
class GameObject;
class GameState;
class HermitianCurve;
class LevelProgress;
class PerfectTransitionHandler;
class PlayerSpeed;
class RestartPopup;
class Transform;
class VibrationManager;

class PlayerController : public Component {
public:
    Ref<RestartPopup> restartPopup;          // scene: the start screen
    Ref<VibrationManager> vibrationManager;  // scene
    // The class defaults are always replaced by the scene's 2 and -2 (see the lane rule).
    float leftPosition = -2.0f;
    float rightPosition = 2.0f;
    float transitionPeriod = 0.3f;  // seconds of a combo change; base of the tap limit
    bool isLeft = true;             // the next change goes to the lane at leftPosition
    bool isTouchOn = true;
    bool isFirstTouch = true;
    bool isTransitionStarted = false;
    Vector3 curveStartPositon{0.0f};
    bool IsGameOverRequested = false;
    int _tapCount = 0;  // written to 0 by the second chance

    Event<> PlayerTransitionStartedEvent;

    void Start() override;
    void Update() override;

    void OnFirstTouch();
    void SimulateTap();
    void SetAutoBreakerEnabled(bool enabled);
    float GetPlayerSpeedAlongCurve() const { return _playerSpeedAlongCurve; }
    void OnBlockHit() { _isBlockHit = true; }
    bool isBlockHit() const { return _isBlockHit; }
    void OnGameOver();
    void SetSpeed(float speed);
    void SetAcceleration(float acceleration);
    void SetDefaultAcceleration(float acceleration);

    float newTransitionPeriod() const { return _newTransitionPeriod; }
    float cameraHalfHeight() const { return _cameraHalfHeight; }
    bool shouldUseComboCurve() const { return _shouldUseComboCurve; }
    float elapsedTime() const { return _elapsedTime; }

private:
    void Movement(float dt);
    void TapStep();
    void TapIntake();
    bool GuideTerminate();
    void HandleNewTransition();
    void RotateCamera();
    void CurveStep(float dt);
    Vector3 GetPlayerPositionAlongCurve(const HermitianCurve& curve, float tp);
    void CheckCameraView();
    HermitianCurve& CurveFor(bool combo) const;

    float _elapsedTime = 0.0f;
    float _transitionLimitRatio = 0.99f;
    Ref<Transform> _cameraHolder;
    Ref<CameraMovement> _mainCameraMovement;
    Ref<GameState> _gameState;
    PerfectTransitionHandler* _perfectTransitionHandler = nullptr;
    PlayerSpeed* _playerSpeed = nullptr;
    Ref<LevelProgress> _levelProgress;
    float _playerSpeedAlongCurve = 0.0f;
    bool _shouldUseComboCurve = false;
    float _newTransitionPeriod = 0.0f;
    bool _isAutoBreakerEnabled = false;
    Ref<Camera> _camera;
    float _cameraHalfHeight = 0.0f;
    bool _isBlockHit = false;
    std::array<HermitianCurve*, 4> _curves{};
    Ref<Collider2D> _headCollider;
};
