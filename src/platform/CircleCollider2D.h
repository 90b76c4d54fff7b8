// A circular trigger shape. Its world radius is radius times the larger of the object's
// x and y world scale, so a circle stays a circle under uneven scale.
#pragma once

#include "platform/Collider2D.h"

class CircleCollider2D : public Collider2D {
public:
    // Local radius in world units before scale.
    float radius = 0.5f;

    WorldShape ComputeWorldShape() const override;
};
