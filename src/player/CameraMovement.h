// Moves the camera holder up the track at CameraSpeed's speed every frame and rolls it
// towards the side of each lane change.
#pragma once

#include "platform/Component.h"
#include "platform/Tween.h"

class CameraSpeed;

class CameraMovement : public Component {
public:
    float rotationAngle = 0.0f;  // degrees, scene

    void Awake() override;
    void Update() override;

    float GetDefaultSpeed() const;  // CameraSpeed's InitialSpeed
    void RotateCameraLeft();        // to (0, 0, rotationAngle) over 0.6 s, cubic out
    void RotateCameraRight();       // to (0, 0, -rotationAngle)

private:
    void RotateCamera(float angle);

    CameraSpeed* _cameraSpeed = nullptr;
    Tween _rotateTween;
};
