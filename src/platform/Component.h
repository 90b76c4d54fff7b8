// Base of every scene role. The runtime calls the hooks below in this order, and only
// on the main thread:
//
//  Awake        once, when the object is first live and active: at scene load for the
//               objects present then (all Awakes and OnEnables of the loaded objects run
//               before any Start), at once for Instantiate and AddComponent, or when an
//               object inactive at load is first activated.
//  OnEnable     after Awake and whenever the component becomes enabled and active.
//  Start        once, before the component's first Update: in the frame's start step,
//               so an object made during Update starts in the next frame.
//  Update       every frame while enabled and active, in component creation order.
//  LateUpdate   every frame after Update, tweens and due sequences.
//  OnDisable    when disabled, deactivated (at once) or destroyed.
//  OnDestroy    at the end of the frame in which Destroy was called (if Awake ran);
//               the subscriptions made with Listen end just before it, after OnDisable.
//  OnTriggerEnter2D / OnTriggerExit2D   in the physics step, before Update; also sent
//               to disabled components of active objects.
//  OnApplicationPause(bool) / OnApplicationQuit   from the window loop.
//
// Frame order: dispatcher, input, pending Starts, physics and triggers, Update, due
// sequences and delayed calls, tweens, LateUpdate, render, end-of-frame waits,
// deferred destroys.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/Event.h"
#include "platform/InplaceFunction.h"
#include "platform/Object.h"
#include "platform/Sequence.h"

class GameObject;
class Transform;
class Scene;
class Collider2D;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return _enableCalled; }

    // Runs the sequence at once up to its first wait; it then resumes in the frame's
    // sequence step. Stopped when this component is destroyed or its object deactivated.
    // A sequence cannot start on an inactive object (logged, returns an empty handle).
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    // Calls fn once after delay seconds (scaled unless unscaled is set), in the sequence
    // step of a later frame. Cancelled only by CancelInvoke or by destroying the component.
    SequenceHandle Invoke(InplaceFunction<void()> fn, float delay, bool unscaled = false);
    void CancelInvoke(SequenceHandle handle);
    void CancelInvokes();

    // How many subscriptions made with Listen are still held (for tests and checks).
    std::size_t listeningCount() const { return _subscriptions.size(); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

protected:
    // Subscribes for as long as this component lives: the runtime ends the subscription
    // when the component is destroyed (so no OnDestroy repeats it), and an event whose
    // owner goes first simply drops it. Unsubscribe(handle) still ends it earlier, as a
    // one-shot handler does. The first four held per component cost no allocation.
    template <typename T, typename... Args>
    EventHandle Listen(Event<Args...>& event, void (T::*method)(std::type_identity_t<Args>...)) {
        static_assert(std::is_base_of_v<Component, T>, "Listen(event, method) calls a method of this component");
        return event.Subscribe(static_cast<T*>(this), method, _subscriptions);
    }
    // A method of another object, for a subscription this component makes on its behalf
    // and ends when this component goes.
    template <typename T, typename... Args>
    EventHandle Listen(Event<Args...>& event, T* target, void (T::*method)(std::type_identity_t<Args>...)) {
        return event.Subscribe(target, method, _subscriptions);
    }
    template <typename... Args, typename F>
        requires(!std::is_member_function_pointer_v<std::decay_t<F>>)
    EventHandle Listen(Event<Args...>& event, F&& handler) {
        return event.Subscribe(typename Event<Args...>::Handler(std::forward<F>(handler)), _subscriptions);
    }

private:
    friend class Scene;
    friend class GameObject;

    SubscriptionList _subscriptions;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _awaking = false;       // inside its own Awake
    bool _enableCalled = false;  // OnEnable ran and OnDisable has not
    bool _started = false;
    bool _startQueued = false;
    bool _destroyPending = false;
};
