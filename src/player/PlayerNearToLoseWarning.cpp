#include "player/PlayerNearToLoseWarning.h"

void PlayerNearToLoseWarning::Start() {}
void PlayerNearToLoseWarning::Update() {}
void PlayerNearToLoseWarning::OnDestroy() {}
void PlayerNearToLoseWarning::OnGameOver() {}
void PlayerNearToLoseWarning::Show() {}
void PlayerNearToLoseWarning::Hide() {}
