/*
 * Runs the shop's open and close cycle and a queue of unlocked skins. The first Update switches
 * the panel off; from then on OnShowPopup activates it and OnShowFinish pauses time, while
 * OnHidePopup restores time first and OnHideFinish turns the panel off. The event handles double
 * as guards: a set handle means the listener is already in place, so a repeated open or close adds
 * no second one.
 */
#include "progression/SkinsPopup.h"

#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/MenuConfig.h"
#include "progression/SkinSelectorAnimation.h"
#include "ui/BackButton.h"
#include "ui/UIElementGroup.h"

GameObject& SkinsPopup::Panel() { return panel ? *panel : gameObject(); }

// In Update rather than Start: the entries inside the panel start in the same frame and
// must not find it switched off first.
void SkinsPopup::Update() {
    if (!disabledAfterStart) InitializeSkins();
}

void SkinsPopup::InitializeSkins() {
    // The method is public as well as called from Update, so it tests the flag itself: a second
    // run would subscribe again and queue each unlock twice.
    if (disabledAfterStart) return;
    disabledAfterStart = true;
    // Listening begins only here, so unlocks raised earlier do not enter the queue.
    Listen(AbstractChallengeProgress::OnItemUnlocked, &SkinsPopup::AddToSkinsPopupQueue);
    Panel().SetActive(false);
}

void SkinsPopup::OnShowPopup() {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SKIN_SHOP);
    if (SkinSelectorAnimation* selector = _skinSelector.Get()) selector->Animate();
    // The shop shows them anyway; no popup for them at the next game.
    _unlockedSkins.clear();
    Panel().SetActive(true);
    if (UIElementGroup* group = _uiElementGroup.Get()) {
        // Subscribed before Show, so that a group finishing at once would still be heard.
        if (!_showFinishHandle) _showFinishHandle = Listen(group->ShowFinishEvent, &SkinsPopup::OnShowFinish);
        group->Show();
    } else {
        // With no group nothing reports the end of the show, so the pause is applied directly.
        OnShowFinish();
    }
    if (!_backKeyHandle) _backKeyHandle = BackButton::listeners.Add([this] { OnHidePopup(); }, this);
}

void SkinsPopup::OnShowFinish() {
    // The listener serves one opening; emptying the handle lets the next OnShowPopup subscribe
    // again.
    if (UIElementGroup* group = _uiElementGroup.Get()) group->ShowFinishEvent.Unsubscribe(_showFinishHandle);
    _showFinishHandle = {};
    scene().PauseTime();
}

void SkinsPopup::OnHidePopup() {
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
    scene().time.timeScale = 1.0f;
    UIElementGroup* group = _uiElementGroup.Get();
    if (!group) {
        OnHideFinish();
        return;
    }
    // A show still animating must not pause the game after the shop has closed.
    group->ShowFinishEvent.Unsubscribe(_showFinishHandle);
    _showFinishHandle = {};
    if (!_hideFinishHandle) _hideFinishHandle = Listen(group->HideFinishEvent, &SkinsPopup::OnHideFinish);
    group->Hide();
}

void SkinsPopup::OnHideFinish() {
    if (UIElementGroup* group = _uiElementGroup.Get()) group->HideFinishEvent.Unsubscribe(_hideFinishHandle);
    _hideFinishHandle = {};
    Panel().SetActive(false);
    if (MenuConfig* menu = _menuConfig.Get()) menu->CheckNewSkinAvailable();
    if (SkinSelectorAnimation* selector = _skinSelector.Get()) selector->StopAnimating();
}

void SkinsPopup::AddToSkinsPopupQueue(const ChallengeItem& item) {
    // Skins available by default are not announced. The queue stores a copy, so it does not depend
    // on the event's argument staying alive.
    if (!item.isUnlockedByDefault) _unlockedSkins.push_back(item);
}

void SkinsPopup::ShowAvailableNewSkin() {
    if (_unlockedSkins.empty()) {
        scene().time.timeScale = 1.0f;
        return;
    }
    // Moved out before pop_front destroys the front element. With A and B queued, this call shows
    // A and leaves B for the next one.
    const ChallengeItem item = std::move(_unlockedSkins.front());
    _unlockedSkins.pop_front();
    if (ChallengeCompletedPopup* popup = _challengeCompletedPopup.Get()) {
        popup->InitializePopup(item);
        popup->Show();
    }
}

void SkinsPopup::OnDestroy() {
    // The listener captures this, so it has to leave the stack before the object is gone.
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
}
