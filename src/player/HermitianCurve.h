// A planar cubic Hermite curve between two points with their tangents, in coordinates
// relative to where a lane change starts (x across the track, y along it). Several sit
// on the player object; their order there matters to the head controller. Coefficients
// and length are computed once, at creation.
#pragma once

#include <glm/mat4x4.hpp>

#include "platform/Component.h"
#include "platform/MathTypes.h"

class HermitianCurve : public Component {
public:
    bool debugEnabled = false;
    Vector2 point1{0.0f, 0.0f};
    Vector2 direction1{0.0f, 0.0f};
    Vector2 point2{0.0f, 0.0f};
    Vector2 direction2{0.0f, 0.0f};

    void Awake() override;

    // The plain curve evaluates its polynomials at t, unclamped (callers pass [0, 1]).
    virtual Vector2 GetPointOnCurve(float t) const;
    float GetCurveLength() const { return _curveLength; }

    // a + b t + c t^2 + d t^3 for coefficients (a, b, c, d).
    static float CalculatePolynomialValue(const Vector4& coefficients, float t);
    // The basis matrix times (start value, end value, start tangent, end tangent).
    Vector4 CalcHermitianCoefficients(const Vector4& v) const;

    const Vector4& xCoefficients() const { return _xCoefficients; }
    const Vector4& yCoefficients() const { return _yCoefficients; }

protected:
    virtual void CalcCoefficients();
    virtual void NumericallyCalculateCurveLength();

    float _curveLength = 0.0f;
    Vector4 _xCoefficients{0.0f};
    Vector4 _yCoefficients{0.0f};
    glm::mat4 _hermitianBasisMatrix{0.0f};
};
