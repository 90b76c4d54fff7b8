/*
 * Generates vertex and index lists for the primitive shapes around the origin. Cube and quad are
 * put together from AddFace, which works out the winding itself, while the sphere and cylinder
 * loops write their triangles in a fixed outward order. Corners are repeated wherever normals or
 * texture coordinates differ. The radii in BoundingRadius are constants, so a change to a shape's
 * size has to be made there too.
 */
#include "platform/render/Mesh.h"

#include <cmath>

namespace {

// Appends four corners and two triangles. u and v are half edges, so a length of 0.5 gives a side
// of 1, and n must have length 1 because it also places the face half a unit from the origin.
void AddFace(Mesh& m, const Vector3& n, const Vector3& u, const Vector3& v) {
    // Corners c - u - v .. c + u + v, wound so the face looks towards n.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    const Vector3 c = n * 0.5f;
    m.vertices.push_back({c - u - v, n, {0, 0}});
    m.vertices.push_back({c + u - v, n, {1, 0}});
    m.vertices.push_back({c + u + v, n, {1, 1}});
    m.vertices.push_back({c - u + v, n, {0, 1}});
    // The sign tells whether u, v and n form a right-handed set. For the cube's +x face, u = (0,
    // 0, 0.5) and v = (0, 0.5, 0) give a cross product of (-0.25, 0, 0), so the dot product is
    // -0.25 and the indices are reversed.
    const bool flip = glm::dot(glm::cross(u, v), n) < 0.0f;
    if (!flip) {
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
}

Mesh Cube() {
    Mesh m;
    const Vector3 x(0.5f, 0, 0), y(0, 0.5f, 0), z(0, 0, 0.5f);
    AddFace(m, {1, 0, 0}, z, y);
    AddFace(m, {-1, 0, 0}, -z, y);
    AddFace(m, {0, 1, 0}, x, z);
    AddFace(m, {0, -1, 0}, x, -z);
    // Front (-z) face: u runs along -x, which is screen-right in the world's view.
    AddFace(m, {0, 0, -1}, -x, y);
    AddFace(m, {0, 0, 1}, x, y);
    return m;
}

Mesh Quad() {
    Mesh m;
    AddFace(m, {0, 0, -1}, Vector3(-0.5f, 0, 0), Vector3(0, 0.5f, 0));
    // AddFace put the corners at z = -0.5; flattening them centres the quad on the origin.
    for (auto& v : m.vertices) v.position.z = 0.0f;
    return m;
}

Mesh Sphere() {
    Mesh m;
    const int rings = 12, segments = 20;
    for (int r = 0; r <= rings; ++r) {
        const float phi = math::PI * static_cast<float>(r) / rings;
        // Runs one step past the last segment: that column repeats the first position but has u =
        // 1 instead of 0, so the texture does not run backwards across the seam. Each ring
        // therefore has 21 vertices.
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * math::PI * static_cast<float>(s) / segments;
            const Vector3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            m.vertices.push_back({n * 0.5f, n, {static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings}});
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // a is on this ring and b straight below it on the next; ring 1, segment 2 gives a =
            // 23 and b = 44. At the poles one triangle of each pair shrinks to nothing.
            const auto a = static_cast<std::uint32_t>(r * (segments + 1) + s);
            const auto b = a + static_cast<std::uint32_t>(segments + 1);
            m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    return m;
}

Mesh Cylinder() {
    Mesh m;
    const int segments = 28;
    for (int s = 0; s <= segments; ++s) {
        const float theta = 2.0f * math::PI * static_cast<float>(s) / segments;
        const Vector3 n(std::cos(theta), 0, std::sin(theta));
        const float u = static_cast<float>(s) / segments;
        m.vertices.push_back({n * 0.5f + Vector3(0, -0.5f, 0), n, {u, 0}});
        m.vertices.push_back({n * 0.5f + Vector3(0, 0.5f, 0), n, {u, 1}});
    }
    for (int s = 0; s < segments; ++s) {
        // The side stores bottom and top vertices in turn, so segment s starts at 2 * s and its
        // top is one further.
        const auto a = static_cast<std::uint32_t>(2 * s);
        m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap ? 0.5f : -0.5f;
        const Vector3 n(0, cap ? 1.0f : -1.0f, 0);
        // Caps get their own vertices because their normals point along y, not outwards. The side
        // used 58, so the bottom cap's centre is 58 and the top's is 88.
        const auto centre = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * math::PI * static_cast<float>(s) / segments;
            const float c = std::cos(theta), sn = std::sin(theta);
            m.vertices.push_back({{c * 0.5f, y, sn * 0.5f}, n, {0.5f + c * 0.5f, 0.5f + sn * 0.5f}});
        }
        for (int s = 0; s < segments; ++s) {
            const auto a = centre + 1 + static_cast<std::uint32_t>(s);
            // The rim runs the same way round on both caps, so the top one needs the reverse order
            // to face up.
            if (cap) {
                m.indices.insert(m.indices.end(), {centre, a + 1, a});
            } else {
                m.indices.insert(m.indices.end(), {centre, a, a + 1});
            }
        }
    }
    return m;
}

}  // namespace

// A value outside the enum falls through to the cube, and BoundingRadius falls back to the cube's
// radius to match.
Mesh Mesh::Build(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Cube: return Cube();
        case PrimitiveType::Sphere: return Sphere();
        case PrimitiveType::Quad: return Quad();
        case PrimitiveType::Cylinder: return Cylinder();
    }
    return Cube();
}

float Mesh::BoundingRadius(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Cube: return 0.8660254f;      // half the diagonal of the unit cube
        case PrimitiveType::Sphere: return 0.5f;
        case PrimitiveType::Quad: return 0.70710678f;     // half the diagonal of the unit square
        case PrimitiveType::Cylinder: return 0.70710678f; // rim of a cap: radius 0.5, half height 0.5
    }
    return 0.8660254f;
}
