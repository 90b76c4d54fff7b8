/*
 * Runs the popup through opening, open and closing, with the group's finish events driving each
 * step. The game freezes when the opening ends and resumes when the closing ends. The event
 * handles double as state: a set handle means that stage is under way or the back key is bound.
 * Without a group the finish handlers are called directly.
 */
#include "progression/ChallengeCompletedPopup.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "progression/SkinsPopup.h"
#include "ui/BackButton.h"
#include "ui/UIElementGroup.h"

void ChallengeCompletedPopup::InitializePopup(const ChallengeItem& item) {
    if (UiImage* icon = _challengeIconImage.Get()) icon->sprite = item.challengeIcon;
    if (Label* text = _challengeDescription.Get()) text->SetText(item.itemDescription);
}

void ChallengeCompletedPopup::Show() {
    // The handle test keeps a second Show from binding the back key twice.
    if (!_backKeyHandle) _backKeyHandle = BackButton::listeners.Add([this] { OnOkButtonClick(); }, this);
    gameObject().SetActive(true);
    UIElementGroup* group = _uiElementGroup.Get();
    if (!group) {
        OnShowFinish();
        return;
    }
    if (!_showFinishHandle) _showFinishHandle = Listen(group->ShowFinishEvent, &ChallengeCompletedPopup::OnShowFinish);
    group->Show();
}

void ChallengeCompletedPopup::OnShowFinish() {
    if (UIElementGroup* group = _uiElementGroup.Get()) group->ShowFinishEvent.Unsubscribe(_showFinishHandle);
    _showFinishHandle = {};
    scene().PauseTime();
    if (PlayerController* pc = playerController.Get()) pc->isTouchOn = false;
}

void ChallengeCompletedPopup::OnOkButtonClick() {
    if (_hideFinishHandle) return;  // already closing
    // Released as closing starts, so a back press during the animation no longer comes here.
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
    UIElementGroup* group = _uiElementGroup.Get();
    if (!group) {
        OnHideFinish();
        return;
    }
    // A show still animating must not freeze the game once the popup is going away.
    group->ShowFinishEvent.Unsubscribe(_showFinishHandle);
    _showFinishHandle = {};
    _hideFinishHandle = Listen(group->HideFinishEvent, &ChallengeCompletedPopup::OnHideFinish);
    group->Hide();
}

void ChallengeCompletedPopup::OnHideFinish() {
    if (UIElementGroup* group = _uiElementGroup.Get()) group->HideFinishEvent.Unsubscribe(_hideFinishHandle);
    _hideFinishHandle = {};
    if (PlayerController* pc = playerController.Get()) pc->isTouchOn = true;
    scene().time.timeScale = 1.0f;
    // Hidden before the shop is asked: the shop may show this same popup for the next skin, and
    // hiding it afterwards would close that one.
    gameObject().SetActive(false);
    // The next skin unlocked in the run, if any, follows at once.
    if (SkinsPopup* shop = _skinsPopup.Get()) shop->ShowAvailableNewSkin();
}

void ChallengeCompletedPopup::OnDestroy() {
    // The back-key list is static and its callback captures this popup, so one destroyed while up
    // must be taken off.
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
}
