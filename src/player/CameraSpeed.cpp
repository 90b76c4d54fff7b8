#include "player/CameraSpeed.h"

void CameraSpeed::Start() {}
void CameraSpeed::Update() {}
float CameraSpeed::GetCurrentSpeed() { return 0.0f; }
float CameraSpeed::CalculateCameraSpeed() const { return 0.0f; }
float CameraSpeed::CameraHalfHeight() const { return 0.0f; }
float CameraSpeed::SmoothDamp(float current, float, float&, float, float, float) { return current; }
void CameraSpeed::CheckPlayerTransition(float) {}
