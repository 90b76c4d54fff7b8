// On the obstacle, beside its box trigger and its FadeOutOnGameOver: the head touching
// it ends the run (a hit, not a fall behind the camera).
#pragma once

#include "platform/Component.h"

class Collider2D;

class PlayerHitObstacle : public Component {
public:
    void OnTriggerEnter2D(Collider2D& other) override;
};
