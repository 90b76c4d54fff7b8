#include "player/FollowableComponent.h"

void FollowableComponent::Awake() {}
void FollowableComponent::Update() {}
Vector3 FollowableComponent::GetPointAtDistanceFromHead(int) const { return {}; }
void FollowableComponent::ResetTrail() {}
