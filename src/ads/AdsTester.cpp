/*
 * Drives the ad panel: button presses go to the facade or straight to its adapter, and the status
 * label is rebuilt from their current state. Refresh is the single place that writes the status,
 * called after presses, on adapter activity and when a rewarded video finishes. It keeps no copy
 * of the loading state, only the last rewarded outcome, which the adapter does not hold.
 */
#include "ads/AdsTester.h"

#if PELMORA_DEVELOPMENT_BUILD

#include <string>

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"

namespace {
const char* OutcomeText(AdsTester::Outcome o) {
    switch (o) {
        case AdsTester::Outcome::None: return "none yet";
        case AdsTester::Outcome::Rewarded: return "rewarded";
        case AdsTester::Outcome::Skipped: return "closed without reward";
        case AdsTester::Outcome::NothingLoaded: return "none loaded, loading one";
    }
    return "";
}
}  // namespace

void AdsTester::Start() {
    AdsManager* ads = adsManager.Get();
    if (!ads) return;
    Listen(ads->RewardedVideoFinishedEvent, &AdsTester::OnRewardedVideoFinished);
    if (AdmobManager* admob = ads->admobManager()) {
        // The format and activity are ignored because Refresh reads the adapter's whole state
        // again.
        Listen(admob->onAdActivity, [this](AdmobManager::AdFormat, AdmobManager::AdActivity) { Refresh(); });
    }
    // A longest text first gives the label's own storage its room.
    if (Label* label = statusLabel.Get()) label->SetText(std::string(TEXT_ROOM, ' '));
    Refresh();
}

void AdsTester::Update() {
    if (scene().input.GetKeyDown(KeyCode::F9)) Toggle();
}

bool AdsTester::isOpen() const {
    const GameObject* p = panel.Get();
    return p && p->activeSelf();
}

void AdsTester::Toggle() {
    GameObject* p = panel.Get();
    if (!p) return;
    p->SetActive(!p->activeSelf());
    // Brings the label up to date as the panel opens.
    if (p->activeSelf()) Refresh();
}

void AdsTester::RequestBanner() {
    AdsManager* ads = adsManager.Get();
    if (AdmobManager* admob = ads ? ads->admobManager() : nullptr) admob->RequestBanner();
}

void AdsTester::ShowBanner() {
    AdsManager* ads = adsManager.Get();
    if (AdmobManager* admob = ads ? ads->admobManager() : nullptr) admob->ShowBanner();
}

void AdsTester::RequestInterstitial() {
    AdsManager* ads = adsManager.Get();
    if (AdmobManager* admob = ads ? ads->admobManager() : nullptr) admob->RequestInterstitial();
    Refresh();
}

void AdsTester::ShowInterstitial() {
    if (AdsManager* ads = adsManager.Get()) ads->ShowInterstitial();
}

void AdsTester::RequestRewardedVideo() {
    AdsManager* ads = adsManager.Get();
    if (AdmobManager* admob = ads ? ads->admobManager() : nullptr) admob->RequestRewardVideo();
    Refresh();
}

void AdsTester::ShowRewardedVideo() {
    AdsManager* ads = adsManager.Get();
    if (!ads) return;
    // Without a loaded video the facade only starts a load and no outcome follows.
    if (!ads->IsAnyRewardedVideoAvailable()) {
        // Set here because no finish event will come to replace the earlier outcome.
        _lastOutcome = Outcome::NothingLoaded;
        Refresh();
        return;
    }
    ads->ShowRewardedVideo();
}

void AdsTester::OnRewardedVideoFinished(bool isSuccess) {
    _lastOutcome = isSuccess ? Outcome::Rewarded : Outcome::Skipped;
    Refresh();
}

void AdsTester::Refresh() {
    Label* label = statusLabel.Get();
    if (!label) return;
    const AdsManager* ads = adsManager.Get();
    const AdmobManager* admob = ads ? ads->admobManager() : nullptr;
    // Loaded wins over loading when both are true.
    auto state = [](bool loaded, bool loading) { return loaded ? "loaded" : loading ? "loading" : "none"; };
    std::string& text = _text;
    // Allocates on the first call only; assign and += then reuse the room. The longest text, with
    // no adapter and the outcome "none loaded, loading one", takes 97 characters of the 128. A
    // longer wording must still fit TEXT_ROOM.
    text.reserve(TEXT_ROOM);
    text.assign("interstitial: ");
    text += admob ? state(admob->IsInterstitialLoaded(), admob->isInterstitialLoading) : "no adapter";
    text += "\nrewarded video: ";
    text += admob ? state(admob->IsRewardedVideoLoaded(), admob->isRewardVideoLoading) : "no adapter";
    text += "\nlast rewarded video: ";
    text += OutcomeText(_lastOutcome);
    label->SetText(text);
}

#endif  // PELMORA_DEVELOPMENT_BUILD
