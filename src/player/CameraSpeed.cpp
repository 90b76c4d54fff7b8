/*
 * Chooses the camera's climbing speed from how far the head leads or lags. Update only advances
 * the lane-change window; GetCurrentSpeed does the choosing: a fixed share of the gap in
 * auto-breaker mode, a spring when the head is ahead, the pursuit speed otherwise. The result
 * stays in _prevSpeed, which seeds the spring and the slow-down of later frames.
 */
#include "player/CameraSpeed.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"

namespace {

constexpr float TINY = std::numeric_limits<float>::denorm_min();
// Catch-up cap while the head is on a curve, where it outruns cameraMaxSpeed.
constexpr float TRANSITION_MAX_SPEED = 40.0f;
// The catch-up aims this far past the head so that it does not settle on it.
constexpr float CATCH_UP_LEAD = 17.0f;
constexpr float CATCH_UP_SMOOTH_TIME = 1.0f;

}  // namespace

void CameraSpeed::Start() {
    if (GameObject* head = player.Get()) {
        _playerController = head->GetComponent<PlayerController>();
        _playerSpeed = head->GetComponent<PlayerSpeed>();
    }
    if (!_playerController || !_playerSpeed) Log::Error("CameraSpeed: the player has no PlayerController or PlayerSpeed");
    // Gives the spring a starting velocity, and a paused first frame a speed to return.
    if (_playerSpeed) _prevSpeed = _playerSpeed->initialSpeed;
}

void CameraSpeed::Update() { CheckPlayerTransition(scene().time.deltaTime); }

float CameraSpeed::GetCurrentSpeed() {
    const float dt = scene().time.deltaTime;
    GameObject* head = player.Get();
    // Paused by a time scale of 0: keep the speed for the frame time resumes in.
    if (dt < TINY || !head || !_playerSpeed) return _prevSpeed;

    const float y = transform().position().y;
    const float p = head->transform().position().y;
    float speed = 0.0f;
    if (_isAutoBreakerEnabled) {
        // Closes a tenth of the gap per frame, whatever dt is: y = 0 and p = 5 give target 0.5, so
        // 25 units/s at dt = 0.02. With the head level or behind, the last speed stays in force.
        const float target = y + (p - y) * 0.1f;
        if (target <= y) return _prevSpeed;
        speed = (target - y) / dt;
    } else if (p < y + _cameraOffset) {
        const float pursuit = CalculateCameraSpeed();
        if (_smoothSlowDown && _prevSpeed - pursuit > TINY) {
            // Sheds a tenth of the excess per frame: from 20 towards a pursuit of 10 it goes to
            // 19, then 18.1.
            speed = pursuit + (_prevSpeed - pursuit) * 0.9f;
        } else {
            speed = pursuit;
            _smoothSlowDown = false;
        }
    } else {
        const bool inTransition = _playerController && _playerController->isTransitionStarted;
        const float cap = inTransition ? TRANSITION_MAX_SPEED : cameraMaxSpeed;
        // SmoothDamp updates _prevSpeed in place, but the assignment at the end replaces that with
        // the frame's average speed, which is the velocity the spring resumes from.
        const float newY = SmoothDamp(y, p + CATCH_UP_LEAD, _prevSpeed, CATCH_UP_SMOOTH_TIME, cap, dt);
        speed = (newY - y) / dt;
        _smoothSlowDown = true;
    }
    _prevSpeed = speed;
    return speed;
}

void CameraSpeed::SetCameraKillTime(float seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        Log::Error("CameraSpeed: kill time %g refused; keeping %g", static_cast<double>(seconds),
                   static_cast<double>(_cameraKillTime));
        return;
    }
    _cameraKillTime = seconds;
}

float CameraSpeed::CalculateCameraSpeed() const {
    if (!_playerSpeed) return 0.0f;
    const float h = CameraHalfHeight();
    float factor = 1.0f;
    // Keeps factor at 1 and avoids dividing the lag by a zero h.
    if (h <= 0.0f) {
        // No view to fall out of (no main camera, or one not behind the track).
    } else if (_isSpeedingDownAfterTransition) {
        factor = speedCurveWhenPlayerPassesBlocks.Evaluate(_elapsedTimeOnPlayerTransition / _playerTransitionDuration);
    } else {
        const GameObject* head = player.Get();
        const float lag = head ? std::max(0.0f, transform().position().y - head->transform().position().y) : 0.0f;
        factor = speedCurveWhenPlayerIsToLose.Evaluate(lag / h);
    }
    // With h = 10, a kill time of 5 and factor 1, this is 2 units/s above the head's default
    // speed.
    return _playerSpeed->GetDefaultSpeed() + (h / _cameraKillTime) * factor;
}

float CameraSpeed::CameraHalfHeight() const {
    const Camera* camera = Camera::main(scene());
    if (!camera) return 0.0f;
    const float z = camera->transform().position().z;
    // A camera at z = -10 with a 60 degree field of view gives 10 * tan(30 degrees), about 5.77.
    return -(z * std::tan(camera->fieldOfView * 0.5f * 0.017453292f));
}

float CameraSpeed::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) without calling it; x = 0.04 gives about 0.961.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    // Clamped by hand: a negative cap must not make an inverted range.
    const float maxChange = maxSpeed * smoothTime;
    float change = current - target;
    if (change < -maxChange) {
        change = -maxChange;
    } else if (change > maxChange) {
        change = maxChange;
    }
    const float clampedTarget = current - change;

    const float q = (velocity + omega * change) * dt;
    velocity = (velocity - omega * q) * e;
    float out = clampedTarget + (change + q) * e;

    // Compares with the unclamped target, so a capped step is not mistaken for arrival.
    if ((target > current && out > target) || (target <= current && out <= target)) {
        out = target;
        velocity = 0.0f;
    }
    return out;
}

// The window starts with the lane change and can outlast it: with a duration of 0.5 s, a change of
// 0.3 s leaves about 0.2 s more on the curve. The clock returns to 0 only on a frame with no
// change running and the window closed.
void CameraSpeed::CheckPlayerTransition(float dt) {
    if (_playerController && _playerController->isTransitionStarted) {
        _isSpeedingDownAfterTransition = true;
    } else if (!_isSpeedingDownAfterTransition) {
        _elapsedTimeOnPlayerTransition = 0.0f;
        return;
    }
    _elapsedTimeOnPlayerTransition += dt;
    _isSpeedingDownAfterTransition = _playerTransitionDuration >= _elapsedTimeOnPlayerTransition;
}
