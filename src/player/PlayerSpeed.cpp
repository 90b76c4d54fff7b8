/*
 * Moves _speed through three phases: cruising, holding and sliding. Update runs the timers, but
 * while cruising it leaves _speed alone: the cruising curve reaches it only when CalculateSpeed is
 * called. StartSpeedWithInertia begins a hold, whose timeout starts the slide, and
 * StopDeceleration ends that. SetSpeed and ResetSpeedWithInertia break off either phase.
 */
#include "player/PlayerSpeed.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "track/BlockParticleManager.h"

void PlayerSpeed::Start() {
    _playerController = gameObject().GetComponent<PlayerController>();
    _acceleration = defaultAcceleration;
}

void PlayerSpeed::Update() {
    const float dt = scene().time.deltaTime;
    const bool inTransition = _playerController && _playerController->isTransitionStarted;
    // Cruising time stands still during a lane change, hold or slide, so a curve neither raises
    // the cruising speed nor shifts the slide's target.
    if (!inTransition && !_isSpeedWithInertiaStarted && !_isSpeedDecelerarionStarted) _elapsedTime += dt;

    if (_isSpeedWithInertiaStarted) {
        _speedWithInertiaElapsedTime += dt;
        // At 60 frames a second and 0.033 s, the second frame ends the hold (0.0333 > 0.033). The
        // slide then takes its first step in this same Update.
        if (_speedWithInertiaElapsedTime > timeWithInertia) {
            _speedWithInertiaElapsedTime = 0.0f;
            _isSpeedWithInertiaStarted = false;
            StartSpeedAcceleration();
        }
    }
    CheckDeceleration(dt);
}

void PlayerSpeed::CalculateSpeed() { _speed = GetDefaultSpeed(); }

float PlayerSpeed::GetDefaultSpeed() const {
    // The cap applies before the relative speed is added: with the defaults the ramp reaches 5
    // after 200 s, and a relative speed of 1 then gives 6.
    return std::min(maxSpeed, initialSpeed + _acceleration * _elapsedTime) + _relativeSpeed;
}

void PlayerSpeed::SetSpeed(float speed) {
    _isSpeedWithInertiaStarted = false;
    _isSpeedDecelerarionStarted = false;
    _speed = speed;
}

void PlayerSpeed::ResetSpeed() { SetSpeed(initialSpeed); }

void PlayerSpeed::SetAcceleration(float acceleration) {
    _acceleration = acceleration;
    _elapsedTime = 0.0f;
}

void PlayerSpeed::ResetAcceleration() { SetAcceleration(defaultAcceleration); }

void PlayerSpeed::SetDefaultAcceleration(float acceleration) {
    defaultAcceleration = acceleration;
    _elapsedTime = 0.0f;
}

void PlayerSpeed::SetRelativeSpeed(float speed) {
    _relativeSpeed = speed;
    CalculateSpeed();
}

void PlayerSpeed::StartSpeedWithInertia(float speed) {
    _isSpeedWithInertiaStarted = true;
    _speed = speed;
    _speedWithInertiaElapsedTime = 0.0f;
}

// Drops the hold and the slide but leaves _speed at its last value; the caller sets the next one.
void PlayerSpeed::ResetSpeedWithInertia() {
    _speedWithInertiaElapsedTime = 0.0f;
    _isSpeedWithInertiaStarted = false;
    _isSpeedDecelerarionStarted = false;
    _decelerationElapsedTime = 0.0f;
    _deceleration = 0.0f;
    _comboCountFactor = 1;
}

int PlayerSpeed::ComboCount() const {
    const BlockParticleManager* manager = blockParticleManager.Get();
    return manager ? manager->ComboCount() : 0;
}

void PlayerSpeed::StartSpeedAcceleration() {
    const int combo = ComboCount();
    _comboCountFactor = combo + 1;
    // Combos 0 and 1 keep the plain duration; combo 3 gives 4 * 0.5 = 2, so 0.3 s becomes 0.6 s.
    const float stretch = std::max(1.0f, static_cast<float>(combo + 1) * 0.5f);
    _isSpeedDecelerarionStarted = true;
    _decelerationElapsedTime = 0.0f;
    const float duration = decelerationDuration * stretch;
    // A level without a slide would divide by zero (0/0 leaves the speed NaN for good);
    // treat it as a slide that is over at once.
    if (!(duration > 0.0f)) {
        StopDeceleration();
        return;
    }
    // Signed change per second: from 2 up to 3 in 0.3 s is about 3.33, and a negative rate slows
    // the head.
    _deceleration = (initialSpeed + _acceleration * _elapsedTime - _speed) / duration;
}

void PlayerSpeed::CheckDeceleration(float dt) {
    if (!_isSpeedDecelerarionStarted) return;
    _decelerationElapsedTime += dt;
    _speed += _deceleration * dt;
    // The end test is against initialSpeed, not the slide's target: a slide down from above
    // the cruising speed overshoots to initialSpeed and the head's next straight frame
    // lifts it back up.
    if ((_deceleration < 0.0f && _speed < initialSpeed) || (_deceleration > 0.0f && _speed > initialSpeed)) {
        StopDeceleration();
    }
}

void PlayerSpeed::StopDeceleration() {
    _isSpeedDecelerarionStarted = false;
    _speed = initialSpeed;
    _decelerationElapsedTime = 0.0f;
    _deceleration = 0.0f;
    _comboCountFactor = 1;
}
