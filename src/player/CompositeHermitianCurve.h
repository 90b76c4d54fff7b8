// A chain of Hermite segments through key points given in the scene, evaluated by arc
// length across the whole chain. Same relative coordinates as HermitianCurve; the
// inherited end points, tangents and coefficients are unused, and GetCurveLength() is
// the sum of the segment lengths. Computed once, at creation.
#pragma once

#include <vector>

#include "player/HermitianCurve.h"

class CompositeHermitianCurve : public HermitianCurve {
public:
    struct CurvePoint {
        Vector2 point{0.0f, 0.0f};
        Vector2 direction{0.0f, 0.0f};  // tangent at point
    };
    struct CurveCoefficients {
        Vector4 xCoefficients{0.0f};
        Vector4 yCoefficients{0.0f};
    };

    // Key points in order (scene setting); read at creation only.
    std::vector<CurvePoint> _points;

    // t is a fraction of the total length. Above 1 the walk runs off the end and the
    // result is (0, 0), not the end point.
    Vector2 GetPointOnCurve(float t) const override;
    // One segment at its own Hermite parameter t.
    Vector2 GetPointOnCurve(float t, const CurveCoefficients& coefficients) const;
    // One segment's length by 100 chords.
    float GetCurrentCurveLength(const CurveCoefficients& coefficients) const;

    const std::vector<CurveCoefficients>& curveCoefficients() const { return _curveCoefficients; }
    const std::vector<float>& curveLengths() const { return _curveLengths; }

protected:
    void CalcCoefficients() override;
    void NumericallyCalculateCurveLength() override;

private:
    std::vector<CurveCoefficients> _curveCoefficients;  // one per pair of consecutive key points
    std::vector<float> _curveLengths;                   // same order
};
