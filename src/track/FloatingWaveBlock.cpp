#include "track/FloatingWaveBlock.h"

void FloatingWaveBlock::Update() {}
Vector4 FloatingWaveBlock::GetNextRotation() const { return {_yaw, _pitch, _roll, _alpha - waveAngle}; }
void FloatingWaveBlock::SetRotation(const Vector4& phase) {
    _yaw = _pitch = _roll = 0.0f;
    _alpha = phase.w;
}
