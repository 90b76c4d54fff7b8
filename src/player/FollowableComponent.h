// The chain head's recorded path: a ring buffer of key points spaced about
// interpolationStep apart, newest first, from which the body segments take their
// places at whole multiples of distanceBetweenBodyParts behind the head. On the chain
// head (tag "PlayerChainHead"), a child of the player object. Segments asking in order
// from the head share one walk of the trail per frame.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/MathTypes.h"

class FollowableComponent : public Component {
public:
    float interpolationStep = 0.1f;          // scene
    float distanceBetweenBodyParts = 0.5f;   // scene

    void Awake() override;
    void Update() override;

    // The point k * distanceBetweenBodyParts behind the head along the path; z is the head's.
    // A call for a distance no shorter than the previous one, with the head and the trail
    // unchanged, resumes the previous call's walk instead of starting at the head.
    Vector3 GetPointAtDistanceFromHead(int k) const;
    // A straight trail running back down the track from the head.
    void ResetTrail();

    int trailCount() const { return _trailCount; }

private:
    void BuildTrail();

    std::vector<Vector2> _trail;
    std::vector<float> _distances;
    int _trailCount = 0;
    int _startPosition = 0;
    float _sqrInterpolationStep = 0.0f;
    float _step = 0.0f;  // interpolationStep, or 0 when the scene's is unusable
    // After BuildTrail the distances hold the step, not the measured lengths: the first
    // key point measures them all, later ones only their own.
    bool _distancesMeasured = false;

    // Where the last walk stopped: ring index, length walked to it, whether it left the
    // newest key point. Valid for the head position and trail version it was made with.
    struct WalkCursor {
        Vector2 head{0.0f};
        unsigned trailVersion = 0;
        float target = 0.0f;
        float walked = 0.0f;
        int index = 0;
        bool left = false;
        bool valid = false;
    };
    mutable WalkCursor _cursor;
    unsigned _trailVersion = 0;  // changes with every key point and rebuild
};
