/*
 * Turns each fluent call into a small edit of the slot the handle points at. With looks the slot
 * up by index and generation, runs the edit if the slot is still live and returns the handle, so a
 * chain carries on even over a dead one. The queries make the same lookup and fall back to false
 * or zero.
 */
#include "platform/Tween.h"

#include <utility>

#include "platform/TweenManager.h"

template <typename F>
Tween Tween::With(F&& change) const {
    if (_manager) {
        if (auto* s = _manager->TweenAt(_index, _generation)) change(*s);
    }
    return *this;
}

Tween Tween::SetEase(Ease ease) const {
    return With([ease](auto& s) { s.ease = ease; });
}

Tween Tween::SetDelay(float seconds) const {
    return With([seconds](auto& s) {
        // The comparison also turns NaN into 0. Once the tween has started the delay is spent, so
        // a later change is ignored.
        if (!s.started) s.delay = seconds > 0.0f ? seconds : 0.0f;
    });
}

Tween Tween::SetLoops(int loops, LoopType type) const {
    return With([loops, type](auto& s) {
        // -5 is stored as -1 and 0 as 1, so a negative count has one meaning for the stepping
        // code.
        s.loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        s.loopType = type;
    });
}

Tween Tween::SetUpdate(bool unscaled) const {
    return With([unscaled](auto& s) { s.unscaled = unscaled; });
}

Tween Tween::SetRelative(bool relative) const {
    return With([relative](auto& s) {
        if (!s.started) s.relative = relative;
    });
}

Tween Tween::SetLink(Object& target) const {
    return With([&target](auto& s) {
        s.link = &target;
        s.linked = true;
    });
}

Tween Tween::SetTarget(const void* target) const {
    return With([target](auto& s) { s.target = target; });
}

Tween Tween::SetId(int id) const {
    return With([id](auto& s) { s.id = id; });
}

Tween Tween::OnComplete(TweenCallback callback) const {
    return With([&callback](auto& s) {
        s.onComplete = std::move(callback);
        // Counted even when the new callback is empty: RunCallback compares the count to learn
        // whether the callback changed itself while running.
        ++s.completeSets;
    });
}

Tween Tween::OnUpdate(TweenCallback callback) const {
    return With([&callback](auto& s) {
        s.onUpdate = std::move(callback);
        ++s.updateSets;
    });
}

void Tween::Kill(bool complete) const {
    // KillTween goes by index alone, so the generation is checked here first; otherwise a stale
    // handle would kill the slot's next tween.
    if (_manager && _manager->TweenAt(_index, _generation)) _manager->KillTween(_index, complete);
}

void Tween::Pause() const {
    With([](auto& s) { s.paused = true; });
}

void Tween::Play() const {
    With([](auto& s) { s.paused = false; });
}

bool Tween::IsActive() const { return _manager && _manager->TweenAt(_index, _generation); }

bool Tween::IsPlaying() const {
    if (!_manager) return false;
    const auto* s = _manager->TweenAt(_index, _generation);
    return s && !s->paused;
}

float Tween::Duration() const {
    if (!_manager) return 0.0f;
    const auto* s = _manager->TweenAt(_index, _generation);
    return s ? s->duration : 0.0f;
}

int Tween::CompletedLoops() const {
    if (!_manager) return 0;
    const auto* s = _manager->TweenAt(_index, _generation);
    return s ? s->completedLoops : 0;
}
