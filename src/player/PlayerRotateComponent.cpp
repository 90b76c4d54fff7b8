#include "player/PlayerRotateComponent.h"

void PlayerRotateComponent::Start() {}
void PlayerRotateComponent::Update() {}
