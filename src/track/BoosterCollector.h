// On the head: a trigger contact with a power-up (tagged "Armor" or "AutoBreaker")
// attaches the matching booster to the head and ends the one it carried before, so only
// one booster runs at a time.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/render/Texture.h"

class SoundManager;

class BoosterCollector : public Component {
public:
    std::shared_ptr<Texture> armorSprite;  // scene: the armour's badge
    Ref<SoundManager> soundManager;        // scene
    int armorHp = 5;                       // block hits the armour absorbs
    std::shared_ptr<Texture> autoBreakerSprite;  // scene: the auto-breaker's badge
    float autoBreakerDuration = 5.0f;            // seconds
    float autoBreakerSpeedIncreaseOffset = 2.0f;  // added to the head's cruising speed

    void OnTriggerEnter2D(Collider2D& other) override;
};
