// Judges each lane change against the block line, once at its start, in four sample
// points of the curve: a sample on a block arms that block, which is hit when the head
// reaches the sample's parameter; no block means a pass through a gap, a perfect
// transition: slow motion, the camera moving in, and the door-turning blocks. On the
// player object.
#pragma once

#include <array>
#include <limits>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class Camera;
class Collider2D;
class HermitianCurve;
class PerfectWave;
class SoundManager;

class PerfectTransitionHandler : public Component {
public:
    Event<> OnPlayerHitBlock;  // the armed block listens
    static constexpr std::size_t ARMED_BLOCK_ROOM = 4;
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

private:
    static constexpr std::array<float, 4> SAMPLE_PARAMS{0.3541929f, 0.5005737f, 0.4357821f, 0.5639842f};
    static constexpr float SAMPLE_RADIUS = 0.2f;
    // Room for everything that can stand around one sample point (blocks, pick-ups).
    static constexpr int OVERLAP_CAPACITY = 16;

    void FastSimulatePerfectTransition(const Vector3& start, const HermitianCurve& curve);
    // One sample: true when it touched a block, which is then armed for parameter p.
    bool TestSample(float p, const Vector3& start, const HermitianCurve& curve);
    void SlowDownTime(float duration);
    void FadeOutSlowMotion();
    void MoveAndRotateCamera();

    float _transitionDuration = 0.0f;
    Ref<Camera> _mainCamera;
    Vector3 _oldCameraPosition{0.0f};
    Vector3 _oldCameraRotation{0.0f};
    Vector3 _curveMiddlePoint{0.0f};
    Ref<PerfectWave> _perfectWave;
    std::array<Collider2D*, OVERLAP_CAPACITY> _overlaps{};
    // The camera's move and its way back; a new move that begins before they end
    // starts from the stored rest pose instead of the displaced one.
    Tween _cameraMoveTween, _cameraRotateTween;
    bool _isCameraMoving = false;
};
