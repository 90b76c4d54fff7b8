/*
 * Turns changes of active state and new components into wake and sleep calls on the scene, and
 * passes trigger contacts on to components. An object counts as active only if it and all its
 * ancestors have their own flag set.
 */
#include "platform/GameObject.h"

#include "platform/Component.h"
#include "platform/Scene.h"

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), _scene(scene), _transform(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &_transform; t; t = t->parent()) {
        if (!t->gameObject()._activeSelf) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    // Read before the flag changes. Under an inactive parent both answers are false, so no hooks
    // run.
    const bool was = activeInHierarchy();
    _activeSelf = active;
    OnHierarchyActiveMaybeChanged(was);
}

void GameObject::OnHierarchyActiveMaybeChanged(bool wasActive) {
    const bool now = activeInHierarchy();
    if (now == wasActive || !_scene.hooksLive()) return;
    if (now) {
        _scene.Wake(*this);
    } else {
        _scene.Sleep(*this);
    }
}

// The component is owned, linked and registered before it wakes, so its hooks can already look it
// up. Cached lookups go first, as they may hold a null for its type.
void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c._gameObject = this;
    _components.push_back(std::move(component));
    ForgetLookups();
    _scene.Register(c);
    // Only the new component wakes: the others (and a caller still inside its Awake)
    // keep their own order.
    if (_scene.hooksLive() && activeInHierarchy() && !_destroyPending) _scene.WakeComponent(c);
}

void GameObject::SendTriggerEnter2D(Collider2D& other) {
    if (!activeInHierarchy()) return;
    // Indexed because a handler may add components and reallocate the vector.
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component& c = *_components[i];
        if (c._awoken) c.OnTriggerEnter2D(other);
    }
}

void GameObject::SendTriggerExit2D(Collider2D& other) {
    if (!activeInHierarchy()) return;
    for (std::size_t i = 0; i < _components.size(); ++i) {
        Component& c = *_components[i];
        if (c._awoken) c.OnTriggerExit2D(other);
    }
}
