// The 2D trigger world of one scene. Colliders join it while they are enabled on an
// active object; every frame the scene calls Step, which moves the world's bodies to the
// objects' transforms, finds the overlaps that began or ended and tells both objects.
// Game code also asks it which colliders overlap a circle.
//
// Contract of the trigger messages:
//  - A pair reports when at least one of its two colliders has isTrigger set. Both
//    objects receive OnTriggerEnter2D(other) when the shapes start to overlap and
//    OnTriggerExit2D(other) when they stop; the collider that joined the world first is
//    told first. Colliders of the same object never pair.
//  - Messages are sent after the world has finished its step, never from inside it, so
//    a handler may do anything: destroy or deactivate objects, switch colliders on or
//    off, add colliders, query the world.
//  - A collider that leaves the world (disabled, its object deactivated or destroyed)
//    tells every partner it was touching OnTriggerExit2D at once, inside that call, while
//    it still exists; it is not told an exit itself. When it leaves inside a trigger
//    handler, its exits wait until the message being handled has reached every
//    component of the object handling it, so that no component hears an exit before its
//    enter. A side that never got the enter never gets the exit. Switched on again, it
//    reports enter on the next step if it overlaps then.
//  - Step(0), the game paused by time scale 0, does nothing: no overlap begins or ends
//    while paused (switching a collider off still tells its partners at once).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/MathTypes.h"

class Scene;
class Collider2D;

class Physics2D {
public:
    explicit Physics2D(Scene& scene);
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // Called by the scene once per frame, after the pending Starts; deltaTime in scaled
    // seconds. Not re-entrant: a call from a trigger handler is refused and logged.
    void Step(float deltaTime);

    // When false, colliders with isTrigger set are left out of the overlap queries.
    bool queriesHitTriggers = true;
    // When true (the default) every query first brings each collider up to its transform.
    // A caller making many queries against a scene that does not move between them syncs
    // once with SyncTransforms and turns this off meanwhile: a sync costs a pass over
    // every collider.
    bool autoSyncTransforms = true;
    void SyncTransforms();

    // Every collider in the world whose shape overlaps the circle (world units; a radius
    // of 0 tests a point). out is cleared first; returns the count. Queries see the
    // transforms as they are now, even if objects moved since the last step (as of
    // the last SyncTransforms while autoSyncTransforms is off). The
    // pointers stay valid until the colliders are destroyed (end of frame at earliest).
    // out grows to colliderCount() entries while it works: reserve it to stay allocation
    // free.
    int OverlapCircleAll(Vector2 center, float radius, std::vector<Collider2D*>& out);
    // The same into a caller's buffer of capacity entries; stops when it is full.
    int OverlapCircleNonAlloc(Vector2 center, float radius, Collider2D** results, int capacity);

    // Colliders in the world now.
    int colliderCount() const;
    // Overlapping pairs whose enter has been sent and whose exit has not.
    int touchingPairCount() const;

private:
    friend class Collider2D;
    struct Impl;

    void Register(Collider2D& collider);
    // notifyPartners is false only when the collider is torn down without hooks.
    void Unregister(Collider2D& collider, bool notifyPartners);

    Scene& _scene;
    std::unique_ptr<Impl> _impl;
};
