/*
 * Parses hex colours, blends them, and converts between Euler angles in degrees and quaternions,
 * with scalar helpers for clamping, interpolation and angle differences. Results depend only on
 * the arguments. ToEuler reads matrix terms that follow from the multiplication order in Euler, so
 * changing one means changing the other.
 */
#include "platform/MathTypes.h"

#include <cmath>
#include <cstring>

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
float WrapDegrees(float d) {
    float w = std::fmod(d, 360.0f);
    if (w < 0.0f) w += 360.0f;
    // A tiny negative such as -1e-6 becomes exactly 360 in float once 360 is added; this keeps the
    // range half-open.
    if (w >= 360.0f) w -= 360.0f;
    return w == 0.0f ? 0.0f : w;  // no -0
}
}  // namespace

bool Color::FromHex(const char* text, Color& out) {
    if (!text || text[0] != '#') return false;
    const std::size_t n = std::strlen(text + 1);
    if (n != 6 && n != 8) return false;
    // Alpha starts at 1 because six digits fill only the first three channels.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < n / 2; ++i) {
        const int hi = HexDigit(text[1 + 2 * i]);
        const int lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        // "80" gives 8 * 16 + 0 = 128, about 0.502.
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

Color Lerp(const Color& a, const Color& b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

namespace math {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * DEG2RAD, glm::normalize(axis));
}

Quaternion Euler(const Vector3& d) {
    // z first, then x, then y: q = qy * qx * qz.
    const Quaternion qx = glm::angleAxis(d.x * DEG2RAD, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(d.y * DEG2RAD, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(d.z * DEG2RAD, Vector3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vector3 ToEuler(const Quaternion& qIn) {
    // In double precision: near x = 90 degrees the float asin loses the other two angles.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(qIn)));
    // glm is column-major: m[col][row]. R = Ry * Rx * Rz gives R12 = -sin(x).
    const double r02 = m[2][0], r12 = m[2][1], r22 = m[2][2];
    const double r10 = m[0][1], r11 = m[1][1];
    const double r00 = m[0][0], r20 = m[0][2];
    // Equals |cos x|, so x lands between -90 and 90 before wrapping: Euler(120, 0, 0) reads back
    // as about (60, 180, 180), the same rotation.
    const double cx = std::hypot(r02, r22);
    const double x = std::atan2(-r12, cx);
    double y, z;
    if (cx > 1e-9) {
        y = std::atan2(r02, r22);
        z = std::atan2(r10, r11);
    } else {
        // Gimbal lock: fold the whole turn about the vertical into y.
        y = std::atan2(-r20, r00);
        // With x at 90 only y - z is determined, so y 30 and z 10 read back here as y 20 and z 0.
        z = 0.0;
    }
    constexpr double TO_DEG = 180.0 / 3.14159265358979323846;
    return {WrapDegrees(static_cast<float>(x * TO_DEG)), WrapDegrees(static_cast<float>(y * TO_DEG)),
            WrapDegrees(static_cast<float>(z * TO_DEG))};
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// A reversed range works too: a = 10, b = 0, v = 2.5 gives -7.5 / -10 = 0.75.
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
bool Approximately(float a, float b) {
    // The tolerance is a millionth of the larger magnitude, but at least 8e-6, so values near zero
    // can still match.
    return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f * 8.0f);
}
float DeltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    // Takes the short way round: 350 to 10 gives -340, then 20.
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace math
