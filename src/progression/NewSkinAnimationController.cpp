/*
 * Passes each unlock event on to the icon, the animator, the menu badge and the sound, skipping a
 * reference that is not set.
 */
#include "progression/NewSkinAnimationController.h"

#include "platform/GameObject.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/MenuConfig.h"
#include "ui/SoundManager.h"

void NewSkinAnimationController::Start() {
    // Resolved before listening starts, so the first unlock heard already finds the animator.
    if (!_animator) _animator = gameObject().GetComponent<UiAnimator>();
    Listen(AbstractChallengeProgress::OnItemUnlocked, &NewSkinAnimationController::NewSkinUnlocked);
}

void NewSkinAnimationController::NewSkinUnlocked(const ChallengeItem& item) {
    // Changed before the trigger, so the animation starts with the new skin's picture.
    if (UiImage* icon = _skinIcon.Get()) icon->sprite = item.challengeIcon;
    if (UiAnimator* animator = _animator.Get()) animator->SetTrigger(ACTIVATE_TRIGGER);
    if (MenuConfig* menu = _menuConfig.Get()) menu->AddNewSkin();
    if (SoundManager* sound = _soundManager.Get()) sound->PlayNewSkinUlocked();
}
