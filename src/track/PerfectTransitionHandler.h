// Judges each lane change against the block line, once at its start, in four sample
// points of the curve: a sample on a block arms that block, which is hit when the head
// reaches the sample's parameter; no block means a pass through a gap, a perfect
// transition: slow motion, the camera moving in, and the door-turning blocks. On the
// player object.
#pragma once

#include <limits>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class HermitianCurve;
class SoundManager;

class PerfectTransitionHandler : public Component {
public:
    Event<> OnPlayerHitBlock;  // the armed block listens
    Ref<SoundManager> soundManager;
    float minTimeScale = 0.18f;
    Vector3 newCameraRotation{-15.0f, 0.0f, 0.0f};
    float playerNearYRatio = 0.5f;
    float playerNearZRation = 0.05f;
    float slowDownRatio = 0.38f;

    // Cleared by the head controller at the start of every lane change.
    bool _isPerfectTransitionChecked = false;

    void Start() override;

    // Every frame of a lane change: the curve, where the change started, the curve
    // parameter (elapsed / period) and the period.
    void HandlePerfectTransition(const HermitianCurve& curve, const Vector3& start, float t, float period);
    void ResetPerfectTransition() { _isPerfectTransitionChecked = false; }
    float GetBlockHitCurveParam() const { return _blockHitCurveParam; }
    bool isPerfectTransition() const { return _isPerfectTransition; }
    void CalculatePerfectTransition(const Vector3& start, const HermitianCurve& curve);
    void SimulatePerfectTransition(float hitZoneStart, float hitZoneEnd, float simulationStep, const HermitianCurve& curve,
                                   const Vector3& start);
    void StartPerfectTransition(float transitionDuration);

protected:
    bool _isPerfectTransition = false;
    float _blockHitCurveParam = std::numeric_limits<float>::infinity();
};
