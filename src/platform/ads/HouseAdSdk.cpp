#include "platform/ads/HouseAdSdk.h"

#include "platform/Log.h"
#include "platform/ads/HouseAdWorker.h"
#include "platform/ads/HouseBannerView.h"
#include "platform/ads/HouseInterstitialAd.h"
#include "platform/ads/HouseRewardBasedVideoAd.h"

HouseAdSdk::HouseAdSdk() : HouseAdSdk(Settings{}) {}

HouseAdSdk::HouseAdSdk(Settings settings)
    : _worker(std::make_shared<HouseAdWorker>(settings.host, settings.http ? *settings.http : HttpClient::Default(),
                                              "HouseAdSdk")),
      _rewarded(std::make_unique<HouseRewardBasedVideoAd>(_worker)) {}

HouseAdSdk::~HouseAdSdk() {
    _worker->Stop();
    _rewarded->Detach();
}

void HouseAdSdk::Initialize(const std::string& appId) {
    _worker->SetAppId(appId);
    Log::Info("HouseAdSdk: initialised for %s at %s", appId.c_str(), _worker->host().c_str());
}

std::shared_ptr<IInterstitialAd> HouseAdSdk::CreateInterstitial(const std::string& adUnitId) {
    return std::make_shared<HouseInterstitialAd>(_worker, adUnitId);
}

IRewardBasedVideoAd& HouseAdSdk::RewardBasedVideo() { return *_rewarded; }

std::shared_ptr<IBannerView> HouseAdSdk::CreateBanner(const std::string& adUnitId, AdSize, AdPosition) {
    return std::make_shared<HouseBannerView>(_worker, adUnitId);
}
