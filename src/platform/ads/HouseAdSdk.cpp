/*
 * Wires the ad network together: it makes the three workers and hands each ad object the one for
 * its format. Interstitials and banners are made anew per request and belong to the caller, while
 * the single rewarded ad lives as long as the SDK.
 */
#include "platform/ads/HouseAdSdk.h"

#include "platform/Log.h"
#include "platform/ads/HouseAdWorker.h"
#include "platform/ads/HouseBannerView.h"
#include "platform/ads/HouseInterstitialAd.h"
#include "platform/ads/HouseRewardBasedVideoAd.h"

HouseAdSdk::HouseAdSdk() : HouseAdSdk(Settings{}) {}

namespace {
std::shared_ptr<HouseAdWorker> MakeWorker(const HouseAdSdk::Settings& settings) {
    return std::make_shared<HouseAdWorker>(settings.host, settings.http ? *settings.http : HttpClient::Default(),
                                           "HouseAdSdk", settings.mode);
}
}  // namespace

// A worker per format, so that a slow fill of one (the server's fill delay) does not hold
// up the others: the revive's video must not wait behind an interstitial.
HouseAdSdk::HouseAdSdk(Settings settings)
    : _interstitialWorker(MakeWorker(settings)),
      _rewardedWorker(MakeWorker(settings)),
      _bannerWorker(MakeWorker(settings)),
      _rewarded(std::make_unique<HouseRewardBasedVideoAd>(_rewardedWorker)) {}

HouseAdSdk::~HouseAdSdk() {
    // All workers stop before the rewarded ad is detached. The loop goes over pointers, so no
    // shared_ptr is copied.
    for (auto* worker : {&_interstitialWorker, &_rewardedWorker, &_bannerWorker}) (*worker)->Stop();
    _rewarded->Detach();
}

void HouseAdSdk::Initialize(const std::string& appId) {
    for (auto* worker : {&_interstitialWorker, &_rewardedWorker, &_bannerWorker}) (*worker)->SetAppId(appId);
    Log::Info("HouseAdSdk: initialised for %s at %s", appId.c_str(), _rewardedWorker->host().c_str());
}

std::shared_ptr<IInterstitialAd> HouseAdSdk::CreateInterstitial(const std::string& adUnitId) {
    return std::make_shared<HouseInterstitialAd>(_interstitialWorker, adUnitId);
}

IRewardBasedVideoAd& HouseAdSdk::RewardBasedVideo() { return *_rewarded; }

// Size and position are ignored: the overlay draws every banner as the same strip along the bottom
// edge.
std::shared_ptr<IBannerView> HouseAdSdk::CreateBanner(const std::string& adUnitId, AdSize, AdPosition) {
    return std::make_shared<HouseBannerView>(_bannerWorker, adUnitId);
}
