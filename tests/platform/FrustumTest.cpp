/*
 * Checks the test that decides whether a bounding sphere may be visible, and the radius that feeds
 * it. Spheres are placed around the planes of one fixed camera, and radii are compared with the
 * real vertices of each shape.
 */
#include "platform/render/Frustum.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Mesh.h"

namespace {

// A camera at the origin looking down -z, 90 degrees each way, near 1, far 100: at
// distance d the view spans -d..d across and up.
const Matrix4 VP = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f) *
                   glm::lookAt(Vector3(0), Vector3(0, 0, -1), Vector3(0, 1, 0));

TEST(FrustumTest, KeepsWhatMayTouchTheViewAndSkipsWhatLiesWhollyOutside) {
    struct Case {
        const char* what;
        Vector3 centre;
        float radius;
        bool shows;
    };
    // The side planes lean at 45 degrees, so a centre at x = -10.5 and depth 10 is 0.5 / sqrt(2) =
    // 0.35 outside, less than the radius 1. At x = -12 it is 1.41 outside and the sphere is
    // skipped.
    const Case cases[] = {
        {"in the middle", {0, 0, -10}, 1, true},
        {"centre outside the left edge, rim inside", {-10.5f, 0, -10}, 1, true},
        {"beyond the left edge by more than its radius", {-12, 0, -10}, 1, false},
        {"beyond the top edge", {0, 12, -10}, 1, false},
        {"past a corner, near both edges", {-10.6f, 10.6f, -10}, 1, true},
        {"behind the eye", {0, 0, 5}, 1, false},
        {"across the near plane", {0, 0, -0.5f}, 1, true},
        {"beyond the far plane", {0, 0, -102}, 1, false},
        {"across the far plane", {0, 0, -100.5f}, 1, true},
    };
    const Frustum f(VP);
    for (const Case& c : cases) EXPECT_EQ(f.MayShow(c.centre, c.radius), c.shows) << c.what;
}

TEST(FrustumTest, BoundingRadiusTakesTheLongestAxisOfTheModel) {
    Matrix4 model = glm::translate(Matrix4(1.0f), Vector3(5, 0, 0));
    model = glm::rotate(model, 0.7f, Vector3(0, 0, 1));
    model = glm::scale(model, Vector3(1, 3, 2));
    // The cube's radius is half its diagonal, sqrt(3) / 2 = 0.8660254. Moving and turning keep
    // lengths, so only the largest scale, 3, counts.
    EXPECT_NEAR(Frustum::BoundingRadius(model, Mesh::BoundingRadius(PrimitiveType::Cube)), 3.0f * 0.8660254f, 1e-5f);
    // Every vertex of every shape lies within its radius.
    for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Quad, PrimitiveType::Cylinder}) {
        const float r = Mesh::BoundingRadius(t);
        for (const MeshVertex& v : Mesh::Build(t).vertices) EXPECT_LE(glm::length(v.position), r + 1e-5f) << static_cast<int>(t);
    }
}

}  // namespace
