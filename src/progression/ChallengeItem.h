// A skin record: what the snake and the pick-ups wear. Plain data; the challenge and
// shop fields come with the skins.
#pragma once

#include <memory>

#include "platform/MathTypes.h"
#include "platform/render/Material.h"

struct ChallengeItem {
    int id = 0;
    std::shared_ptr<Material> material;           // the body's and the burst ball's look
    Color collectibleTextColor = Color::White();  // numbers and bursts of pick-ups
    Vector3 playerBodyRotation{0.0f, 0.0f, 0.0f}; // degrees, of each segment's mesh
    Vector3 collectibleRotation{0.0f, 0.0f, 0.0f};  // degrees, of a pick-up's model
    Color collectibleBaseColor = Color::White();    // the pulsing base under a pick-up
};
