#include "track/FloatingWaveBlock.h"

#include <cmath>

#include "platform/Scene.h"

void FloatingWaveBlock::Update() {
    // A fixed step a frame, and none while paused, so the line's wave stands still with the game.
    if (scene().time.timeScale <= 0.0f) return;
    _alpha += speedInDegrees;
    _yaw += std::sin(_alpha * math::DEG2RAD) * slopingAmount;
    _pitch += std::cos(_alpha * math::DEG2RAD) * slopingAmount;
    transform().SetLocalEulerAngles(Vector3(_yaw - 5.0f, _pitch, _roll));
}

Vector4 FloatingWaveBlock::GetNextRotation() const { return {_yaw, _pitch, _roll, _alpha - waveAngle}; }

void FloatingWaveBlock::SetRotation(const Vector4& phase) {
    _yaw = _pitch = _roll = 0.0f;
    _alpha = phase.w;
}
