/*
 * Computes the easing curves in closed form. Evaluate first settles progress at or beyond the
 * ends, then picks the formula for the curve; the power and bounce families share helpers, while
 * the others are written out in their case. In, Out and InOut variants are mirrored or half-scaled
 * forms of one shape, so a change to one variant has to be carried to its siblings.
 */
#include "platform/Easing.h"

#include <cmath>

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float BACK = 1.70158f;
// The larger factor makes up for InOutBack drawing each half at half height, which would otherwise
// shrink the overshoot.
constexpr float BACK_IN_OUT = BACK * 1.525f;
// Turns 10t into a sine angle: one full swing takes 0.3 of the progress.
constexpr float ELASTIC = 2.0f * PI / 3.0f;
constexpr float ELASTIC_IN_OUT = 2.0f * PI / 4.5f;

// Four parabolas of equal steepness, each moved to its own centre and raised so that neighbours
// meet at 1. At t = 2/D the second gives N * (0.5/D)^2 + 0.75 = 0.25 + 0.75 = 1, and the third
// gives 0.0625 + 0.9375 = 1. Changing one offset alone opens a jump.
float OutBounce(float t) {
    constexpr float N = 7.5625f;
    constexpr float D = 2.75f;
    if (t < 1.0f / D) return N * t * t;
    if (t < 2.0f / D) {
        t -= 1.5f / D;
        return N * t * t + 0.75f;
    }
    if (t < 2.5f / D) {
        t -= 2.25f / D;
        return N * t * t + 0.9375f;
    }
    t -= 2.625f / D;
    return N * t * t + 0.984375f;
}

// Out(t) = 1 - In(1 - t) for every family; InOut runs In on the first half, Out on the second.
float Power(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}
float InPower(float t, int n) { return Power(t, n); }
float OutPower(float t, int n) { return 1.0f - Power(1.0f - t, n); }
float InOutPower(float t, int n) {
    // Both halves meet at 0.5. With n = 2, t = 0.25 gives 0.5 * 0.25 = 0.125 and t = 0.75 gives 1
    // - 0.125 = 0.875.
    return t < 0.5f ? 0.5f * Power(2.0f * t, n) : 1.0f - 0.5f * Power(2.0f - 2.0f * t, n);
}

}  // namespace

namespace Easing {

float Evaluate(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    // The ends cannot be left to the formulas: InExpo at 0 would give 2^-10, about 0.001, and
    // OutExpo at 1 about 0.999. The bounds also keep the square roots of the Circ curves off
    // negative numbers.
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * PI * 0.5f);
        case Ease::OutSine: return std::sin(t * PI * 0.5f);
        case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) * 0.5f;
        case Ease::InQuad: return InPower(t, 2);
        case Ease::OutQuad: return OutPower(t, 2);
        case Ease::InOutQuad: return InOutPower(t, 2);
        case Ease::InCubic: return InPower(t, 3);
        case Ease::OutCubic: return OutPower(t, 3);
        case Ease::InOutCubic: return InOutPower(t, 3);
        case Ease::InQuart: return InPower(t, 4);
        case Ease::OutQuart: return OutPower(t, 4);
        case Ease::InOutQuart: return InOutPower(t, 4);
        case Ease::InQuint: return InPower(t, 5);
        case Ease::OutQuint: return OutPower(t, 5);
        case Ease::InOutQuint: return InOutPower(t, 5);
        case Ease::InExpo: return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::exp2(20.0f * t - 10.0f) * 0.5f : (2.0f - std::exp2(-20.0f * t + 10.0f)) * 0.5f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) * 0.5f
                            : (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) * 0.5f;
        case Ease::InBack: return (BACK + 1.0f) * t * t * t - BACK * t * t;
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (BACK + 1.0f) * u * u * u + BACK * u * u;
        }
        case Ease::InOutBack: {
            const float u = 2.0f * t;
            if (t < 0.5f) return u * u * ((BACK_IN_OUT + 1.0f) * u - BACK_IN_OUT) * 0.5f;
            // v runs from -1 to 0 over the second half; at t = 0.5 both branches give 0.5.
            const float v = u - 2.0f;
            return (v * v * ((BACK_IN_OUT + 1.0f) * v + BACK_IN_OUT) + 2.0f) * 0.5f;
        }
        // The 10.75 shift puts the sine at a quarter turn when t reaches 1, so the curve arrives
        // at 1 without a jump.
        case Ease::InElastic: return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * ELASTIC);
        case Ease::OutElastic: return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * ELASTIC) + 1.0f;
        case Ease::InOutElastic:
            return t < 0.5f ? -(std::exp2(20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * ELASTIC_IN_OUT)) * 0.5f
                            : std::exp2(-20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * ELASTIC_IN_OUT) * 0.5f +
                                  1.0f;
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f : (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
    }
    // Reached only by a value cast from outside the enumerators, which is treated as linear.
    return t;
}

const char* Name(Ease ease) {
    // Indexed by the enum value, so the order must match Ease exactly.
    static constexpr const char* NAMES[EASE_COUNT] = {
        "Linear",
        "InSine", "OutSine", "InOutSine",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InBack", "OutBack", "InOutBack",
        "InElastic", "OutElastic", "InOutElastic",
        "InBounce", "OutBounce", "InOutBounce",
    };
    const int i = static_cast<int>(ease);
    return (i >= 0 && i < EASE_COUNT) ? NAMES[i] : "?";
}

}  // namespace Easing
