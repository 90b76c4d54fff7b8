/*
 * Uses the assigned button, or else its own object's, and follows its press events.
 */
#include "ui/ButtonAnimation.h"

#include "platform/GameObject.h"
#include "ui/AnimatingButton.h"

void ButtonAnimation::Awake() {
    if (!skinsButton) skinsButton = gameObject().GetComponent<AnimatingButton>();
    if (AnimatingButton* c = skinsButton.Get()) Follow(c->onPointerDown, c->onPointerUp);
}
