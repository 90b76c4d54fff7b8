/*
 * Asks the followed component for this segment's point; without one, the segment stays put.
 */
#include "player/FollowComponent.h"

#include "platform/Transform.h"
#include "player/FollowableComponent.h"

void FollowComponent::Update() {
    if (const FollowableComponent* head = following.Get()) transform().SetPosition(head->GetPointAtDistanceFromHead(index));
}
