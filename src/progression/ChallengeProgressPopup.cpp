#include "progression/ChallengeProgressPopup.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"
#include "ui/BackButton.h"
#include "ui/UIElementGroup.h"

void ChallengeProgressPopup::InitializePopup(const ChallengeItem& item) {
    if (UiImage* icon = _challengeIconImage.Get()) icon->sprite = item.challengeIcon;
    if (Label* text = _challengeDescription.Get()) text->SetText(item.itemDescription);
    const int progress = item.currentProgress();
    // A skin won only by videos has no counter to show; its watch button says how many.
    const bool counted = !item.IsVideosOnly();
    if (Slider* slider = _challengeProgress.Get()) {
        slider->gameObject().SetActive(counted);
        // Notified, so that the bar drawn for the slider follows it.
        if (counted) slider->SetValue(static_cast<float>(progress) / static_cast<float>(item.maxValue), true);
    }
    if (Label* text = _challengeProgressText.Get()) {
        text->gameObject().SetActive(counted);
        text->SetText(std::to_string(progress) + "/" + std::to_string(item.maxValue));
    }
}

void ChallengeProgressPopup::Show() {
    gameObject().SetActive(true);
    if (UIElementGroup* group = _uiElementGroup.Get()) group->Show();
    if (!_backKeyHandle) _backKeyHandle = BackButton::listeners.Add([this] { OnCloseChallengeProgressPopup(); }, this);
}

void ChallengeProgressPopup::OnCloseChallengeProgressPopup() {
    // Our own handler, not whatever is on top: a second close must not pop the shop's.
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
    UIElementGroup* group = _uiElementGroup.Get();
    if (!group) {
        gameObject().SetActive(false);
        return;
    }
    if (!_hideFinishHandle) _hideFinishHandle = Listen(group->HideFinishEvent, &ChallengeProgressPopup::OnHideFinish);
    group->Hide();
}

void ChallengeProgressPopup::OnHideFinish() {
    if (UIElementGroup* group = _uiElementGroup.Get()) group->HideFinishEvent.Unsubscribe(_hideFinishHandle);
    _hideFinishHandle = {};
    gameObject().SetActive(false);
}

void ChallengeProgressPopup::OnDestroy() {
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
}
