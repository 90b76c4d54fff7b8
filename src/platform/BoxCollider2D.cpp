/*
 * Works out the box's world shape from its pose: width 2 at scale 3 gives a half-width of 3, never
 * below MIN_EXTENT.
 */
#include "platform/BoxCollider2D.h"

#include <algorithm>
#include <cmath>

Collider2D::WorldShape BoxCollider2D::ComputeWorldShape() const {
    WorldShape shape;
    shape.kind = WorldShape::Kind::Box;
    Vector2 scale;
    ComputeWorldPose(shape.center, shape.angle, scale);
    shape.halfSize = Vector2(std::max(0.5f * std::fabs(size.x) * scale.x, MIN_EXTENT),
                             std::max(0.5f * std::fabs(size.y) * scale.y, MIN_EXTENT));
    return shape;
}
