/*
 * Drives the head frame by frame: Update moves it first, then, during a run, checks the camera's
 * lower edge and handles taps. TapIntake counts a tap into _tapCount, TapStep turns a queued one
 * into a lane change through HandleNewTransition, and CurveStep plays that change out on the
 * following frames. isLeft flips as a change starts, so RotateCamera and CurveFor read it as
 * already flipped. Start has to find the camera holder, PlayerSpeed and the curves before the head
 * can run.
 */
#include "player/PlayerController.h"

#include <cmath>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "player/CameraMovement.h"
#include "player/HermitianCurve.h"
#include "player/PlayerSpeed.h"
#include "progression/GuideManager.h"
#include "track/PerfectTransitionHandler.h"
#include "ui/RestartPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/VibrationManager.h"

namespace {
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float COMBO_WINDOW = 0.6f;  // of the running change's period
}  // namespace

void PlayerController::Start() {
    GameObject& self = gameObject();
    _camera = Camera::main(scene());
    _cameraHolder = _camera ? _camera->transform().parent() : nullptr;
    if (!_cameraHolder) {
        Log::Error("PlayerController: no main camera with a holder; the head stays still");
        SetEnabled(false);
        return;
    }
    _mainCameraMovement = _cameraHolder->gameObject().GetComponent<CameraMovement>();
    _perfectTransitionHandler = self.GetComponent<PerfectTransitionHandler>();
    _playerSpeed = self.GetComponent<PlayerSpeed>();
    std::vector<HermitianCurve*> curves;
    self.GetComponents<HermitianCurve>(curves);
    if (!_mainCameraMovement || !_playerSpeed || curves.size() < _curves.size()) {
        Log::Error("PlayerController: the player needs PlayerSpeed, four HermitianCurves and a holder with "
                   "CameraMovement; the head stays still");
        SetEnabled(false);
        return;
    }
    // The order on the object decides each curve's role: 0 and 1 are normal, 2 and 3 combo, as
    // CurveFor expects. Curves past the fourth are ignored.
    for (std::size_t i = 0; i < _curves.size(); ++i) _curves[i] = curves[i];

    // Half the height in view at z = 0. The minus makes it positive for a holder at negative z: z
    // = -10 and a field of view of 60 degrees give 10 * tan(30), about 5.77.
    _cameraHalfHeight = -(_cameraHolder->position().z * std::tan(_camera->fieldOfView * 0.5f * DEG_TO_RAD));
    if (GameObject* progress = scene().FindWithTag("LevelProgress")) _levelProgress = progress->GetComponent<LevelProgress>();
    _playerSpeed->SetSpeed(_mainCameraMovement->GetDefaultSpeed());
    _headCollider = self.GetComponentInChildren<Collider2D>(true);
    if (Collider2D* c = _headCollider.Get()) c->SetEnabled(false);
    if (GameObject* gm = scene().FindWithTag("GameManager")) _gameState = gm->GetComponent<GameState>();
    if (_gameState) Listen(_gameState->OnGameOverEvent, &PlayerController::OnGameOver);

    // Normal and combo changes run at one speed along their curves; the normal change
    // lasts as much longer as its curve is longer.
    const float comboLength = _curves[3]->GetCurveLength();
    // A combo length of 6 over 0.3 s gives a speed of 20, and a normal curve of length 8 then
    // takes 0.4 s. Zero input ends up as a zero period, which the check below catches before
    // CurveStep could divide by it.
    _playerSpeedAlongCurve = transitionPeriod > 0.0f ? comboLength / transitionPeriod : 0.0f;
    _newTransitionPeriod = _playerSpeedAlongCurve > 0.0f ? _curves[0]->GetCurveLength() / _playerSpeedAlongCurve : 0.0f;
    if (_newTransitionPeriod <= 0.0f) {
        Log::Error("PlayerController: curves of zero length or a zero transitionPeriod; the head stays still");
        SetEnabled(false);
    }
}

void PlayerController::Update() {
    if (!_cameraHolder || !_mainCameraMovement) return;  // the camera went: nothing to run against
    const float dt = scene().time.deltaTime;
    // Moving comes before the taps, so a change started in this frame first moves the head in the
    // next one.
    Movement(dt);
    if (!_gameState || !_gameState->IsInGame()) return;
    CheckCameraView();
    TapStep();
}

void PlayerController::Movement(float dt) {
    if (isTransitionStarted) {
        CurveStep(dt);
        return;
    }
    Transform& t = transform();
    Vector3 p = t.position();
    if (!_gameState || !_gameState->IsInGame()) {
        t.SetPosition(Vector3(rightPosition, _cameraHolder->position().y - 3.0f, p.z));
        return;
    }
    // While an inertia or deceleration phase is flagged, _speed is used as it stands and not
    // recalculated here.
    if (!isFirstTouch && !_playerSpeed->_isSpeedWithInertiaStarted && !_playerSpeed->_isSpeedDecelerarionStarted) {
        _playerSpeed->CalculateSpeed();
    }
    p.y += _playerSpeed->_speed * dt;
    t.SetPosition(p);
}

void PlayerController::TapStep() {
    if (_levelProgress && _levelProgress->IsOnLevelUpProcess()) {
        _tapCount = 0;
        return;
    }
    // Taken in before the test below, so a tap on a straight run starts its change in the same
    // frame.
    TapIntake();
    // The limit is measured against the combo period whatever curve runs, so a queued
    // tap may cut a longer normal change short.
    if (_tapCount > 0 && (!isTransitionStarted || _elapsedTime / transitionPeriod > _transitionLimitRatio)) {
        // One queued tap is spent per frame at most. With a transitionPeriod of 0.3 s the next
        // change can start once 0.297 s of the running one have passed.
        --_tapCount;
        HandleNewTransition();
        RotateCamera();
    }
}

void PlayerController::TapIntake() {
    const Input& in = scene().input;
    // A press that lands on a control belongs to the UI, not to the snake.
    const bool tapped = (in.GetPointerDown() && !in.IsPointerOverUi()) || in.GetKeyDown(KeyCode::A);
    // A hint freezes the game until a tap, also one that comes up under the auto-breaker,
    // which has taken the taps: dismissing it must not wait for touch to come back.
    if (!tapped || GuideTerminate()) return;
    if (!isTouchOn || _tapCount > 2) return;
    ++_tapCount;
    if (VibrationManager* v = vibrationManager.Get()) v->VibrateOnClick();
}

// Dismisses one hint per tap and sets the game clock running again. True means the tap is used up,
// so TapIntake does not queue it as a lane change.
bool PlayerController::GuideTerminate() {
    GuideManager* guide = GuideManager::instance;
    if (!guide) return false;
    if (guide->IsBlockGuideShow) {
        guide->IsBlockGuideShow = false;
        guide->ShowBlockGuide(false);
    } else if (guide->IsRedLineGuideShow) {
        guide->IsRedLineGuideShow = false;
        guide->ShowWarningText(false);
    } else if (guide->IsEatGuideShow) {
        guide->IsEatGuideShow = false;
        guide->ShowEatBallText(false);
    } else {
        return false;
    }
    scene().time.timeScale = 1.0f;
    return true;
}

// The start x is the lane's own, not the head's, so a change that cuts another short still begins
// exactly on its lane. It must be worked out before isLeft flips. The combo flag is left alone: a
// change that cuts off a combo runs as a combo from its start.
void PlayerController::HandleNewTransition() {
    const float x0 = isLeft ? rightPosition : leftPosition;
    isTransitionStarted = true;
    _isBlockHit = false;
    _elapsedTime = 0.0f;
    if (_perfectTransitionHandler) _perfectTransitionHandler->_isPerfectTransitionChecked = false;
    PlayerTransitionStartedEvent.Invoke();
    const Vector3 p = transform().position();
    curveStartPositon = Vector3(x0, p.y, p.z);
    isLeft = !isLeft;
}

void PlayerController::RotateCamera() {
    if (!_mainCameraMovement) return;
    if (isLeft) {
        _mainCameraMovement->RotateCameraRight();
    } else {
        _mainCameraMovement->RotateCameraLeft();
    }
}

// With isLeft already flipped, 0 and 2 serve changes towards rightPosition, 1 and 3 those towards
// leftPosition. A combo towards leftPosition takes 1 + 2 = 3.
HermitianCurve& PlayerController::CurveFor(bool combo) const {
    return *_curves[(isLeft ? 0u : 1u) + (combo ? 2u : 0u)];
}

void PlayerController::CurveStep(float dt) {
    _elapsedTime += dt;
    const float tp = _shouldUseComboCurve ? transitionPeriod : _newTransitionPeriod;
    // The clock is not restarted on the switch. With periods of 0.4 s and 0.3 s, a switch at 0.2 s
    // reads the combo curve at 0.5, and a frame later, at 0.216 s, at 0.72.
    if (_elapsedTime / tp < COMBO_WINDOW && _tapCount > 0) _shouldUseComboCurve = true;
    // The combo curve takes over in this frame, its period from the next.
    const HermitianCurve& curve = CurveFor(_shouldUseComboCurve);
    if (_elapsedTime <= tp) {
        if (_perfectTransitionHandler) {
            _perfectTransitionHandler->HandlePerfectTransition(curve, curveStartPositon, _elapsedTime / tp, tp);
        }
        transform().SetPosition(GetPlayerPositionAlongCurve(curve, tp));
        return;
    }
    // Past the period the curve parameter is clamped to 1, so p is the curve's end. The call also
    // refreshes _playerSpeedAlongCurve, which the overshoot and the inertia below rely on.
    const Vector3 p = GetPlayerPositionAlongCurve(curve, tp);
    // The final lane is picked by the sign of the end x, so leftPosition has to be the positive
    // one.
    isTransitionStarted = false;
    _shouldUseComboCurve = false;
    // The overshoot of the frame carries on straight at the curve speed.
    transform().SetPosition(Vector3(p.x >= 0.0f ? leftPosition : rightPosition,
                                    p.y + (_elapsedTime - tp) * _playerSpeedAlongCurve, p.z));
    if (!_isAutoBreakerEnabled) _playerSpeed->StartSpeedWithInertia(_playerSpeedAlongCurve);
}

// v covers the whole length in tp, so b is 0 apart from rounding and u is simply tau / tp. Length
// 6, tp 0.3 and tau 0.15 give v = 20, s = 3 and u = 0.5. tp must be above 0.
Vector3 PlayerController::GetPlayerPositionAlongCurve(const HermitianCurve& curve, float tp) {
    const float length = curve.GetCurveLength();
    const float v = length / tp;
    const float b = 2.0f * (v * tp - length) / (tp * tp);
    const float tau = _elapsedTime;
    const float s = tau * (v - b * tp) + 0.5f * b * tau * tau;
    const float u = length > 0.0f ? std::min(s / length, 1.0f) : 1.0f;
    _playerSpeedAlongCurve = v;
    const Vector2 c = curve.GetPointOnCurve(u);
    return curveStartPositon + Vector3(c.x, c.y, 0.0f);
}

void PlayerController::CheckCameraView() {
    // One unit below the visible edge: a holder at y = 20 with a half height of 5.77 puts the
    // limit at 13.23.
    const float lower = _cameraHolder->position().y - _cameraHalfHeight - 1.0f;
    if (IsGameOverRequested || transform().position().y >= lower) return;
    // Keeps the request from being repeated every frame until OnGameOver clears the flag.
    IsGameOverRequested = true;
    SecondChanceManager::isPlayerOutsideCameraView = true;
    _gameState->RequestGameOver();
}

void PlayerController::OnFirstTouch() {
    // Before Start (or in a broken scene) there is nothing to start yet.
    if (!isFirstTouch || !_playerSpeed || !_cameraHolder) return;
    const int level = LevelManager::StoredLevelIndex(scene().settings()) + 1;
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_GAME_START, {std::to_string(level)});
    if (Collider2D* c = _headCollider.Get()) c->SetEnabled(true);
    if (RestartPopup* popup = restartPopup.Get()) popup->Hide();
    _playerSpeed->ResetSpeed();
    _playerSpeed->ResetAcceleration();
    if (_gameState && !_gameState->IsInGame()) _gameState->currentState(GameState::State::InGame);
    // The starting tap also makes the first lane change, without passing through the queue.
    HandleNewTransition();
    RotateCamera();
    isFirstTouch = false;
}

// Starts a change without a player's tap. Touch goes off even when a running change makes the rest
// return early. Unlike HandleNewTransition, it starts from the head's actual position and does not
// invoke PlayerTransitionStartedEvent.
void PlayerController::SimulateTap() {
    isTouchOn = false;
    if (isTransitionStarted) return;
    _isBlockHit = false;
    isTransitionStarted = true;
    if (_perfectTransitionHandler) _perfectTransitionHandler->_isPerfectTransitionChecked = false;
    isLeft = !isLeft;
    _elapsedTime = 0.0f;
    RotateCamera();
    curveStartPositon = transform().position();
}

void PlayerController::SetAutoBreakerEnabled(bool enabled) {
    _isAutoBreakerEnabled = enabled;
    if (_playerSpeed) _playerSpeed->ResetSpeedWithInertia();
}

// Without this reset CheckCameraView could not ask for game over again, and leftover taps would
// start changes in the next run.
void PlayerController::OnGameOver() {
    IsGameOverRequested = false;
    _tapCount = 0;
}

void PlayerController::SetSpeed(float speed) {
    if (_playerSpeed) _playerSpeed->SetSpeed(speed);
}

void PlayerController::SetAcceleration(float acceleration) {
    if (_playerSpeed) _playerSpeed->SetAcceleration(acceleration);
}

void PlayerController::SetDefaultAcceleration(float acceleration) {
    if (_playerSpeed) _playerSpeed->SetDefaultAcceleration(acceleration);
}
