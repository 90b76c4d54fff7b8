/*
 * Builds copies of a template, records the local pose of each node, and hands free copies out
 * again. Fill must come first; Take then picks a free entry or grows the pool, and Bring restores
 * the poses before the scene respawns the object. Release defers to the end of the frame, so the
 * object counts as in play until then. A number stamped at each hand-out lets a Lease tell its own
 * use from a later one.
 */
#include "platform/ObjectPool.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Transform.h"

void ObjectPool::Fill(Scene& scene, const Template& tpl, int count) {
    for (Entry& e : _entries) {
        if (GameObject* o = e.object.Get()) scene.Destroy(*o);
    }
    _entries.clear();
    _poses.clear();
    _scene = &scene;
    _template = tpl;
    // Scene and template are already stored, so a pool filled with zero can still grow on the
    // first Take.
    if (count <= 0) return;
    _entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) Grow();
}

ObjectPool::Entry* ObjectPool::Grow() {
    if (!_scene || !_template) return nullptr;
    GameObject& o = _scene->Instantiate(_template);
    o._pool = this;
    Entry e;
    e.object = &o;
    // All entries share one pose vector and keep indices, which survive its reallocation. With
    // three nodes per copy, the second entry starts at 3.
    e.firstPose = _poses.size();
    Record(o.transform());
    e.poseCount = _poses.size() - e.firstPose;
    o.SetActive(false);
    _entries.push_back(e);
    // Points into _entries, so it is valid only until the next growth.
    return &_entries.back();
}

void ObjectPool::Record(Transform& t) {
    // Parent before children: Bring relies on the root being the entry's first pose.
    _poses.push_back({&t, t.localPosition, t.localRotation, t.localScale});
    for (int i = 0; i < t.childCount(); ++i) Record(*t.GetChild(i));
}

ObjectPool::Entry* ObjectPool::Free() {
    for (Entry& e : _entries) {
        const GameObject* o = e.object.Get();
        if (o && !o->isDestroyPending() && !InPlay(*o)) return &e;
    }
    // Past the size it was filled to: one more, as Instantiate would have made it.
    return Grow();
}

GameObject* ObjectPool::Bring(Entry& entry, Transform* parent, const Vector3* position, const Quaternion* rotation) {
    GameObject& o = *entry.object;
    TweenManager& tweens = _scene->tweens;
    for (std::size_t i = 0; i < entry.poseCount; ++i) {
        const Pose& pose = _poses[entry.firstPose + i];
        Transform& t = *pose.transform;
        tweens.KillTweensOf(t);
        GameObject& node = t.gameObject();
        for (int c = 0; c < node.componentCount(); ++c) tweens.KillTweensOf(&node.GetComponentAt(c));
        // Reparenting comes before the local pose is written, so the recorded values are what
        // remain.
        if (i == 0 && t.parent() != parent) t.SetParent(parent, false);
        t.localPosition = pose.position;
        t.localRotation = pose.rotation;
        t.localScale = pose.scale;
    }
    // Before the hooks run, as Instantiate places the root before the tree wakes.
    if (position) o.transform().SetPosition(*position);
    if (rotation) o.transform().SetRotation(*rotation);
    // Incremented first, so takes start at 1 and 0 means never handed out. Stamped before Respawn,
    // so a Lease made in a hook gets the new number.
    entry.takenAt = ++_takes;
    o._poolTake = entry.takenAt;
    _scene->Respawn(o);
    return &o;
}

GameObject* ObjectPool::Take(Transform* parent) {
    Entry* e = Free();
    return e ? Bring(*e, parent, nullptr, nullptr) : nullptr;
}

GameObject* ObjectPool::Take(const Vector3& position, const Quaternion& rotation, Transform* parent) {
    Entry* e = Free();
    return e ? Bring(*e, parent, &position, &rotation) : nullptr;
}

void ObjectPool::Release(GameObject& object) {
    if (object._pool) {
        object.scene().DeactivateAtEndOfFrame(object);
    } else {
        object.scene().Destroy(object);
    }
}

bool ObjectPool::InPlay(const GameObject& object) { return object.activeSelf() || object.isReleasePending(); }

int ObjectPool::inPlayCount() const {
    int n = 0;
    for (const Entry& e : _entries) {
        if (const GameObject* o = e.object.Get(); o && InPlay(*o)) ++n;
    }
    return n;
}

ObjectPool::Lease::Lease(GameObject* o) : object(o), take(o ? o->_poolTake : 0) {}

GameObject* ObjectPool::Lease::Get() const {
    GameObject* o = object.Get();
    // A Lease holding take 5 reads null once the object is stamped 6, even though the object is
    // alive.
    if (!o || o->_poolTake != take) return nullptr;
    // An object no pool made is in play until destroyed, as a plain Ref would read.
    return !o->_pool || InPlay(*o) ? o : nullptr;
}
