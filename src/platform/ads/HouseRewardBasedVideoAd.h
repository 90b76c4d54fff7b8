// The rewarded video of our ad network: the one object HouseAdSdk keeps for the app.
// It pays (rewarded) only when the player has watched it to its end. The work is
// HouseAdUnit's; this raises the notifications.
#pragma once

#include <memory>

#include "platform/ads/AdSdk.h"
#include "platform/ads/HouseAdUnit.h"

class HouseRewardBasedVideoAd final : public IRewardBasedVideoAd, private HouseAdUnit::Sink {
public:
    explicit HouseRewardBasedVideoAd(std::shared_ptr<HouseAdWorker> worker);
    ~HouseRewardBasedVideoAd() override;

    void LoadAd(const AdRequest& request, const std::string& adUnitId) override;
    bool IsLoaded() const override;
    void Show() override;
    std::string MediationAdapterClassName() const override;
    // The SDK going away: nothing more is sent.
    void Detach() { _unit->Detach(); }

private:
    void RaiseLoaded() override { OnAdLoaded.Invoke(); }
    void RaiseFailedToLoad(const std::string& message) override { OnAdFailedToLoad.Invoke(message); }
    void RaiseOpening() override { OnAdOpening.Invoke(); }
    void RaiseRewarded(const AdReward& reward) override { OnAdRewarded.Invoke(reward); }
    void RaiseClosed() override { OnAdClosed.Invoke(); }
    void RaiseLeavingApplication() override { OnAdLeavingApplication.Invoke(); }

    std::shared_ptr<HouseAdUnit> _unit;
};
