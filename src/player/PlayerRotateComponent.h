// Rolls the head's mesh as it moves: forward while running straight, sideways during
// a lane change, the accumulated turn cleared whenever sideways motion starts or stops.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class PlayerRotateComponent : public Component {
public:
    float speedMultiplier = 200.0f;
    float yaw = 0.0f;   // degrees about x
    float roll = 0.0f;  // degrees about z

    void Start() override;
    void Update() override;

private:
    Vector3 _previousPosition{0.0f};
    bool _isInTransition = false;
};
