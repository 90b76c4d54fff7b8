// Position, rotation and scale of a game object within its parent. The local values are
// plain fields; world values are derived through the parent chain on every call, so
// nothing is cached and nothing can go stale. Owned by its GameObject.
#pragma once

#include <string_view>
#include <vector>

#include "platform/MathTypes.h"
#include "platform/Object.h"

class GameObject;

class Transform : public Object {
public:
    explicit Transform(GameObject& owner) : _gameObject(owner) {}

    Vector3 localPosition{0.0f};
    Quaternion localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 localScale{1.0f};

    GameObject& gameObject() const { return _gameObject; }

    Transform* parent() const { return _parent; }
    // With worldPositionStays the world pose is kept and the local one recomputed.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    // Room for this many children, so parenting up to it in play allocates nothing.
    void ReserveChildren(int count) { _children.reserve(static_cast<std::size_t>(count)); }
    Transform* GetChild(int index) const { return _children[static_cast<std::size_t>(index)]; }
    // Direct child with this object name, or null.
    Transform* Find(std::string_view name) const;
    // The first descendant with this object name, depth first in child order, or null.
    Transform* FindInDescendants(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too
    Transform& root();

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 eulerAngles() const { return math::ToEuler(rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
    Vector3 localEulerAngles() const { return math::ToEuler(localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { localRotation = math::Euler(degrees); }
    Vector3 lossyScale() const;

    Matrix4 localToWorldMatrix() const;
    Matrix4 worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }

    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }

private:
    friend class Scene;
    friend class GameObject;
    void DetachFromParent();

    GameObject& _gameObject;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
};
