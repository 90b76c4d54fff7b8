/*
 * Extracts six planes from a view-projection matrix once, so a sphere test costs at most six dot
 * products.
 */
#include "platform/render/Frustum.h"

#include <algorithm>
#include <cmath>

Frustum::Frustum(const Matrix4& vp) {
    // Rows of the matrix combine into the clip planes: -w <= x, y, z <= w.
    const Vector4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
    const Vector4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const Vector4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
    const Vector4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    // x >= -w becomes dot(r3 + r0, point) >= 0, so inside is positive.
    _planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vector4& p : _planes) {
        // Unit normals make MayShow's dot product a distance, comparable with radius.
        const float length = glm::length(Vector3(p));
        if (length > 0.0f) p /= length;
    }
}

bool Frustum::MayShow(const Vector3& centre, float radius) const {
    for (const Vector4& p : _planes) {
        // At distance -1.5, radius 2 still reaches inside; radius 1 does not.
        if (glm::dot(Vector3(p), centre) + p.w < -radius) return false;
    }
    return true;
}

float Frustum::BoundingRadius(const Matrix4& model, float localRadius) {
    // Column lengths are axis scales: 1, 3, 2 with localRadius 2 give 6.
    const float longest = std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])),
                                    glm::length(Vector3(model[2]))});
    return localRadius * longest;
}
