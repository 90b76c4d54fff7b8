// Vectors, quaternions and colours shared by the engine and the game, with the
// rotation conventions of the world: Euler angles in degrees, applied about z, then x,
// then y, and read back in [0, 360).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // Parses "#RRGGBB" or "#RRGGBBAA"; false leaves out untouched.
    static bool FromHex(const char* text, Color& out);

    bool operator==(const Color&) const = default;
};

Color Lerp(const Color& a, const Color& b, float t);

namespace math {

constexpr float PI = 3.14159265358979323846f;
constexpr float DEG2RAD = PI / 180.0f;
constexpr float RAD2DEG = 180.0f / PI;

Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
// The angles that Euler() turns back into q, each in [0, 360).
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);           // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);    // clamped to [0, 1]; 0 when a == b
bool Approximately(float a, float b);
// Angle a brought into (-180, 180].
float DeltaAngle(float current, float target);

}  // namespace math
