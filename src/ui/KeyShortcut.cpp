/*
 * Polls one key after the frame's updates and fires the target's onClick directly, looking the
 * button up at each press.
 */
#include "ui/KeyShortcut.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"

void KeyShortcut::LateUpdate() {
    if (!scene().input.GetKeyDown(key)) return;
    Button* target = button.Get();
    if (!target) target = gameObject().GetComponent<Button>();
    if (target && target->isActiveAndEnabled() && target->IsInteractable()) target->onClick.Invoke();
}
