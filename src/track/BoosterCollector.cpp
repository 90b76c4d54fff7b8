#include "track/BoosterCollector.h"

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "track/ArmorComponent.h"
#include "track/AutoBreakerComponent.h"
#include "track/PowerUp.h"

void BoosterCollector::OnTriggerEnter2D(Collider2D& other) {
    GameObject& head = gameObject();
    const bool hadBooster = head.GetComponent<PowerUp>() != nullptr;
    const GameObject& taken = other.gameObject();

    PowerUp* added = nullptr;
    if (taken.CompareTag("Armor")) {
        // The head is live, so the booster wakes at once; it sets itself up in Start,
        // after these fields are in.
        auto& armor = head.AddComponent<ArmorComponent>();
        armor.armorHp = armorHp;
        armor.armorSprite = armorSprite;
        armor.soundManager = soundManager;
        added = &armor;
    } else if (taken.CompareTag("AutoBreaker")) {
        auto& breaker = head.AddComponent<AutoBreakerComponent>();
        breaker.duration = autoBreakerDuration;
        breaker.autoBreakerSprite = autoBreakerSprite;
        breaker.speedIncreaseOffset = autoBreakerSpeedIncreaseOffset;
        breaker.soundManager = soundManager;
        added = &breaker;
    } else {
        return;
    }
    if (!hadBooster) return;

    // The older one comes first on the object. Every other booster is ended, not only the
    // first: one that already finished this frame is still found until the frame's end
    // and would otherwise shield a live one taken in between.
    for (int i = 0; i < head.componentCount(); ++i) {
        auto* booster = dynamic_cast<PowerUp*>(&head.GetComponentAt(i));
        if (booster && booster != added) booster->Finish();
    }
}
