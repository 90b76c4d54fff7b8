// A body segment: every frame it stands at its place on the followed path.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class FollowableComponent;

class FollowComponent : public Component {
public:
    Ref<FollowableComponent> following;
    int index = 1;  // 1-based place behind the head

    void Update() override;
};
