// The revive offer: a watch button whose fill drains as the countdown (on unscaled
// time; the game is frozen), a loading image on it while no video is ready, and a skip
// control that shows on the 157th frame. Declining (skip, back key, countdown out) and
// watching are reported as events; the manager decides what follows.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Tween.h"

class AdsManager;
class GameObject;
class UIElementGroup;
class UiImage;

class SecondChancePopup : public Component {
public:
    static constexpr float SKIP_FRAME_STEP = 0.016f;  // per frame, not elapsed time
    static constexpr float SKIP_SHOW_TIME = 2.5f;

    // Scene references; any may be none.
    Ref<AdsManager> adsManager;
    Ref<UiImage> loadingImage, videoImage, buttonImage;
    float duration = 5.0f;  // the countdown, seconds unscaled
    Ref<UIElementGroup> uiElementGroup;
    Ref<GameObject> skipBtn;
    // The panel object activated and deactivated; none: this component's object.
    Ref<GameObject> panel;

    Event<> WatchVideoClickedEvent;
    Event<> BackClickedEvent;
    Event<bool> HideFinishedEvent;
    Event<> ShowFinishedEvent;

    float timer = 0.0f;
    bool isSuccess = false;

    void Show();
    void Hide(bool isSuccess);
    // The watch button and the skip control (bound in the scene); BackClicked is also on
    // the back-key stack while the panel is up.
    void WatchVideoClicked();
    void BackClicked();

    void Update() override;
    void OnDestroy() override;

    bool isCountingDown() const;

private:
    void ShowWatchAdBtn(bool isShow);
    void CountDownAnimate();
    void ShowSkipBtn();
    void OnRewardedLoaded();
    void OnShowFinish();
    void OnHideFinish();
    void OnTimerComplete();
    GameObject& Panel();

    Tween _tweener;
    float _countdownFill = 1.0f;  // the countdown's value, mirrored to buttonImage
    int _shownFrame = -1;         // frame of the last Show, not counted by the skip control
    SequenceHandle _finishInvoke;  // the next-frame finish when there is no group
    EventHandle _loadedHandle, _showFinishHandle, _hideFinishHandle, _backKeyHandle;
};
