#include "player/PlayerSpeed.h"

void PlayerSpeed::Start() {}
void PlayerSpeed::Update() {}
void PlayerSpeed::CalculateSpeed() {}
float PlayerSpeed::GetDefaultSpeed() const { return 0.0f; }
void PlayerSpeed::SetSpeed(float) {}
void PlayerSpeed::ResetSpeed() {}
void PlayerSpeed::SetAcceleration(float) {}
void PlayerSpeed::ResetAcceleration() {}
void PlayerSpeed::SetDefaultAcceleration(float) {}
void PlayerSpeed::SetRelativeSpeed(float) {}
void PlayerSpeed::StartSpeedWithInertia(float) {}
void PlayerSpeed::ResetSpeedWithInertia() {}
void PlayerSpeed::StartSpeedAcceleration() {}
void PlayerSpeed::CheckDeceleration(float) {}
