// One "+N" reward text on its way to a fixed spot in the camera's view: from its first
// frame it moves (local x and y, in the camera's space) and scales to its targets over
// one second, then goes back to its pool (or is destroyed, without one). Handed out by
// RewardFlierGenerator, which sets the targets before the first frame.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class ObjectFlier : public Component {
public:
    static constexpr float FLY_DURATION = 1.0f;  // seconds

    Vector3 targetLocalPosition{0.0f};  // in the parent's (the camera's) local space
    Vector3 targetScale{1.0f};

    void Start() override;
};
