// The one game scene: owns every GameObject and the per-scene services (time, input,
// random numbers, tweens, sequences, physics, the dispatcher, the settings store), and
// runs the fixed frame order. Objects made before Load() are the scene "file": Load()
// wakes them all (every Awake and OnEnable before any Start).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/FrameRenderer.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "platform/RunReport.h"
#include "platform/Sequence.h"
#include "platform/SettingsStore.h"
#include "platform/Time.h"
#include "platform/TweenManager.h"
#include "platform/render/RenderWorld.h"
#include "platform/ui/UiWorld.h"

// A template builds an object tree under the root that Instantiate made for it.
using Template = std::function<void(GameObject& root)>;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene process-wide helpers attach to: the most recently made live scene.
    static Scene* Current();

    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);
    // Builds the template and, in a loaded scene, runs Awake/OnEnable of the new tree at
    // once; Start follows before its first Update. While a template builds, no hook runs
    // anywhere in the scene: a template only builds its own tree.
    GameObject& Instantiate(const Template& tpl, Transform* parent = nullptr);
    GameObject& Instantiate(const Template& tpl, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    // Deferred to the end of the frame, in call order; the object (or component) is found
    // until then. A destroy-pending object is not woken again, and what its hooks add to
    // it while it goes (children, components) goes with it.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    // For pools (ObjectPool). Respawn brings an inactive object back into play as if it
    // were instantiated anew: OnEnable at once, and every component of its tree starts
    // again before its next Update; Awake is not repeated. DeactivateAtEndOfFrame takes an
    // object out of play where Destroy would (the object lives out its frame); a Respawn
    // before then cancels it.
    void Respawn(GameObject& object);
    void DeactivateAtEndOfFrame(GameObject& object);

    void Load();
    bool isLoaded() const { return _loaded; }
    // One frame of unscaledDeltaTime seconds, in the order written in Component.h.
    void Step(float unscaledDeltaTime);
    // Kills every tween, then destroys every object (OnDisable, the end of its Listen
    // subscriptions, OnDestroy, which stops their sequences and delayed calls); the scene
    // stays usable but empty.
    void Unload();

    // Active objects only, in creation order (Find also inactive ones on request).
    GameObject* FindWithTag(std::string_view tag) const;
    void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    GameObject* Find(std::string_view name, bool includeInactive = false) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* c : _components) {
            if (!c) continue;
            if (auto* t = dynamic_cast<T*>(c)) {
                if (includeInactive || c->gameObject().activeInHierarchy()) return t;
            }
        }
        return nullptr;
    }
    // Objects in the scene, not counting the spares waiting in pools (with their children):
    // those are storage made ahead, not content, so the count reads as it would if every
    // per-use object were made when used.
    int objectCount() const;

    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    ISettingsStore& settings() { return *_settings; }
    // The store is not owned; null restores the scene's own in-memory store.
    void SetSettingsStore(ISettingsStore* store) { _settings = store ? store : &_ownSettings; }
    IFrameRenderer* renderer = nullptr;
    RunReport* report = nullptr;  // set by headless runs only

    Time time;
    Input input;
    Random random;
    MainThreadDispatcher dispatcher;
    SequenceScheduler sequences{time};
    TweenManager tweens;
    Physics2D physics{*this};
    RenderWorld render;  // what is drawn: cameras, renderers, debug lines
    UiWorld ui;          // enabled canvases and pointer routing to UI controls

    // The game's pause: time scale 0, after killing every tween that drives the time
    // scale (those whose target is `time`), so a slow motion still easing the scale
    // cannot write over the pause later in the same frame. Whoever pauses sets the
    // scale again to resume.
    void PauseTime();

private:
    friend class GameObject;
    friend class Component;

    void Register(Component& c);
    void Wake(GameObject& object);    // Awake/OnEnable of an active subtree, as needed
    void WakeComponent(Component& c);  // Awake if not yet, then OnEnable if due
    void Sleep(GameObject& object);   // OnDisable of a subtree going inactive
    void Enable(Component& c);
    void Disable(Component& c);
    void RunPendingStarts();
    void ProcessDestroys();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& c);
    void ForgetStarts(GameObject& object);
    bool hooksLive() const { return _loaded && _buildDepth == 0; }

    std::vector<std::unique_ptr<GameObject>> _objects;  // creation order
    std::vector<Component*> _components;                // creation order; null once destroyed
    std::vector<Component*> _startQueue, _startBatch;
    std::vector<GameObject*> _destroyObjects, _builtRoots, _deactivateObjects;
    std::vector<Component*> _destroyComponents;
    MemorySettingsStore _ownSettings;
    ISettingsStore* _settings = &_ownSettings;
    int _buildDepth = 0;
    bool _loaded = false;
    bool _componentsDirty = false;
    bool _stepping = false;
};
