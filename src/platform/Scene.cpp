/*
 * Drives the life cycle of components through flags and deferred queues. Instantiate, Load and
 * Respawn lead to Enable, which queues a component that has not started; Step runs the queued
 * Starts, and from then on the component gets Update and LateUpdate while enabled. Destroy and
 * DeactivateAtEndOfFrame only mark and list their target, and ProcessDestroys does the work at the
 * end of Step. Hooks may call back into the scene, so walks go by index, flags are set before the
 * hook they guard, and _components keeps null holes until the destroys are done.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/JobQueue.h"
#include "platform/Log.h"

namespace {
// One per thread, so scenes driven from different threads do not replace each other here.
thread_local Scene* g_current = nullptr;
}

Scene::Scene() {
    _components.reserve(256);
    _startQueue.reserve(64);
    _startBatch.reserve(64);
    _destroyObjects.reserve(64);
    _deactivateObjects.reserve(64);
    _destroyComponents.reserve(64);
    tweens.SetFrameClock(&time);
    g_current = this;
}

Scene::~Scene() {
    Unload();
    // A newer scene may have taken the place since; it must stay current when an older one goes.
    if (g_current == this) g_current = nullptr;
}

Scene* Scene::Current() { return g_current; }

GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    _objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *_objects.back();
    if (parent) o.transform().SetParent(parent, false);
    return o;
}

GameObject& Scene::Instantiate(const Template& tpl, Transform* parent) {
    return Instantiate(tpl, Vector3(0.0f), Quaternion(1, 0, 0, 0), parent);
}

GameObject& Scene::Instantiate(const Template& tpl, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
    // Counts nested builds, so that only the outermost call wakes anything. A template that
    // instantiates another takes the depth 1, 2, 1, 0, and both roots wake at 0, the outer one
    // first.
    ++_buildDepth;
    GameObject& root = CreateGameObject("", parent);
    root.transform().SetPosition(position);
    root.transform().SetRotation(rotation);
    _builtRoots.push_back(&root);
    if (tpl) tpl(root);
    if (--_buildDepth == 0 && _loaded) {
        // Every tree built under this call (nested instantiates included) wakes now.
        std::vector<GameObject*> roots;
        // Hooks run by Wake may call Instantiate, which pushes to _builtRoots and swaps it, so the
        // loop needs a list of its own. A nested root parented under the outer one is reached
        // twice; its _awoken and _enableCalled flags keep the hooks from repeating.
        roots.swap(_builtRoots);
        for (GameObject* r : roots) {
            if (r->activeInHierarchy()) Wake(*r);
        }
        roots.clear();
        if (_builtRoots.empty()) _builtRoots.swap(roots);  // keep the capacity
    }
    return root;
}

void Scene::Register(Component& c) { _components.push_back(&c); }

void Scene::Load() {
    if (_loaded) return;
    _loaded = true;
    // Roots instantiated before the load were listed but not woken. The walk below reaches them
    // through _objects, and left in the list they would be woken again by the next Instantiate.
    _builtRoots.clear();
    // Wake roots in creation order; Wake walks each subtree.
    const std::size_t count = _objects.size();
    // The count is fixed first: trees that hooks instantiate during the walk are woken by
    // Instantiate itself, since _loaded is already set.
    for (std::size_t i = 0; i < count; ++i) {
        GameObject& o = *_objects[i];
        if (!o.transform().parent() && o.activeInHierarchy()) Wake(o);
    }
}

// Awake runs once, even for a disabled component. The conditions for OnEnable are read after it,
// because Awake may disable the component, deactivate its object or destroy it.
void Scene::WakeComponent(Component& c) {
    GameObject& object = c.gameObject();
    if (!c._awoken) {
        c._awoken = true;
        c._awaking = true;
        c.Awake();
        c._awaking = false;
    }
    if (c._enabled && !c._enableCalled && object.activeInHierarchy() && !object._destroyPending) Enable(c);
}

void Scene::Wake(GameObject& object) {
    if (!object.activeInHierarchy() || object._destroyPending) return;
    // Index loops: hooks may add components or children.
    for (std::size_t i = 0; i < object._components.size(); ++i) {
        WakeComponent(*object._components[i]);
        if (!object.activeInHierarchy()) return;  // a hook deactivated its own object
    }
    Transform& t = object.transform();
    // With children A, B and C, if A leaves during its hooks then B moves to index 0, so i stays 0
    // and B is next; if A is still there, i goes to 1.
    for (int i = 0; i < t.childCount();) {
        Transform* child = t.GetChild(i);
        if (child->gameObject()._activeSelf) Wake(child->gameObject());
        // A child that left during its hooks must not make the walk skip its sibling.
        if (i < t.childCount() && t.GetChild(i) == child) ++i;
    }
}

void Scene::Sleep(GameObject& object) {
    for (std::size_t i = 0; i < object._components.size(); ++i) {
        Component& c = *object._components[i];
        if (c._enableCalled) Disable(c);
    }
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount();) {
        Transform* child = t.GetChild(i);
        if (child->gameObject()._activeSelf) Sleep(child->gameObject());
        if (i < t.childCount() && t.GetChild(i) == child) ++i;
    }
}

// _startQueued keeps a component that is disabled and enabled again before its Start from being
// queued twice.
void Scene::Enable(Component& c) {
    c._enableCalled = true;
    if (!c._started && !c._startQueued) {
        c._startQueued = true;
        _startQueue.push_back(&c);
    }
    c.OnEnable();
}

// Delayed calls are not stopped here: they outlast a deactivation and end only in
// DestroyComponentNow.
void Scene::Disable(Component& c) {
    c._enableCalled = false;
    // Sequences stop with their object; a merely disabled component keeps them.
    if (!c.gameObject().activeInHierarchy() || c._destroyPending) sequences.StopSequencesOf(&c);
    c.OnDisable();
}

void Scene::RunPendingStarts() {
    // Starts may instantiate; those start in this step too, before any Update.
    while (!_startQueue.empty()) {
        _startBatch.swap(_startQueue);
        for (Component* c : _startBatch) {
            // Cleared before the test, so that a component disabled while it waited is passed over
            // now but queued again by its next Enable.
            c->_startQueued = false;
            if (c->_started || !c->_enableCalled) continue;
            c->_started = true;
            c->Start();
        }
        _startBatch.clear();
    }
}

void Scene::PauseTime() {
    tweens.KillTweensOf(&time);
    time.timeScale = 0.0f;
}

void Scene::Step(float unscaledDeltaTime) {
    if (!_loaded) Load();
    _stepping = true;
    // Raised before anything else runs, because sequence waits compare against it: a next-frame
    // wait begun in frame 5 is stored as 6 and falls due in the Step that raises the count to 6.
    time.frameCount += 1;
    time.unscaledDeltaTime = unscaledDeltaTime;
    // Uses the scale as it stands when the frame begins; a change made by a hook shows in the next
    // deltaTime. At scale 0.5 a step of 0.02 gives 0.01, and at 0 Update still runs, with a
    // deltaTime of 0.
    time.deltaTime = unscaledDeltaTime * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += unscaledDeltaTime;

    JobQueue::PumpAll();
    dispatcher.Drain();
    input.BeginFrame(time.frameCount, time.unscaledTime);
    RunPendingStarts();
    physics.Step(time.deltaTime);

    // Components made during the walk are appended and wait for the next frame.
    const std::size_t count = _components.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = _components[i];
        // Components enabled or respawned after RunPendingStarts have _started off, so they get
        // neither Update nor LateUpdate until the next Step.
        if (c && c->_started && c->_enableCalled) c->Update();
    }
    sequences.ResumeDue();
    tweens.Advance(time.deltaTime, time.unscaledDeltaTime);
    const std::size_t lateCount = _components.size();
    for (std::size_t i = 0; i < lateCount; ++i) {
        Component* c = _components[i];
        if (c && c->_started && c->_enableCalled) c->LateUpdate();
    }
    if (renderer) renderer->Render(*this);
    // Runs before the destroys, so end-of-frame sequences still find the objects destroyed in this
    // frame, and what they destroy themselves goes in this frame too.
    sequences.ResumeEndOfFrame();
    ProcessDestroys();
    _stepping = false;
}

void Scene::Destroy(GameObject& object) {
    if (object._destroyPending) return;
    object._destroyPending = true;
    _destroyObjects.push_back(&object);
}

void Scene::Destroy(Component& component) {
    if (component._destroyPending) return;
    component._destroyPending = true;
    _destroyComponents.push_back(&component);
}

void Scene::Respawn(GameObject& object) {
    if (object._destroyPending) return;
    object._releasePending = false;
    if (object._activeSelf) return;  // still in play: nothing to start again
    // Must precede SetActive, because Enable queues only components whose _started is off.
    ForgetStarts(object);
    object.SetActive(true);
}

// Covers inactive children as well; those start again whenever they are next enabled.
void Scene::ForgetStarts(GameObject& object) {
    for (auto& c : object._components) c->_started = false;
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) ForgetStarts(t.GetChild(i)->gameObject());
}

void Scene::DeactivateAtEndOfFrame(GameObject& object) {
    if (object._destroyPending || object._releasePending || !object._activeSelf) return;
    object._releasePending = true;
    _deactivateObjects.push_back(&object);
}

void Scene::ProcessDestroys() {
    // Index loop: OnDisable may release more, which follow.
    for (std::size_t i = 0; i < _deactivateObjects.size(); ++i) {
        GameObject* o = _deactivateObjects[i];
        // Respawn clears the flag but leaves the entry listed. An object released, respawned and
        // released again is listed twice: the first entry deactivates it and clears the flag, the
        // second is skipped.
        if (!o->_releasePending) continue;  // taken again in the meantime
        o->_releasePending = false;
        o->SetActive(false);
    }
    _deactivateObjects.clear();
    // In the order Destroy was called; OnDestroy may destroy more, which follow.
    while (!_destroyObjects.empty() || !_destroyComponents.empty()) {
        // Components waiting to be destroyed go before objects, and the test is repeated each
        // turn, so a component that an OnDestroy adds goes before the next object.
        if (!_destroyComponents.empty()) {
            Component* c = _destroyComponents.front();
            _destroyComponents.erase(_destroyComponents.begin());
            DestroyComponentNow(*c);
        } else {
            GameObject* o = _destroyObjects.front();
            _destroyObjects.erase(_destroyObjects.begin());
            DestroyNow(*o);
        }
    }
    if (_componentsDirty) {
        _components.erase(std::remove(_components.begin(), _components.end(), nullptr), _components.end());
        _componentsDirty = false;
    }
}

void Scene::DestroyComponentNow(Component& c) {
    GameObject& o = c.gameObject();
    c._destroyPending = true;
    if (c._enableCalled) Disable(c);
    c._subscriptions.Release();
    if (c._awoken) c.OnDestroy();
    // Comes after OnDestroy to catch sequences and delayed calls that the last hooks started; none
    // may run once their owner is freed.
    sequences.StopSequencesOf(&c);
    sequences.StopInvokesOf(&c);
    // Leaves a hole instead of erasing, so the indices of the other components hold until
    // ProcessDestroys compacts the list.
    std::replace(_components.begin(), _components.end(), &c, static_cast<Component*>(nullptr));
    _startQueue.erase(std::remove(_startQueue.begin(), _startQueue.end(), &c), _startQueue.end());
    _destroyComponents.erase(std::remove(_destroyComponents.begin(), _destroyComponents.end(), &c),
                             _destroyComponents.end());
    _componentsDirty = true;
    auto& list = o._components;
    // Frees the component. Its object was fetched at the top because c must not be touched from
    // here on.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; }), list.end());
    o.ForgetLookups();
}

void Scene::DestroyNow(GameObject& object) {
    // Children go first so that every OnDestroy still sees its parent.
    Transform& t = object.transform();
    // Each call detaches its child from this transform, which is what lowers childCount and ends
    // the loop.
    while (t.childCount() > 0) {
        GameObject& child = t.GetChild(t.childCount() - 1)->gameObject();
        child._destroyPending = true;
        DestroyNow(child);
    }
    object._destroyPending = true;
    // OnDestroy and OnDisable may add children or components to the dying object; they
    // go with it, so repeat until nothing is left.
    while (!object._components.empty() || t.childCount() > 0) {
        while (t.childCount() > 0) {
            GameObject& child = t.GetChild(t.childCount() - 1)->gameObject();
            child._destroyPending = true;
            DestroyNow(child);
        }
        if (!object._components.empty()) DestroyComponentNow(*object._components.back());
    }
    t.DetachFromParent();
    _destroyObjects.erase(std::remove(_destroyObjects.begin(), _destroyObjects.end(), &object), _destroyObjects.end());
    _builtRoots.erase(std::remove(_builtRoots.begin(), _builtRoots.end(), &object), _builtRoots.end());
    _deactivateObjects.erase(std::remove(_deactivateObjects.begin(), _deactivateObjects.end(), &object),
                             _deactivateObjects.end());
    auto it = std::find_if(_objects.begin(), _objects.end(), [&](const auto& p) { return p.get() == &object; });
    // Frees the object, so this has to be the last step, after every list has dropped its pointer.
    if (it != _objects.end()) _objects.erase(it);
}

void Scene::Unload() {
    if (_stepping) {
        // Hooks and sequences of this frame still hold on to the objects.
        Log::Error("Scene::Unload called inside a frame; ignored");
        return;
    }
    // Tweens may drive values of the components about to go; none may run after them.
    tweens.KillAll(false);
    // Takes the newest object and destroys the whole tree it belongs to. Objects that hooks create
    // meanwhile land at the back and are taken next, so the loop ends only when nothing is left.
    // _loaded stays set: a tree instantiated afterwards wakes at once.
    while (!_objects.empty()) {
        GameObject& root = _objects.back()->transform().root().gameObject();
        DestroyNow(root);
    }
    _destroyObjects.clear();
    _destroyComponents.clear();
    _deactivateObjects.clear();
    _components.clear();
    _startQueue.clear();
    _componentsDirty = false;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& o : _objects) {
        if (o->tag == tag && o->activeInHierarchy()) return o.get();
    }
    return nullptr;
}

// Appends to out without clearing it.
void Scene::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (const auto& o : _objects) {
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    }
}

GameObject* Scene::Find(std::string_view name, bool includeInactive) const {
    for (const auto& o : _objects) {
        if (o->name == name && (includeInactive || o->activeInHierarchy())) return o.get();
    }
    return nullptr;
}

int Scene::objectCount() const {
    int n = 0;
    for (const auto& o : _objects) {
        const GameObject& root = o->transform().root().gameObject();
        // The topmost ancestor decides for the whole tree: an idle pooled root with three children
        // has four entries in _objects and adds 0. One released in this frame still counts until
        // ProcessDestroys.
        const bool spare = root._pool && !root._activeSelf && !root._releasePending;
        n += spare ? 0 : 1;
    }
    return n;
}

// Reaches disabled components too, as long as they are awake and their object is active;
// SendApplicationQuit also reaches those on inactive objects.
void Scene::SendApplicationPause(bool paused) {
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c && c->_awoken && c->gameObject().activeInHierarchy()) c->OnApplicationPause(paused);
    }
}

void Scene::SendApplicationQuit() {
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i];
        if (c && c->_awoken) c->OnApplicationQuit();
    }
}
