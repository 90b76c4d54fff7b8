#include "player/CameraMovement.h"

void CameraMovement::Awake() {}
void CameraMovement::Update() {}
float CameraMovement::GetDefaultSpeed() const { return 0.0f; }
void CameraMovement::RotateCameraLeft() {}
void CameraMovement::RotateCameraRight() {}
