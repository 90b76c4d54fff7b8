#include "player/PlayerController.h"

#include "player/HermitianCurve.h"

void PlayerController::Start() {}
void PlayerController::Update() {}
void PlayerController::OnDestroy() {}
void PlayerController::OnFirstTouch() {}
void PlayerController::SimulateTap() {}
void PlayerController::SetAutoBreakerEnabled(bool) {}
void PlayerController::OnGameOver() {}
void PlayerController::SetSpeed(float) {}
void PlayerController::SetAcceleration(float) {}
void PlayerController::SetDefaultAcceleration(float) {}
