// Objects made once from a template and handed out again and again, for what the game
// shows per use (explosions, fliers, markers, power-ups, bursts), so that playing makes
// and destroys nothing once the pool holds as many as are ever up at once. Filled and owned by one component; its objects belong to the
// scene like any other and go with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class GameObject;
class Transform;

class ObjectPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Builds count copies of tpl and takes them out of play: each has had Awake (and
    // OnEnable, OnDisable) once. Fill again to replace them. Not inside a template build.
    void Fill(Scene& scene, const Template& tpl, int count);

    // A free object back in play as Instantiate would make it: under parent, every node of
    // its tree at the pose the template built, no tween left on it, OnEnable now and Start
    // before its next Update. The second form puts the root at a world pose instead, as
    // Instantiate(tpl, position, rotation) does. When every object is in play the pool
    // grows by one (the only time it allocates); fill it to what play needs at once. Null
    // only without a template.
    GameObject* Take(Transform* parent = nullptr);
    GameObject* Take(const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr);

    // Out of play at the end of the frame, where Destroy would have taken it; an object
    // that no pool made is destroyed. Use this wherever a pooled object would destroy
    // itself.
    static void Release(GameObject& object);

    // One hand-out of a pooled object: reads as none once that use is over (released and
    // out of play, or the object handed out again), as a Ref reads after a destroy.
    struct Lease {
        Lease() = default;
        explicit Lease(GameObject* object);
        GameObject* Get() const;
        GameObject* operator->() const { return Get(); }
        explicit operator bool() const { return Get() != nullptr; }

        Ref<GameObject> object;
        std::uint64_t take = 0;
    };

    // In play: taken and not yet out again (a release pending counts as in play).
    static bool InPlay(const GameObject& object);
    int size() const { return static_cast<int>(_entries.size()); }
    // The i-th object made, in play or not (null once destroyed with the scene).
    GameObject* at(int i) const { return _entries[static_cast<std::size_t>(i)].object.Get(); }
    int inPlayCount() const;

private:
    struct Pose {
        Transform* transform;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    struct Entry {
        Ref<GameObject> object;
        std::size_t firstPose = 0;
        std::size_t poseCount = 0;
        std::uint64_t takenAt = 0;
    };

    Entry* Free();
    Entry* Grow();
    GameObject* Bring(Entry& entry, Transform* parent, const Vector3* position, const Quaternion* rotation);
    void Record(Transform& t);

    Scene* _scene = nullptr;
    Template _template;
    std::vector<Entry> _entries;
    std::vector<Pose> _poses;
    std::uint64_t _takes = 0;
};
