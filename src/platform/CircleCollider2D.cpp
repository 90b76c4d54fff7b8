/*
 * Works out the circle's world shape from its pose: radius 0.5 at scale (2, 3) gives 1.5, never
 * below MIN_EXTENT.
 */
#include "platform/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

Collider2D::WorldShape CircleCollider2D::ComputeWorldShape() const {
    WorldShape shape;
    shape.kind = WorldShape::Kind::Circle;
    Vector2 scale;
    ComputeWorldPose(shape.center, shape.angle, scale);
    shape.radius = std::max(std::fabs(radius) * std::max(scale.x, scale.y), MIN_EXTENT);
    return shape;
}
