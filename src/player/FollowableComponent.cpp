#include "player/FollowableComponent.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "player/BodyChain.h"

namespace {

// Far beyond any real chain; keeps nonsense scene values from asking for gigabytes.
constexpr double MAX_TRAIL_COUNT = 65536.0;

Vector2 Flat(const Vector3& v) { return {v.x, v.y}; }

}  // namespace

void FollowableComponent::Awake() {
    // Only the parent's scene field is read, so it does not matter whose Awake runs first.
    const char* name = gameObject().name.c_str();
    const Transform* parent = transform().parent();
    const BodyChain* chain = parent ? parent->gameObject().GetComponent<BodyChain>() : nullptr;
    const int maxBodyCount = chain ? chain->maxBodyCount : 0;
    if (!chain) {
        Log::Error("FollowableComponent on '%s': no BodyChain on the parent object; the trail has one point", name);
    } else if (maxBodyCount <= 0) {
        Log::Error("FollowableComponent on '%s': maxBodyCount %d leaves no segments; the trail has one point", name,
                   maxBodyCount);
    }
    const bool stepUsable = std::isfinite(interpolationStep) && interpolationStep > 0.0f;
    if (!stepUsable) {
        Log::Error("FollowableComponent on '%s': interpolationStep %g is not positive; the trail has one point", name,
                   static_cast<double>(interpolationStep));
    }
    const bool spacingUsable = std::isfinite(distanceBetweenBodyParts) && distanceBetweenBodyParts > 0.0f;
    if (!spacingUsable) {
        Log::Error("FollowableComponent on '%s': distanceBetweenBodyParts %g is not positive; segments sit on the head",
                   name, static_cast<double>(distanceBetweenBodyParts));
    }

    double count = 1.0;
    if (stepUsable && spacingUsable && maxBodyCount > 0) {
        const double ratio = distanceBetweenBodyParts / interpolationStep;  // in float, as the scene values are
        count = static_cast<double>(maxBodyCount) * std::trunc(ratio);
        // The key points above leave the trail one step (or, for a ratio that is not whole,
        // several steps) short of the farthest segment, which would then bunch up on the
        // oldest point: add what is needed to reach it.
        const double cover = std::ceil(static_cast<double>(maxBodyCount) * ratio - 1e-4) + 1.0;
        if (cover > count) count = cover;
        if (count > MAX_TRAIL_COUNT) {
            Log::Error("FollowableComponent on '%s': a trail of %.0f points is too long; cut to %.0f", name, count,
                       MAX_TRAIL_COUNT);
            count = MAX_TRAIL_COUNT;
        }
    }

    _trailCount = static_cast<int>(count);
    _step = stepUsable ? interpolationStep : 0.0f;  // a bad step: every point on the head
    _trail.assign(static_cast<std::size_t>(_trailCount), Vector2(0.0f));
    _distances.assign(static_cast<std::size_t>(_trailCount), 0.0f);
    _sqrInterpolationStep = _step * _step;
    BuildTrail();
}

void FollowableComponent::BuildTrail() {
    const Vector2 head = Flat(transform().position());
    for (int i = 0; i < _trailCount; ++i) {
        _trail[static_cast<std::size_t>(i)] = Vector2(head.x, head.y - _step * static_cast<float>(i));
        _distances[static_cast<std::size_t>(i)] = _step;
    }
    _startPosition = 0;
    _distancesMeasured = false;
    ++_trailVersion;
}

void FollowableComponent::ResetTrail() {
    for (Vector2& p : _trail) p = Vector2(0.0f);
    BuildTrail();
}

void FollowableComponent::Update() {
    if (_trailCount == 0) return;
    const Vector2 head = Flat(transform().position());
    const Vector2 offset = head - _trail[static_cast<std::size_t>(_startPosition)];
    if (glm::dot(offset, offset) <= _sqrInterpolationStep) return;

    _startPosition = (_startPosition - 1 + _trailCount) % _trailCount;
    _trail[static_cast<std::size_t>(_startPosition)] = head;
    ++_trailVersion;
    // Newest to oldest; the oldest point has no older neighbour, so its entry is left.
    // Between older points nothing changed, so once all are measured only the new
    // point's length is.
    const int measure = _distancesMeasured ? std::min(1, _trailCount - 1) : _trailCount - 1;
    for (int n = 0; n < measure; ++n) {
        const int i = (_startPosition + n) % _trailCount;
        const int older = (i + 1) % _trailCount;
        _distances[static_cast<std::size_t>(i)] =
            glm::length(_trail[static_cast<std::size_t>(older)] - _trail[static_cast<std::size_t>(i)]);
    }
    _distancesMeasured = true;
}

Vector3 FollowableComponent::GetPointAtDistanceFromHead(int k) const {
    const Vector3 headPosition = transform().position();
    if (_trailCount == 0) return headPosition;  // asked before Awake

    // A negative distance is bad scene data; such a point sits on the head.
    const float target = std::fmax(0.0f, distanceBetweenBodyParts * static_cast<float>(k));
    const Vector2 head = Flat(headPosition);
    int s = _startPosition;
    const int last = (s - 1 + _trailCount) % _trailCount;
    const auto at = [](int i) { return static_cast<std::size_t>(i); };

    // The walk only ever adds lengths, so a longer target passes through every state a
    // shorter one stopped at: resuming from there gives exactly what a walk from the head would.
    WalkCursor& c = _cursor;
    const bool resume = c.valid && c.trailVersion == _trailVersion && c.head == head && target >= c.target;
    float d = 0.0f;
    bool left = false;
    if (resume) {
        s = c.index;
        d = c.walked;
        left = c.left;
    } else {
        d = glm::length(head - _trail[at(s)]);
    }
    Vector2 point;
    if (!left && d > target) {
        point = glm::mix(_trail[at(s)], head, (d - target) / d);
    } else {
        bool passed = left && d > target;
        if (!passed && !(left && s == last)) {
            while (true) {
                d += _distances[at(s)];
                s = (s + 1) % _trailCount;
                left = true;
                if (d > target) {
                    passed = true;
                    break;
                }
                if (s == last) break;
            }
        }
        const int p = (s - 1 + _trailCount) % _trailCount;
        if (passed) {
            // Taking the last length back: _distances[p] > 0, as adding it took d past the target.
            const float before = d - _distances[at(p)];
            const float t = std::fmin(1.0f, std::fmax(0.0f, (target - before) / _distances[at(p)]));
            point = glm::mix(_trail[at(p)], _trail[at(s)], t);
        } else {
            point = _trail[at(last)];  // the trail is shorter than the target
        }
    }
    c = WalkCursor{head, _trailVersion, target, d, s, left, true};
    return {point.x, point.y, headPosition.z};
}
