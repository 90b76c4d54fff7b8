// TEMPORARY base for parallel work: replaced by the house-ad SDK's own Default().
#include "platform/ads/AdSdk.h"

#include "platform/Log.h"

namespace {
IAdSdk* g_sdk = nullptr;

// Until the house-ad SDK lands: nothing ever loads, so the game runs without ads.
struct NoAds : IAdSdk {
    struct Interstitial : IInterstitialAd {
        void LoadAd(const AdRequest&) override {}
        bool IsLoaded() const override { return false; }
        void Show() override {}
        void Destroy() override {}
        std::string MediationAdapterClassName() const override { return ""; }
    };
    struct Video : IRewardBasedVideoAd {
        void LoadAd(const AdRequest&, const std::string&) override {}
        bool IsLoaded() const override { return false; }
        void Show() override {}
        std::string MediationAdapterClassName() const override { return ""; }
    };
    struct Banner : IBannerView {
        void LoadAd(const AdRequest&) override {}
        void Show() override {}
        void Hide() override {}
        void Destroy() override {}
        std::string MediationAdapterClassName() const override { return ""; }
    };
    void Initialize(const std::string&) override { Log::Info("AdSdk: no ad SDK set; no ads"); }
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string&) override {
        return std::make_shared<Interstitial>();
    }
    IRewardBasedVideoAd& RewardBasedVideo() override { return video; }
    std::shared_ptr<IBannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        return std::make_shared<Banner>();
    }
    Video video;
};
}  // namespace

IAdSdk& AdSdk::Default() {
    static NoAds none;
    return g_sdk ? *g_sdk : none;
}
void AdSdk::SetDefault(IAdSdk* sdk) { g_sdk = sdk; }
