// The watch-a-video control on the progress popup: shows how many rewarded videos are
// left to unlock the locked skin whose popup is open, plays one through AdsManager on a
// tap and counts it when it paid. Talks to AdsManager, the entry and the popup it sits on.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class AbstractChallengeProgress;
class AdsManager;
class Button;
class ChallengeProgressPopup;
class Label;
class UiImage;

class UnlockSkinByAd : public Component {
public:
    std::string adLeft = "X  ";  // before the remaining count
    // Scene references; any may be none.
    Ref<Label> watchAdText;
    Ref<Button> watchAdButton;
    Ref<UiImage> loadingImage;
    Ref<UiImage> watchAdImage;
    Ref<AdsManager> adsManager;
    // The popup closed once no video is left; none: the one on this object.
    Ref<ChallengeProgressPopup> challengeProgressPopup;

    // Before the progress popup opens for entry p.
    void SetCurrentChallengeProgress(AbstractChallengeProgress& p);
    void OnWatchAdButtonClick();
    void ShowWatchAdBtn(bool isShow);
    void OnRewardedLoaded();
    void OnRewardedVideoFinished(bool isSuccess);
    void OnPlayerWatchedSingleAd();

    AbstractChallengeProgress* currentChallengeProgress() const { return _challengeProgress.Get(); }

    void OnDisable() override;

private:
    void SetButtonVisible(bool visible);
    void ShowRemaining(int remaining);

    Ref<AbstractChallengeProgress> _challengeProgress;
    EventHandle _loadedHandle, _finishedHandle;
};
