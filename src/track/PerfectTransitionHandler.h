// Judges each lane change against the block line (on the player object). For now it
// keeps the once-per-change flag the head controller clears; the test of the path
// comes with the block line.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class HermitianCurve;

class PerfectTransitionHandler : public Component {
public:
    // Cleared by the head controller at the start of every lane change.
    bool _isPerfectTransitionChecked = false;

    // Every frame of a lane change: the curve, where the change started, the curve
    // parameter (elapsed / period) and the period.
    void HandlePerfectTransition(const HermitianCurve& curve, const Vector3& start, float t, float period);
};
