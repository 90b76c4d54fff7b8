// The chain head's recorded path: a ring buffer of key points spaced about
// interpolationStep apart, newest first, from which the body segments take their
// places at whole multiples of distanceBetweenBodyParts behind the head. On the chain
// head (tag "PlayerChainHead"), a child of the player object.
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
};
