// Base of the 2D trigger shapes on a game object. While enabled on an active object it
// is in its scene's Physics2D world, which reports its overlaps to the object's
// components and finds it in overlap queries.
//
// Geometry: the shape lies in the world x-y plane at the object's world position plus
// offset (a local offset: scaled by the object's x-y scale and turned by its rotation
// about z); sizes follow the object's world x-y scale. Changes to the fields and to the
// transform take effect at the next step or query.
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/MathTypes.h"

class b2Body;
class Physics2D;

class Collider2D : public Component {
public:
    // Overlaps are reported when at least one collider of the pair is a trigger; the
    // world never pushes bodies apart either way. Read when an overlap begins: a change
    // applies to overlaps that begin afterwards.
    bool isTrigger = true;
    // Local offset of the shape's centre from the object's origin.
    Vector2 offset{0.0f};

    // The shape as it lies in the world now: centre in world units, angle in radians
    // about z, and either a radius or half the box's size. Sizes are at least
    // MIN_EXTENT. For the physics world and for debug drawing.
    struct WorldShape {
        enum class Kind : std::uint8_t { Circle, Box };
        Kind kind = Kind::Circle;
        Vector2 center{0.0f};
        float angle = 0.0f;
        float radius = 0.0f;
        Vector2 halfSize{0.0f};
        bool operator==(const WorldShape&) const = default;
    };
    static constexpr float MIN_EXTENT = 1e-4f;

    virtual WorldShape ComputeWorldShape() const = 0;

    // In the physics world now (enabled on an active object of a loaded scene).
    bool isInWorld() const { return _body != nullptr; }

    ~Collider2D() override;

    // These join and leave the world; they are final so that no subclass can skip it.
    // Subclasses use OnColliderEnable / OnColliderDisable instead.
    void OnEnable() final;
    void OnDisable() final;

protected:
    // After the collider has joined the world.
    virtual void OnColliderEnable() {}
    // Before the collider leaves the world (its partners are told their exits after it).
    virtual void OnColliderDisable() {}

    // World position of the offset point, the rotation about z (radians) and the x-y
    // scale (signs dropped) of the object, for the subclasses' shapes.
    void ComputeWorldPose(Vector2& center, float& angle, Vector2& scale) const;

private:
    friend class Physics2D;

    b2Body* _body = nullptr;     // owned by the world; null while out of it
    Physics2D* _world = nullptr; // the world the body lives in
    std::uint32_t _serial = 0;   // changes every time the collider joins the world
    int _index = -1;             // slot in the world's collider list
    WorldShape _synced;          // the shape last given to the body
    bool _dirty = false;         // joined or changed since the last step
};
