/*
 * Links a component to its object's scene: enabling, sequences and delayed calls are all passed on
 * to the scene, with this component as their owner.
 */
#include "platform/Component.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"

Transform& Component::transform() const { return _gameObject->transform(); }
Scene& Component::scene() const { return _gameObject->scene(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // Stored before the tests below, so the new value is kept even when no hook can run now.
    _enabled = enabled;
    // Inside its own Awake the waking step decides about OnEnable right after.
    if (!_awoken || _awaking || !_gameObject->activeInHierarchy() || !scene().hooksLive()) return;
    // _enableCalled keeps the hooks paired: no second enable, and no disable without an enable
    // before it. An object waiting to be destroyed can still be disabled, but not enabled.
    if (enabled && !_enableCalled && !_gameObject->isDestroyPending()) {
        scene().Enable(*this);
    } else if (!enabled && _enableCalled) {
        scene().Disable(*this);
    }
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    if (!_gameObject->activeInHierarchy()) {
        Log::Info("sequence not started: object '%s' is inactive", _gameObject->name.c_str());
        return {};
    }
    return scene().sequences.Start(this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) { scene().sequences.Stop(handle); }
void Component::StopAllSequences() { scene().sequences.StopSequencesOf(this); }

SequenceHandle Component::Invoke(InplaceFunction<void()> fn, float delay, bool unscaled) {
    // Unlike StartSequence, this does not test whether the object is active.
    return scene().sequences.Invoke(this, std::move(fn), delay, unscaled);
}
void Component::CancelInvoke(SequenceHandle handle) { scene().sequences.Stop(handle); }
void Component::CancelInvokes() { scene().sequences.StopInvokesOf(this); }
