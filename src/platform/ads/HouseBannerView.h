// A banner of our ad network: a strip along the bottom of the screen (HouseAdOverlay)
// whose tap follows the advert's link. HouseAdSdk makes it; the work is HouseAdUnit's.
#pragma once

#include <memory>

#include "platform/ads/AdSdk.h"
#include "platform/ads/HouseAdUnit.h"

class HouseBannerView final : public IBannerView, private HouseAdUnit::Sink {
public:
    HouseBannerView(std::shared_ptr<HouseAdWorker> worker, const std::string& adUnitId);
    ~HouseBannerView() override;

    void LoadAd(const AdRequest& request) override;
    void Show() override;
    void Hide() override;
    void Destroy() override;
    std::string MediationAdapterClassName() const override;

private:
    void RaiseLoaded() override { OnAdLoaded.Invoke(); }
    void RaiseFailedToLoad(const std::string& message) override { OnAdFailedToLoad.Invoke(message); }
    void RaiseOpening() override { OnAdOpening.Invoke(); }

    std::shared_ptr<HouseAdUnit> _unit;
};
