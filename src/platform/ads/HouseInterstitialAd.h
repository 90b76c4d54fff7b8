// An interstitial of our ad network: HouseAdSdk makes it, the game's ad adapter loads,
// shows and destroys it. The work is HouseAdUnit's; this raises the notifications.
#pragma once

#include <memory>

#include "platform/ads/AdSdk.h"
#include "platform/ads/HouseAdUnit.h"

class HouseInterstitialAd final : public IInterstitialAd, private HouseAdUnit::Sink {
public:
    HouseInterstitialAd(std::shared_ptr<HouseAdWorker> worker, const std::string& adUnitId);
    ~HouseInterstitialAd() override;

    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override;
    void Show() override;
    void Destroy() override;
    std::string MediationAdapterClassName() const override;
    bool Recycle() override;

private:
    void RaiseLoaded() override { OnAdLoaded.Invoke(); }
    void RaiseFailedToLoad(const std::string& message) override { OnAdFailedToLoad.Invoke(message); }
    void RaiseOpening() override { OnAdOpening.Invoke(); }
    void RaiseClosed() override { OnAdClosed.Invoke(); }
    void RaiseLeavingApplication() override { OnAdLeavingApplication.Invoke(); }

    std::shared_ptr<HouseAdUnit> _unit;
};
