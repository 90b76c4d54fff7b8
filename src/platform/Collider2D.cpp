#include "platform/Collider2D.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Scene.h"
#include "platform/Transform.h"

Collider2D::~Collider2D() {
    // The scene disables a component before deleting it; this only covers teardown paths
    // that skip the hooks, and there is nobody left to tell.
    if (_world) _world->Unregister(*this, false);
}

void Collider2D::OnEnable() {
    scene().physics.Register(*this);
    OnColliderEnable();
}

void Collider2D::OnDisable() {
    OnColliderDisable();
    if (_world) _world->Unregister(*this, true);
}

void Collider2D::ComputeWorldPose(Vector2& center, float& angle, Vector2& scale) const {
    const Transform& t = transform();
    const Vector3 position = t.position();
    // Only the turn about z matters in the plane; the projected x axis gives it even
    // when the object is also tilted.
    const Vector3 right = t.rotation() * Vector3(1.0f, 0.0f, 0.0f);
    const float length = std::sqrt(right.x * right.x + right.y * right.y);
    float c = 1.0f;
    float sn = 0.0f;
    angle = 0.0f;
    if (length > 0.0f) {
        c = right.x / length;
        sn = right.y / length;
        angle = std::atan2(right.y, right.x);
    }
    const Vector3 s = t.lossyScale();
    scale = Vector2(std::fabs(s.x), std::fabs(s.y));
    // A mirrored object mirrors its offset too.
    const Vector2 local = offset * Vector2(s.x, s.y);
    center = Vector2(position.x + c * local.x - sn * local.y, position.y + sn * local.x + c * local.y);
}
