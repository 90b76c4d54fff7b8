// The snake head's forward speed: cruising speed growing with cruising time up to a
// cap, the curve speed held for a moment after a lane change (inertia), then a slide
// back towards cruising speed whose duration stretches with the block combo. Set per
// level by the level table; read every frame by the head controller and the camera.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class BlockParticleManager;
class PlayerController;

class PlayerSpeed : public Component {
public:
    Ref<BlockParticleManager> blockParticleManager;  // scene; none: combo count 0
    float maxSpeed = 5.0f;
    float initialSpeed = 3.0f;
    float defaultAcceleration = 0.01f;
    float timeWithInertia = 0.033f;      // seconds
    float decelerationDuration = 0.3f;   // seconds

    void Start() override;
    void Update() override;

    void CalculateSpeed();
    float GetDefaultSpeed() const;  // the cruising speed, not stored
    float GetSpeed() const { return _speed; }
    void SetSpeed(float speed);
    void ResetSpeed();
    void SetAcceleration(float acceleration);
    void ResetAcceleration();
    void SetDefaultAcceleration(float acceleration);
    void SetRelativeSpeed(float speed);
    void StartSpeedWithInertia(float speed);
    void ResetSpeedWithInertia();

    // Read by the head controller.
    float _speed = 0.0f;
    bool _isSpeedWithInertiaStarted = false;
    bool _isSpeedDecelerarionStarted = false;

protected:
    // The block combo at the start of a slide; 0 without a particle manager. Virtual so
    // that a test can stand in for the block line's combo.
    virtual int ComboCount() const;

private:
    void StartSpeedAcceleration();
    void StopDeceleration();
    void CheckDeceleration(float dt);

    float _acceleration = 0.01f;
    float _elapsedTime = 0.0f;
    float _speedWithInertiaElapsedTime = 0.0f;
    float _decelerationElapsedTime = 0.0f;
    float _deceleration = 0.0f;
    int _comboCountFactor = 1;
    float _relativeSpeed = 0.0f;
    PlayerController* _playerController = nullptr;
};
