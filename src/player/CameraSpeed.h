// How fast the camera holder climbs each frame: the head's cruising speed plus a
// pursuit term (half the view's height over the level's kill time, scaled by one of
// two curves), a speed-capped smooth catch-up when the head gets ahead, and an easing
// back down afterwards. On the camera holder; CameraMovement applies the speed.
#pragma once

#include "platform/Component.h"
#include "platform/FloatCurve.h"
#include "platform/Object.h"

class GameObject;
class PlayerController;
class PlayerSpeed;

class CameraSpeed : public Component {
public:
    Ref<GameObject> player;  // scene: the head
    FloatCurve speedCurveWhenPlayerIsToLose;      // lag in half-heights -> factor
    FloatCurve speedCurveWhenPlayerPassesBlocks;  // fraction of the transition window -> factor
    float cameraMaxSpeed = 0.0f;                  // catch-up cap off a lane change; per level
    float _playerTransitionDuration = 0.5f;       // scene, seconds
    float _cameraOffset = 1.0f;

    void Start() override;
    void Update() override;

    // The holder's speed for this frame; stored as the previous speed (except when paused).
    float GetCurrentSpeed();
    float CalculateCameraSpeed() const;
    float InitialSpeed() const { return _initialSpeed; }
    void InitialSpeed(float speed) { _initialSpeed = speed; }
    // A kill time that is not positive and finite is refused (logged): it would make the
    // pursuit speed infinite.
    void SetCameraKillTime(float seconds);
    void SetAutoBreakerEnabled(bool enabled) { _isAutoBreakerEnabled = enabled; }
    // Half the visible height at the track's depth, from the main camera's world z.
    float CameraHalfHeight() const;

    // Critically damped spring (Game Programming Gems 4) as the camera uses it; velocity
    // is updated in place. Reaching or passing the target stops there with velocity 0.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);

private:
    void CheckPlayerTransition(float dt);

    Ref<PlayerController> _playerController;
    Ref<PlayerSpeed> _playerSpeed;
    float _initialSpeed = 0.0f;
    float _elapsedTimeOnPlayerTransition = 0.0f;
    bool _isSpeedingDownAfterTransition = false;
    float _prevSpeed = 0.0f;
    float _cameraKillTime = 5.0f;
    bool _smoothSlowDown = false;
    bool _isAutoBreakerEnabled = false;
};
