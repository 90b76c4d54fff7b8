#include "player/PlayerRotateComponent.h"

#include <cmath>
#include <limits>

#include "platform/Scene.h"
#include "platform/Transform.h"

namespace {

constexpr float DEGREES_PER_RADIAN = 57.29578f;
// The smallest positive float: any sideways motion at all counts.
constexpr float SMALLEST_FLOAT = std::numeric_limits<float>::denorm_min();

}  // namespace

void PlayerRotateComponent::Start() {
    // As if the head had come half a unit forward last frame, so the first frame already rolls it.
    _previousPosition = transform().position() - Vector3(0.0f, 0.5f, 0.0f);
}

void PlayerRotateComponent::Update() {
    const Vector3 position = transform().position();
    const Vector3 d = position - _previousPosition;
    const float m = glm::length(d);
    const Vector3 u = m > 0.0f ? d / m : Vector3(0.0f);  // a still head has no direction
    const float turn = m * speedMultiplier * scene().time.deltaTime * DEGREES_PER_RADIAN;
    yaw += u.y * turn;
    roll += u.x * turn;
    transform().SetLocalEulerAngles(Vector3(yaw, 0.0f, roll));

    const bool sideways = std::fabs(u.x) >= SMALLEST_FLOAT;
    if (sideways != _isInTransition) {
        transform().SetRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        yaw = 0.0f;
        roll = 0.0f;
        _isInTransition = !_isInTransition;
    }
    _previousPosition = position;
}
