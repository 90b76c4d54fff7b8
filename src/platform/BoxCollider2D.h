// A rectangular trigger shape, centred on the object's origin plus offset and turned
// with the object about z. Its world size is size times the object's x-y world scale.
#pragma once

#include "platform/Collider2D.h"

class BoxCollider2D : public Collider2D {
public:
    // Full local width and height in world units before scale.
    Vector2 size{1.0f, 1.0f};

    WorldShape ComputeWorldShape() const override;
};
