#include "player/FollowComponent.h"

void FollowComponent::Update() {}
