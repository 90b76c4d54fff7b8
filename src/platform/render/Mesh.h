// The procedural shapes mesh renderers draw: unit-sized cube, sphere, quad and
// cylinder centred on the origin. Built once on the CPU; the GPU back end uploads each
// primitive once per GL context.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/MathTypes.h"

enum class PrimitiveType { Cube, Sphere, Quad, Cylinder };
constexpr int PRIMITIVE_TYPE_COUNT = 4;

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside

    // Cube and quad span -0.5..0.5; the quad lies in the x-y plane facing -z (towards
    // the camera). Sphere: diameter 1. Cylinder: diameter 1 along y, height 1.
    static Mesh Build(PrimitiveType type);
    // The radius of the sphere around the origin that holds the whole shape.
    static float BoundingRadius(PrimitiveType type);
};
