#include "player/HermitianCurve.h"

void HermitianCurve::Awake() {}
Vector2 HermitianCurve::GetPointOnCurve(float) const { return {}; }
float HermitianCurve::CalculatePolynomialValue(const Vector4&, float) { return 0.0f; }
Vector4 HermitianCurve::CalcHermitianCoefficients(const Vector4&) const { return {}; }
void HermitianCurve::CalcCoefficients() {}
void HermitianCurve::NumericallyCalculateCurveLength() {}
