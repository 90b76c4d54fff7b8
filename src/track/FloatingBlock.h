// A general-purpose sway: the object's world rotation drifts along a random axis, turns
// back at the constraint angles and draws a new axis each time it comes home after one
// swing either way. One fixed step a frame (not scaled by frame time), paused or not.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class FloatingBlock : public Component {
public:
    float rotationSpeed = 0.2f;  // degrees a frame along the unit torque
    float rotationAroundXAxisConstraintAngle = 3.0f;
    float rotationAroundYAxisConstraintAngle = 3.0f;
    float rotationAroundZAxisConstraintAngle = 3.0f;

    void Start() override;
    void Update() override;

private:
    void DrawTorque();

    Vector3 _torqueVector{0.0f};
    float _yaw = 0.0f, _pitch = 0.0f, _roll = 0.0f;
    int _inversionCount = 0;
};
