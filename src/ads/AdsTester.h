// The development ad panel, opened and closed with F9: buttons that request and show the
// banner, the interstitial and the rewarded video through the game's own facade and
// adapter, and a label with what is loaded and the last rewarded outcome. Built only in
// development builds (PELMORA_DEVELOPMENT_BUILD); it has no role in play.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"

class AdsManager;
class GameObject;
class Label;

class AdsTester : public Component {
public:
    // The last rewarded-video outcome the label shows.
    enum class Outcome { None, Rewarded, Skipped, NothingLoaded };

    // Scene references; any may be none.
    Ref<AdsManager> adsManager;
    Ref<GameObject> panel;  // what F9 shows and hides; inactive at load
    Ref<Label> statusLabel;

    void Toggle();
    bool isOpen() const;
    Outcome lastOutcome() const { return _lastOutcome; }

    // The panel's buttons.
    void RequestBanner();
    void ShowBanner();
    void RequestInterstitial();
    void ShowInterstitial();  // the facade's delayed, paced interstitial
    void RequestRewardedVideo();
    void ShowRewardedVideo();

    void Start() override;
    void Update() override;

private:
    void OnRewardedVideoFinished(bool isSuccess);
    void Refresh();

    Outcome _lastOutcome = Outcome::None;
    static constexpr std::size_t TEXT_ROOM = 128;  // more than the longest status text
    std::string _text;  // the label's text, built in reused storage: ads load and fail in play
};
