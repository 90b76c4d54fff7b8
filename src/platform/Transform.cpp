/*
 * Keeps a tree of poses: a node stores its pose relative to its parent, and world values come from
 * recursing up to the root. The world setters run the same maths backwards, reading the parent's
 * pose and writing a local field. Relinking goes through SetParent, which updates the child's
 * parent pointer and the parents' child lists together.
 */
#include "platform/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/GameObject.h"

void Transform::DetachFromParent() {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    // Erase-remove keeps the order of the remaining siblings, and the searches by name return the
    // first match in that order.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
    const bool wasActive = _gameObject.activeInHierarchy();
    Vector3 worldPos{}, worldScale{};
    Quaternion worldRot{};
    if (worldPositionStays) {
        // Read before the relink, while the chain still runs through the old parent.
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    DetachFromParent();
    _parent = parent;
    if (parent) parent->_children.push_back(this);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // Scale is divided axis by axis: a world scale of 2 under a parent scale of 4 gives 0.5,
        // and a zero parent axis gives 0 instead of a division by zero.
        const Vector3 ps = parent ? parent->lossyScale() : Vector3(1.0f);
        localScale = Vector3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                             ps.z != 0 ? worldScale.z / ps.z : 0);
    }
    _gameObject.OnHierarchyActiveMaybeChanged(wasActive);
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : _children) {
        if (c->_gameObject.name == name) return c;
    }
    return nullptr;
}

Transform* Transform::FindInDescendants(std::string_view name) const {
    for (Transform* c : _children) {
        if (c->_gameObject.name == name) return c;
        if (Transform* found = c->FindInDescendants(name)) return found;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent) {
        if (t == &ancestor) return true;
    }
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return *t;
}

Matrix4 Transform::localToWorldMatrix() const {
    // Applied right to left: a point is scaled first, then rotated, then moved, so the scale never
    // stretches the offset.
    Matrix4 local = glm::translate(Matrix4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                    glm::scale(Matrix4(1.0f), localScale);
    return _parent ? _parent->localToWorldMatrix() * local : local;
}

Matrix4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vector3 Transform::position() const {
    return _parent ? _parent->TransformPoint(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& world) {
    localPosition = _parent ? _parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const {
    return _parent ? glm::normalize(_parent->rotation() * localRotation) : localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    // Solves world = parent * local for local; normalizing keeps rounding from building up.
    localRotation = _parent ? glm::normalize(glm::inverse(_parent->rotation()) * world) : world;
}

Vector3 Transform::lossyScale() const {
    return _parent ? _parent->lossyScale() * localScale : localScale;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}
