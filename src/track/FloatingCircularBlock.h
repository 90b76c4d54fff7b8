// A general-purpose sway: the object's world rotation circles around a tilt of 10 degrees,
// one fixed step a frame (not scaled by frame time), paused or not. For templates that
// carry it; each time it is enabled the sway starts over from its scene phase.
#pragma once

#include "platform/Component.h"

class FloatingCircularBlock : public Component {
public:
    float rotationSpeed = 0.4f;
    float alpha = 0.0f;  // degrees: phase of the circle

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    float _builtAlpha = 0.0f;
    float _yaw = 0.0f, _pitch = 0.0f, _roll = 0.0f;
};
