// TEMPORARY base for parallel work: replaced by the house cross-promotion SDK's Default().
#include "platform/ads/CrossPromoSdk.h"


namespace {
ICrossPromoSdk* g_sdk = nullptr;

// Until the house SDK lands: the game scene's cross-promotion panel needs an SDK that
// loads nothing.
class InertCrossPromoSdk final : public ICrossPromoSdk {
public:
    void Init() override {}
    void LoadNativeAdvert(NativeAdType, const std::string&) override {}
    std::shared_ptr<INativeAd> GetNativeAdvert(NativeAdType, const std::string&) override { return nullptr; }
    void DestroyUnusedAssets() override {}
    void SendNativeImpression(const INativeAd&) override {}
    void SendNativeClick(const INativeAd&) override {}
    void OnApplicationPause(bool) override {}
};
}  // namespace

NativeAdSize NativeAdSizeOf(NativeAdType) { return {960.0f, 1440.0f}; }

ICrossPromoSdk& CrossPromoSdk::Default() {
    static InertCrossPromoSdk inert;
    return g_sdk ? *g_sdk : inert;
}
void CrossPromoSdk::SetDefault(ICrossPromoSdk* sdk) { g_sdk = sdk; }
