// Base of the UI controls: interactability through the CanvasGroups above.
#include "platform/ui/Selectable.h"

#include "platform/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

// A disabled group neither blocks nor ends the walk. The Canvas test comes after the group test,
// so a group on the canvas object itself still counts, but nothing above it does.
bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (Transform* t = &transform(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
        if (o.GetComponent<Canvas>()) break;
    }
    return true;
}
