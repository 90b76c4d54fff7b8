// The six planes of a view-projection, for skipping what cannot show before the driver
// pays for its vertices. Tests are conservative: a sphere that may touch the view is kept.
#pragma once

#include <array>

#include "platform/MathTypes.h"

class Frustum {
public:
    explicit Frustum(const Matrix4& viewProjection);

    // False only when the sphere lies wholly outside one of the planes.
    bool MayShow(const Vector3& centre, float radius) const;

    // The radius of a sphere around everything a model matrix places from a shape
    // whose points lie within `localRadius` of its origin.
    static float BoundingRadius(const Matrix4& model, float localRadius);

private:
    std::array<Vector4, 6> _planes;  // inward normals, unit length
};
