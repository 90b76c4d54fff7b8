/*
 * Adds a sine and a cosine step to yaw and pitch as alpha grows 2 degrees a frame, closing a
 * circle in 180 frames; OnEnable restarts from the alpha that Awake saved.
 */
#include "track/FloatingCircularBlock.h"

#include <cmath>

#include "platform/Transform.h"

void FloatingCircularBlock::Awake() { _builtAlpha = alpha; }

void FloatingCircularBlock::OnEnable() {
    alpha = _builtAlpha;
    _yaw = _pitch = _roll = 0.0f;
}

void FloatingCircularBlock::Update() {
    alpha += 2.0f;
    _yaw += std::sin(alpha * math::DEG2RAD) * rotationSpeed;
    _pitch += std::cos(alpha * math::DEG2RAD) * rotationSpeed;
    transform().SetEulerAngles(Vector3(_yaw - 10.0f, _pitch, _roll));
}
