/*
 * Steps three angles by equal amounts a frame along a drawn unit axis, flips the axis at the
 * limits, and calls DrawTorque for a new one when the angles are home after two flips.
 */
#include "track/FloatingBlock.h"

#include <cmath>

#include "platform/Scene.h"

namespace {
constexpr float AT_REST = 1e-4f;
}  // namespace

void FloatingBlock::Start() { DrawTorque(); }

void FloatingBlock::DrawTorque() {
    Random& random = scene().random;
    const float x = random.Range(-1.0f, 1.0f);
    const float y = random.Range(-1.0f, 1.0f);
    const float z = random.Range(-1.0f, 1.0f);
    const Vector3 v(x, y, z);
    const float length = glm::length(v);
    // A draw of (almost) all zeros has no direction: hold still rather than turn to NaN.
    _torqueVector = length > 1e-5f ? v / length : Vector3(0.0f);
}

void FloatingBlock::Update() {
    if (std::abs(_yaw) > rotationAroundXAxisConstraintAngle || std::abs(_pitch) > rotationAroundYAxisConstraintAngle ||
        std::abs(_roll) > rotationAroundZAxisConstraintAngle) {
        _torqueVector = -_torqueVector;
        ++_inversionCount;
    }
    _yaw += rotationSpeed * _torqueVector.x;
    _pitch += rotationSpeed * _torqueVector.y;
    _roll += rotationSpeed * _torqueVector.z;
    transform().SetEulerAngles(Vector3(_yaw, _pitch, _roll));
    // The first pass through zero follows one flip and draws nothing; the second, after the swing
    // to the other side, does. The angles are summed floats, hence a tolerance instead of an exact
    // zero.
    if (std::abs(_yaw) < AT_REST && std::abs(_pitch) < AT_REST && std::abs(_roll) < AT_REST && _inversionCount == 2) {
        _inversionCount = 0;
        DrawTorque();
    }
}
