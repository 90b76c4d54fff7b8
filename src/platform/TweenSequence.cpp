/*
 * Turns calls on a sequence handle into changes to the manager's slot that the handle names.
 * Settings are edited in place through With, while adding items and killing go through the
 * manager's own functions. The handle keeps no timeline state, so its methods are const and the
 * copies returned for chaining act on the same slot.
 */
#include "platform/TweenSequence.h"

#include <utility>

#include "platform/Log.h"
#include "platform/TweenManager.h"

template <typename F>
TweenSequence TweenSequence::With(F&& change) const {
    if (_manager) {
        if (auto* q = _manager->SequenceAt(_index, _generation)) change(*q);
    }
    return *this;
}

// The manager is taken from the tween, not from this handle, so an empty tween adds nothing.
TweenSequence TweenSequence::Append(Tween tween) const {
    if (tween._manager) tween._manager->AddToSequence(*this, tween, TweenManager::Placement::Append, 0.0f);
    return *this;
}

TweenSequence TweenSequence::Join(Tween tween) const {
    if (tween._manager) tween._manager->AddToSequence(*this, tween, TweenManager::Placement::Join, 0.0f);
    return *this;
}

TweenSequence TweenSequence::Insert(float atSeconds, Tween tween) const {
    if (tween._manager) tween._manager->AddToSequence(*this, tween, TweenManager::Placement::Insert, atSeconds);
    return *this;
}

TweenSequence TweenSequence::AppendInterval(float seconds) const {
    return With([seconds](auto& q) {
        // An interval stores no item, it only lengthens the timeline: 0.6 s plus an interval of
        // 0.4 s gives 1.0 s. Zero and negative lengths change nothing.
        if (!q.started && seconds > 0.0f) q.duration += seconds;
    });
}

TweenSequence TweenSequence::AppendCallback(TweenCallback callback) const {
    if (_manager) _manager->AddCallback(*this, std::move(callback), true, 0.0f);
    return *this;
}

TweenSequence TweenSequence::InsertCallback(float atSeconds, TweenCallback callback) const {
    if (_manager) _manager->AddCallback(*this, std::move(callback), false, atSeconds);
    return *this;
}

TweenSequence TweenSequence::SetLoops(int loops, LoopType type) const {
    if (type == LoopType::Yoyo && IsActive()) Log::Error("tweens: sequences loop with Restart only");
    // Any negative count becomes -1 and 0 becomes 1, so -5 is stored as -1 and 3 stays 3. The type
    // is not stored.
    return With([loops](auto& q) { q.loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops); });
}

TweenSequence TweenSequence::SetUpdate(bool unscaled) const {
    return With([unscaled](auto& q) { q.unscaled = unscaled; });
}

TweenSequence TweenSequence::SetDelay(float seconds) const {
    return With([seconds](auto& q) {
        if (!q.started) q.delay = seconds > 0.0f ? seconds : 0.0f;
    });
}

TweenSequence TweenSequence::SetLink(Object& target) const {
    return With([&target](auto& q) {
        q.link = &target;
        q.linked = true;
    });
}

TweenSequence TweenSequence::SetTarget(const void* target) const {
    return With([target](auto& q) { q.target = target; });
}

TweenSequence TweenSequence::SetId(int id) const {
    return With([id](auto& q) { q.id = id; });
}

TweenSequence TweenSequence::OnComplete(TweenCallback callback) const {
    return With([&callback](auto& q) { q.onComplete = std::move(callback); });
}

void TweenSequence::Kill(bool complete) const {
    // KillSequence takes only the index, so the generation has to be checked first, or an old
    // handle could kill a newer sequence in the same slot.
    if (_manager && _manager->SequenceAt(_index, _generation)) _manager->KillSequence(_index, complete);
}

void TweenSequence::Pause() const {
    With([](auto& q) { q.paused = true; });
}

void TweenSequence::Play() const {
    With([](auto& q) { q.paused = false; });
}

bool TweenSequence::IsActive() const { return _manager && _manager->SequenceAt(_index, _generation); }

bool TweenSequence::IsPlaying() const {
    if (!_manager) return false;
    const auto* q = _manager->SequenceAt(_index, _generation);
    // Also true during the delay, since only a live slot and the pause flag count.
    return q && !q->paused;
}

float TweenSequence::Duration() const {
    if (!_manager) return 0.0f;
    const auto* q = _manager->SequenceAt(_index, _generation);
    return q ? q->duration : 0.0f;
}

int TweenSequence::CompletedLoops() const {
    if (!_manager) return 0;
    const auto* q = _manager->SequenceAt(_index, _generation);
    return q ? q->completedLoops : 0;
}
