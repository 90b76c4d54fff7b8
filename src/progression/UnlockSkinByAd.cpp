/*
 * Lets the player work off a skin's remaining videos one at a time. SetCurrentChallengeProgress
 * picks the skin and decides whether the button appears; a click subscribes to the finish event
 * and starts a video, and a successful finish is reported to the skin and refreshes the number.
 * Once none remain, the popup is closed. Two handles keep the subscriptions single: the finish one
 * ends with its video, the load one when the component is disabled.
 */
#include "progression/UnlockSkinByAd.h"

#include "ads/AdsManager.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiImage.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/ChallengeProgressPopup.h"

void UnlockSkinByAd::SetCurrentChallengeProgress(AbstractChallengeProgress& p) {
    _challengeProgress = &p;
    const int remaining = p.GetRemainingAdToWatchCount();
    AdsManager* ads = adsManager.Get();
    if (remaining > 0 && ads && ads->IsAnyRewardedVideoAvailable()) {
        ShowWatchAdBtn(true);
        SetButtonVisible(true);
        if (!_loadedHandle) _loadedHandle = Listen(ads->RewardedVideoLoadedEvent, &UnlockSkinByAd::OnRewardedLoaded);
        ShowRemaining(remaining);
    } else {
        // Also with videos left but none ready: the control stays away while the popup is up.
        SetButtonVisible(false);
    }
}

void UnlockSkinByAd::ShowWatchAdBtn(bool isShow) {
    // The loading image gets the opposite state of the text and icon, so one call swaps the two
    // looks of the button.
    if (UiImage* loading = loadingImage.Get()) loading->gameObject().SetActive(!isShow);
    if (Label* text = watchAdText.Get()) text->gameObject().SetActive(isShow);
    if (UiImage* icon = watchAdImage.Get()) icon->gameObject().SetActive(isShow);
}

void UnlockSkinByAd::OnRewardedLoaded() { ShowWatchAdBtn(true); }

void UnlockSkinByAd::OnWatchAdButtonClick() {
    AdsManager* ads = adsManager.Get();
    // Tested again at the click, since a video that was ready when the popup opened may no longer
    // be.
    if (!ads || !ads->IsAnyRewardedVideoAvailable()) return;
    // Subscribed before the video is shown, so a result reported during that call would still
    // arrive.
    if (!_finishedHandle) _finishedHandle = Listen(ads->RewardedVideoFinishedEvent, &UnlockSkinByAd::OnRewardedVideoFinished);
    ads->ShowRewardedVideo();
}

void UnlockSkinByAd::OnRewardedVideoFinished(bool isSuccess) {
    // Dropped whatever the outcome, so a later video that was not started from this button does
    // not count for the skin.
    if (AdsManager* ads = adsManager.Get()) ads->RewardedVideoFinishedEvent.Unsubscribe(_finishedHandle);
    _finishedHandle = {};
    // The loading image stays until the next video has loaded.
    ShowWatchAdBtn(false);
    // An unsuccessful video leaves the remaining count as it was.
    if (isSuccess) OnPlayerWatchedSingleAd();
}

void UnlockSkinByAd::OnPlayerWatchedSingleAd() {
    AbstractChallengeProgress* p = _challengeProgress.Get();
    if (!p) return;
    // The skin is told of the video before its remaining count is read, so the label and the
    // closing test below both use the updated state.
    p->WatchSingleAd();
    const int remaining = p->GetRemainingAdToWatchCount();
    ShowRemaining(remaining);
    if (remaining <= 0) {
        SetButtonVisible(false);
        ChallengeProgressPopup* popup = challengeProgressPopup.Get();
        // An unset reference falls back to the popup on this same object.
        if (!popup) popup = gameObject().GetComponent<ChallengeProgressPopup>();
        if (popup) popup->OnCloseChallengeProgressPopup();
    }
}

void UnlockSkinByAd::OnDisable() {
    if (AdsManager* ads = adsManager.Get()) ads->RewardedVideoLoadedEvent.Unsubscribe(_loadedHandle);
    _loadedHandle = {};
}

void UnlockSkinByAd::SetButtonVisible(bool visible) {
    if (Button* button = watchAdButton.Get()) button->gameObject().SetActive(visible);
}

void UnlockSkinByAd::ShowRemaining(int remaining) {
    if (Label* text = watchAdText.Get()) text->SetText(adLeft + std::to_string(remaining));
}
