/*
 * Tests ahead whether a lane change will touch a block, and answers with slow motion and a camera
 * move, or with a hit event when the change gets there. The first call of HandlePerfectTransition
 * samples the curve through TestSample, which either leaves _isPerfectTransition true or arms a
 * HitBlock and stores the curve parameter of the hit; later calls only compare t with that
 * parameter. A clear curve starts SlowDownTime and the camera move, and when the slow-down ends,
 * FadeOutSlowMotion starts the wave and brings time back. Time and camera take their lengths from
 * the same _transitionDuration and slowDownRatio.
 */
#include "track/PerfectTransitionHandler.h"

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "player/HermitianCurve.h"
#include "track/HitBlock.h"
#include "track/PerfectWave.h"
#include "ui/SoundManager.h"

namespace {

// Where the curve's perfect-transition effects are centred.
constexpr float MIDDLE_POINT_PARAM = 0.4f;

// Curve points are offsets from where the change began, so start is added to get a world position,
// and z stays that of start.
Vector3 PointOnCurve(const HermitianCurve& curve, const Vector3& start, float p) {
    const Vector2 c = curve.GetPointOnCurve(p);
    return start + Vector3(c.x, c.y, 0.0f);
}

}  // namespace

void PerfectTransitionHandler::Start() {
    // The block armed first in play (HitBlock::SetupBlockHit) finds its room made.
    OnPlayerHitBlock.Reserve(ARMED_BLOCK_ROOM);
    _mainCamera = Camera::main(scene());
    if (GameObject* gm = scene().FindWithTag("GameManager")) _perfectWave = gm->GetComponent<PerfectWave>();
    if (!_mainCamera) Log::Info("PerfectTransitionHandler: no main camera; perfect transitions keep the camera still");
}

void PerfectTransitionHandler::HandlePerfectTransition(const HermitianCurve& curve, const Vector3& start, float t,
                                                       float period) {
    if (!_isPerfectTransitionChecked) {
        _isPerfectTransitionChecked = true;
        FastSimulatePerfectTransition(start, curve);
        if (_isPerfectTransition) {
            _curveMiddlePoint = PointOnCurve(curve, start, MIDDLE_POINT_PARAM);
            // SlowDownTime must come first: it stores the period that MoveAndRotateCamera takes
            // its own lengths from.
            SlowDownTime(period);
            MoveAndRotateCamera();
        }
    }
    // An armed hit outlives a switch that ended before its point; the next one fires it.
    if (t >= _blockHitCurveParam) {
        // Infinity lies beyond any curve parameter, so nothing fires until TestSample stores a new
        // one. It is set before the event, so that a parameter stored by a listener would not be
        // overwritten.
        _blockHitCurveParam = std::numeric_limits<float>::infinity();
        OnPlayerHitBlock.Invoke();
    }
}

void PerfectTransitionHandler::CalculatePerfectTransition(const Vector3& start, const HermitianCurve& curve) {
    FastSimulatePerfectTransition(start, curve);
}

// Returns true at the first block found, which ends the caller's sweep, so the stored parameter is
// that of the first sample to hit. Callers switch queriesHitTriggers on beforehand, as the blocks
// would not be found without it.
bool PerfectTransitionHandler::TestSample(float p, const Vector3& start, const HermitianCurve& curve) {
    const Vector3 point = PointOnCurve(curve, start, p);
    const int count = scene().physics.OverlapCircleNonAlloc(Vector2(point.x, point.y), SAMPLE_RADIUS, _overlaps.data(),
                                                            OVERLAP_CAPACITY);
    for (int i = 0; i < count; ++i) {
        GameObject& other = _overlaps[static_cast<std::size_t>(i)]->gameObject();
        if (!other.CompareTag("Block")) continue;
        _isPerfectTransition = false;
        _blockHitCurveParam = p;
        if (HitBlock* hit = other.GetComponent<HitBlock>()) hit->SetupBlockHit();
        return true;
    }
    return false;
}

void PerfectTransitionHandler::FastSimulatePerfectTransition(const Vector3& start, const HermitianCurve& curve) {
    _isPerfectTransition = true;
    scene().physics.queriesHitTriggers = true;  // the blocks are triggers
    for (float p : SAMPLE_PARAMS) {
        if (TestSample(p, start, curve)) break;
    }
    // Set to false rather than back to its former value, so queries made after this leave triggers
    // out.
    scene().physics.queriesHitTriggers = false;
}

void PerfectTransitionHandler::SimulatePerfectTransition(float hitZoneStart, float hitZoneEnd, float simulationStep,
                                                         const HermitianCurve& curve, const Vector3& start) {
    _isPerfectTransition = true;
    scene().physics.queriesHitTriggers = true;
    if (simulationStep > 0.0f) {
        // Counted steps rather than a running sum, so the end itself is not lost to rounding.
        const float slack = simulationStep * 1e-4f;
        for (int i = 0;; ++i) {
            // From 0.2 to 0.4 by 0.1 the samples are 0.2, 0.3 and 0.4; the slack of 0.00001 lets
            // the last one through if it comes out a hair above the end.
            const float p = hitZoneStart + static_cast<float>(i) * simulationStep;
            if (p > hitZoneEnd + slack) break;
            if (TestSample(p, start, curve)) break;
        }
    } else if (hitZoneStart <= hitZoneEnd) {
        // A step that never advances would never reach the end: test the start alone.
        TestSample(hitZoneStart, start, curve);
    }
    scene().physics.queriesHitTriggers = false;
}

void PerfectTransitionHandler::StartPerfectTransition(float transitionDuration) {
    SlowDownTime(transitionDuration);
    MoveAndRotateCamera();
}

void PerfectTransitionHandler::SlowDownTime(float duration) {
    _transitionDuration = duration;
    Time* time = &scene().time;
    // With a duration of 1 and a ratio of 0.3, the slow-down lasts 0.3 and FadeOutSlowMotion takes
    // the other 0.7.
    scene()
        .tweens
        .DoFloat([time] { return time->timeScale; }, [time](float v) { time->timeScale = v; }, minTimeScale,
                 _transitionDuration * slowDownRatio)
        .SetEase(Ease::OutExpo)
        .SetLink(*this)
        .SetTarget(time)
        .OnComplete([this] { FadeOutSlowMotion(); });
}

void PerfectTransitionHandler::FadeOutSlowMotion() {
    if (PerfectWave* wave = _perfectWave.Get()) wave->StartWaveMotion(_curveMiddlePoint);
    if (SoundManager* sound = soundManager.Get()) sound->PlayPassingBetweenBlocks();
    Time* time = &scene().time;
    scene()
        .tweens
        .DoFloat([time] { return time->timeScale; }, [time](float v) { time->timeScale = v; }, 1.0f,
                 _transitionDuration * (1.0f - slowDownRatio))
        .SetEase(Ease::InQuad)
        .SetLink(*this)
        .SetTarget(time);
}

void PerfectTransitionHandler::MoveAndRotateCamera() {
    Camera* camera = _mainCamera.Get();
    if (!camera) return;
    Transform& cam = camera->transform();
    const Vector3 d = transform().position() - cam.position();
    if (_isCameraMoving) {
        // Still on its way back from the last move: reading the pose now would make the
        // displaced pose the new rest pose, and the camera would drift off its holder.
        _cameraMoveTween.Kill();
        _cameraRotateTween.Kill();
    } else {
        _oldCameraPosition = cam.localPosition;
        _oldCameraRotation = cam.localEulerAngles();
    }
    _isCameraMoving = true;
    const float inDuration = _transitionDuration * slowDownRatio;
    // Only a share of the offset to the player is added, and x is left alone: a player 5 below,
    // with a y ratio of 0.2, moves the camera 1 down.
    const Vector3 near = _oldCameraPosition + Vector3(0.0f, d.y * playerNearYRatio, d.z * playerNearZRation);
    TweenManager& tweens = scene().tweens;
    // Camera tweens stay linked to the camera's transform; the callback checks for us.
    Ref<PerfectTransitionHandler> self(this);
    _cameraMoveTween = tweens.DoLocalMove(cam, near, inDuration).SetEase(Ease::OutQuad).OnComplete([self, &cam] {
        PerfectTransitionHandler* h = self.Get();
        if (!h) return;
        const float outDuration = h->_transitionDuration * (1.0f - h->slowDownRatio);
        TweenManager& tw = h->scene().tweens;
        // The handle now names the way back, so a new move started meanwhile kills the tween that
        // is really running.
        h->_cameraMoveTween = tw.DoLocalMove(cam, h->_oldCameraPosition, outDuration)
                                  .SetEase(Ease::Linear)
                                  .OnComplete([self] {
                                      // Cleared only once the camera is home; until then
                                      // MoveAndRotateCamera keeps the rest pose it saved.
                                      if (PerfectTransitionHandler* back = self.Get()) back->_isCameraMoving = false;
                                  });
        h->_cameraRotateTween = tw.DoLocalRotate(cam, h->_oldCameraRotation, outDuration).SetEase(Ease::Linear);
    });
    _cameraRotateTween = tweens.DoLocalRotate(cam, newCameraRotation, inDuration).SetEase(Ease::OutQuad);
}
