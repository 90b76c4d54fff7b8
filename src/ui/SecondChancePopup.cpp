#include "ui/SecondChancePopup.h"

#include "ads/AdsManager.h"
#include "online/AdEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/TweenManager.h"
#include "platform/ui/UiImage.h"
#include "ui/BackButton.h"
#include "ui/UIElementGroup.h"

namespace {
void SetVisible(const Ref<UiImage>& image, bool visible) {
    if (UiImage* i = image.Get()) i->gameObject().SetActive(visible);
}
}  // namespace

GameObject& SecondChancePopup::Panel() { return panel ? *panel : gameObject(); }

bool SecondChancePopup::isCountingDown() const { return _tweener.IsActive(); }

void SecondChancePopup::Show() {
    AdsManager* ads = adsManager.Get();
    if (ads && ads->IsAnyRewardedVideoAvailable()) CountDownAnimate();
    if (ads && !_loadedHandle) _loadedHandle = Listen(ads->RewardedVideoLoadedEvent, &SecondChancePopup::OnRewardedLoaded);

    Panel().SetActive(true);
    // The frame of Show is not one of the frames counted towards the skip control.
    _shownFrame = scene().time.frameCount;
    if (GameObject* skip = skipBtn.Get(); skip && timer < SKIP_SHOW_TIME) skip->SetActive(false);
    ShowWatchAdBtn(ads && ads->IsAnyRewardedVideoAvailable());

    if (UIElementGroup* group = uiElementGroup.Get()) {
        if (!_showFinishHandle) _showFinishHandle = Listen(group->ShowFinishEvent, &SecondChancePopup::OnShowFinish);
        group->Show();
    } else {
        // No animation to wait for: finish on the next frame, after the caller's own setup.
        _finishInvoke = Invoke([this] { OnShowFinish(); }, 0.0f, true);
    }

    if (!_backKeyHandle) _backKeyHandle = BackButton::listeners.Add([this] { BackClicked(); }, this);
}

void SecondChancePopup::Hide(bool success) {
    isSuccess = success;
    // A video that loads while another is playing must not restart the countdown behind
    // a hidden panel, where it would decline on its own.
    _tweener.Kill(false);
    if (AdsManager* ads = adsManager.Get()) ads->RewardedVideoLoadedEvent.Unsubscribe(_loadedHandle);
    _loadedHandle = {};

    Panel().SetActive(true);
    CancelInvoke(_finishInvoke);
    if (UIElementGroup* group = uiElementGroup.Get()) {
        // A show still animating must not report its end once the panel is going away.
        group->ShowFinishEvent.Unsubscribe(_showFinishHandle);
        _showFinishHandle = {};
        if (!_hideFinishHandle) _hideFinishHandle = Listen(group->HideFinishEvent, &SecondChancePopup::OnHideFinish);
        group->Hide();
    } else {
        _finishInvoke = Invoke([this] { OnHideFinish(); }, 0.0f, true);
    }

    // Our own entry, wherever it sits: a panel opened over this one keeps its handler.
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
}

void SecondChancePopup::WatchVideoClicked() {
    _tweener.Kill(false);
    AdsManager* ads = adsManager.Get();
    if (WatchVideoClickedEvent.HasListeners() && ads && ads->IsAnyRewardedVideoAvailable()) WatchVideoClickedEvent.Invoke();
}

void SecondChancePopup::BackClicked() {
    StatisticsManager::Instance().Send(AdEnv::TYPE, AdEnv::ACTION_CLICK_REWARD_SKIP);
    _tweener.Kill(false);
    BackClickedEvent.Invoke();
}

void SecondChancePopup::Update() {
    if (!Panel().activeInHierarchy() || scene().time.frameCount == _shownFrame) return;
    timer += SKIP_FRAME_STEP;
    if (timer >= SKIP_SHOW_TIME) ShowSkipBtn();
}

void SecondChancePopup::OnDestroy() {
    _tweener.Kill(false);
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
}

void SecondChancePopup::ShowWatchAdBtn(bool isShow) {
    SetVisible(loadingImage, !isShow);
    SetVisible(videoImage, isShow);
    if (UiImage* button = buttonImage.Get()) button->fillAmount = 1.0f;
}

void SecondChancePopup::CountDownAnimate() {
    // A restart (a video loaded meanwhile) replaces the running countdown, whose end
    // would otherwise decline early.
    _tweener.Kill(false);
    if (UiImage* button = buttonImage.Get()) button->fillAmount = 1.0f;
    _countdownFill = 1.0f;
    // Unscaled: the game is frozen while the offer is up. Without a button image the
    // tween still keeps the countdown's time.
    _tweener = scene()
                   .tweens
                   .DoFloat([this] { return _countdownFill; },
                            [this](float f) {
                                _countdownFill = f;
                                if (UiImage* button = buttonImage.Get()) button->fillAmount = f;
                            },
                            0.0f, duration)
                   .SetEase(Ease::Linear)
                   .SetUpdate(true)
                   .SetLink(*this)
                   .OnComplete([this] { OnTimerComplete(); });
}

void SecondChancePopup::ShowSkipBtn() {
    if (GameObject* skip = skipBtn.Get(); skip && !skip->activeSelf()) skip->SetActive(true);
}

void SecondChancePopup::OnRewardedLoaded() {
    ShowWatchAdBtn(true);
    CountDownAnimate();
}

void SecondChancePopup::OnShowFinish() {
    if (UIElementGroup* group = uiElementGroup.Get()) group->ShowFinishEvent.Unsubscribe(_showFinishHandle);
    _showFinishHandle = {};
    ShowFinishedEvent.Invoke();
}

void SecondChancePopup::OnHideFinish() {
    if (UIElementGroup* group = uiElementGroup.Get()) group->HideFinishEvent.Unsubscribe(_hideFinishHandle);
    _hideFinishHandle = {};
    timer = 0.0f;
    if (GameObject* skip = skipBtn.Get()) skip->SetActive(false);
    Panel().SetActive(false);
    HideFinishedEvent.Invoke(isSuccess);
}

void SecondChancePopup::OnTimerComplete() { BackClicked(); }
