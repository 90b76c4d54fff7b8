#include "player/HermitianCurve.h"

#include <glm/geometric.hpp>

namespace {

// glm stores columns; the basis is written down by rows.
void SetRow(glm::mat4& m, int row, float c0, float c1, float c2, float c3) {
    m[0][row] = c0;
    m[1][row] = c1;
    m[2][row] = c2;
    m[3][row] = c3;
}

}  // namespace

void HermitianCurve::Awake() {
    SetRow(_hermitianBasisMatrix, 0, 1.0f, 0.0f, 0.0f, 0.0f);
    SetRow(_hermitianBasisMatrix, 1, 0.0f, 0.0f, 1.0f, 0.0f);
    SetRow(_hermitianBasisMatrix, 2, -3.0f, 3.0f, -2.0f, -1.0f);
    SetRow(_hermitianBasisMatrix, 3, 2.0f, -2.0f, 1.0f, 1.0f);
    CalcCoefficients();
    NumericallyCalculateCurveLength();
}

Vector2 HermitianCurve::GetPointOnCurve(float t) const {
    return {CalculatePolynomialValue(_xCoefficients, t), CalculatePolynomialValue(_yCoefficients, t)};
}

float HermitianCurve::CalculatePolynomialValue(const Vector4& coefficients, float t) {
    return coefficients.x + coefficients.y * t + coefficients.z * t * t + coefficients.w * t * t * t;
}

Vector4 HermitianCurve::CalcHermitianCoefficients(const Vector4& v) const { return _hermitianBasisMatrix * v; }

void HermitianCurve::CalcCoefficients() {
    _xCoefficients = CalcHermitianCoefficients(Vector4(point1.x, point2.x, direction1.x, direction2.x));
    _yCoefficients = CalcHermitianCoefficients(Vector4(point1.y, point2.y, direction1.y, direction2.y));
}

void HermitianCurve::NumericallyCalculateCurveLength() {
    // t is summed in single precision, so the last sample falls just short of 1; the
    // head's speed along the curve is tuned against this length.
    constexpr float STEP = 0.001f;
    float length = 0.0f;
    Vector2 previous = HermitianCurve::GetPointOnCurve(0.0f);
    for (float t = STEP; t <= 1.0f; t += STEP) {
        const Vector2 point = HermitianCurve::GetPointOnCurve(t);
        length += glm::distance(previous, point);
        previous = point;
    }
    _curveLength = length;
}
