// A scene object: name, tag, own active flag, a transform and components. Created and
// destroyed through its Scene, which owns it; keep a Ref<GameObject> to hold on to one
// that may be destroyed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/Object.h"
#include "platform/Transform.h"

class Component;
class Collider2D;
class Scene;
class ObjectPool;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    // Kept when another scene loads (set by DontDestroyable). The game has one scene.
    bool dontDestroyOnLoad = false;

    Scene& scene() const { return _scene; }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    // Takes effect at once: the hooks of this object and its subtree run inside the call.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Destroy was called; the object goes at the end of the frame and is found until then.
    bool isDestroyPending() const { return _destroyPending; }
    // A pool's object released this frame: it goes out of play at the end of the frame.
    bool isReleasePending() const { return _releasePending; }
    // The pool that made this object, or null.
    ObjectPool* pool() const { return _pool; }

    // Runs Awake and OnEnable at once when the object is live and active; Start comes
    // before the component's first Update.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& c = *owned;
        Attach(std::move(owned));
        return c;
    }

    template <typename T>
    T* GetComponent() const {
        const void* type = &typeid(std::remove_cv_t<T>);
        for (const Lookup& l : _lookups) {
            if (l.type == type) return static_cast<T*>(l.found);
        }
        T* found = nullptr;
        for (const auto& c : _components) {
            if ((found = dynamic_cast<T*>(c.get()))) break;
        }
        Lookup& slot = _lookups[_nextLookup++ % _lookups.size()];
        slot.type = type;
        slot.found = const_cast<std::remove_cv_t<T>*>(found);
        return found;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : _components) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
    }
    // This object first, then its descendants depth first; inactive ones only on request.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (int i = 0; i < _transform.childCount(); ++i) {
            if (T* t = _transform.GetChild(i)->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        GetComponents<T>(out);
        for (int i = 0; i < _transform.childCount(); ++i) {
            _transform.GetChild(i)->gameObject().GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    // This object first, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->parent()) {
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        }
        return nullptr;
    }

    int componentCount() const { return static_cast<int>(_components.size()); }
    Component& GetComponentAt(int index) const { return *_components[static_cast<std::size_t>(index)]; }

    // Trigger contacts reach every awoken component of an active object, enabled or not,
    // so that a component can enable itself in response.
    void SendTriggerEnter2D(Collider2D& other);
    void SendTriggerExit2D(Collider2D& other);

private:
    friend class Scene;
    friend class Transform;
    friend class ObjectPool;
    void Attach(std::unique_ptr<Component> component);
    // After a component comes or goes.
    void ForgetLookups() const { _lookups.fill({}); }
    void OnHierarchyActiveMaybeChanged(bool wasActive);

    Scene& _scene;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    // The last answers of GetComponent by type (null ones too): the same few types of the
    // same objects are asked every frame (the UI walk asks each node for its canvas,
    // group and rect), and a dynamic_cast over every component compares type names.
    struct Lookup {
        const void* type = nullptr;
        void* found = nullptr;
    };
    mutable std::array<Lookup, 8> _lookups{};
    mutable unsigned _nextLookup = 0;
    ObjectPool* _pool = nullptr;
    std::uint64_t _poolTake = 0;  // which hand-out of its pool this is
    bool _activeSelf = true;
    bool _destroyPending = false;
    bool _releasePending = false;
};
