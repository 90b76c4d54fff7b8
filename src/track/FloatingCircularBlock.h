// A general-purpose sway: the object's world rotation circles around a tilt of 10 degrees,
// one fixed step a frame (not scaled by frame time), paused or not. For templates that
// carry it.
#pragma once

#include "platform/Component.h"

class FloatingCircularBlock : public Component {
public:
    float rotationSpeed = 0.4f;
    float alpha = 0.0f;  // degrees: phase of the circle

    void Update() override;

private:
    float _yaw = 0.0f, _pitch = 0.0f, _roll = 0.0f;
};
