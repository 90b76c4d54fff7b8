/*
 * Each frame asks CameraSpeed for a speed, turns it into a distance and adds that to the holder's
 * height; without a CameraSpeed the holder stays put, though lane changes still roll it.
 */
#include "player/CameraMovement.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "player/CameraSpeed.h"

namespace {

constexpr float ROTATE_DURATION = 0.6f;

}  // namespace

void CameraMovement::Awake() { _cameraSpeed = gameObject().GetComponent<CameraSpeed>(); }

void CameraMovement::Update() {
    if (!_cameraSpeed) return;
    // GetCurrentSpeed also stores its result for the next frame's smoothing, so call it once per
    // frame.
    const float step = _cameraSpeed->GetCurrentSpeed() * scene().time.deltaTime;
    Transform& holder = transform();
    holder.SetPosition(holder.position() + Vector3(0.0f, step, 0.0f));
}

float CameraMovement::GetDefaultSpeed() const { return _cameraSpeed ? _cameraSpeed->InitialSpeed() : 0.0f; }

void CameraMovement::RotateCameraLeft() { RotateCamera(rotationAngle); }

void CameraMovement::RotateCameraRight() { RotateCamera(-rotationAngle); }

void CameraMovement::RotateCamera(float angle) {
    // Only our own tilt goes: other tweens on the holder (the perfect transition's) stay.
    _rotateTween.Kill();
    _rotateTween = scene().tweens.DoRotate(transform(), Vector3(0.0f, 0.0f, angle), ROTATE_DURATION).SetEase(Ease::OutCubic);
}
