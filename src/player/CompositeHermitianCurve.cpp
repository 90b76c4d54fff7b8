/*
 * Builds one cubic per pair of neighbouring key points, measures each, then finds a point by
 * walking the lengths until the wanted distance falls inside a segment. The coefficients must be
 * computed before the lengths, and both lists share their indices.
 */
#include "player/CompositeHermitianCurve.h"

#include <glm/geometric.hpp>

void CompositeHermitianCurve::CalcCoefficients() {
    _curveCoefficients.clear();
    // Fewer than two points leave both lists empty, so the walk finds no segment.
    if (_points.size() < 2) return;
    _curveCoefficients.reserve(_points.size() - 1);
    for (std::size_t k = 1; k < _points.size(); ++k) {
        const CurvePoint& from = _points[k - 1];
        const CurvePoint& to = _points[k];
        CurveCoefficients c;
        // The order is start, end, start tangent, end tangent; neighbouring segments share a key
        // point's direction, so the tangent carries on through the joint.
        c.xCoefficients = CalcHermitianCoefficients(Vector4(from.point.x, to.point.x, from.direction.x, to.direction.x));
        c.yCoefficients = CalcHermitianCoefficients(Vector4(from.point.y, to.point.y, from.direction.y, to.direction.y));
        _curveCoefficients.push_back(c);
    }
}

void CompositeHermitianCurve::NumericallyCalculateCurveLength() {
    _curveLengths.clear();
    _curveLengths.reserve(_curveCoefficients.size());
    float total = 0.0f;
    for (const CurveCoefficients& c : _curveCoefficients) {
        const float length = GetCurrentCurveLength(c);
        _curveLengths.push_back(length);
        total += length;
    }
    // Summed in the same order as the walk in GetPointOnCurve, so t = 1 stops on the last segment.
    _curveLength = total;
}

// Straight chords cut across bends, so a curved segment measures slightly short.
float CompositeHermitianCurve::GetCurrentCurveLength(const CurveCoefficients& coefficients) const {
    constexpr float STEP = 0.01f;
    float length = 0.0f;
    Vector2 previous = GetPointOnCurve(0.0f, coefficients);
    for (float t = STEP; t <= 1.0f; t += STEP) {
        const Vector2 point = GetPointOnCurve(t, coefficients);
        length += glm::distance(previous, point);
        previous = point;
    }
    return length;
}

Vector2 CompositeHermitianCurve::GetPointOnCurve(float t, const CurveCoefficients& coefficients) const {
    return {CalculatePolynomialValue(coefficients.xCoefficients, t),
            CalculatePolynomialValue(coefficients.yCoefficients, t)};
}

Vector2 CompositeHermitianCurve::GetPointOnCurve(float t) const {
    // Lengths 2 and 3 with t = 0.6 give target 3: the second segment spans 2 to 5, so its local
    // parameter is 1/3. That length fraction is used directly as the Hermite parameter, so spacing
    // inside a segment need not be even.
    const float target = _curveLength * t;
    float sum = 0.0f;
    for (std::size_t i = 0; i < _curveLengths.size(); ++i) {
        const float start = sum;
        sum += _curveLengths[i];
        if (sum >= target) {
            // InverseLerp clamps and gives 0 for a zero-length segment instead of dividing by zero.
            return GetPointOnCurve(math::InverseLerp(start, sum, target), _curveCoefficients[i]);
        }
    }
    // Ran off the end: the inherited coefficients are never set, so this is (0, 0).
    return HermitianCurve::GetPointOnCurve(-1.0f);
}
