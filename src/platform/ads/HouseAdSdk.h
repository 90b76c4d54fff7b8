// Our own ad network's SDK (ads served by pelmora-server's /ads/ routes): interstitials,
// the rewarded video and banners. Loads and event reports run on a worker (JobQueue) per
// format that this object owns, and every notification of an ad is raised by its
// format's worker, in the order it was queued (opening, rewarded, closed), never inside
// the call that caused it. Shown ads are drawn
// by HouseAdOverlay in Scene::Current(). AdSdk::Default() makes one with its defaults.
#pragma once

#include <memory>
#include <string>

#include "platform/HttpClient.h"
#include "platform/JobQueue.h"
#include "platform/ads/AdSdk.h"

class HouseAdWorker;
class HouseRewardBasedVideoAd;

class HouseAdSdk final : public IAdSdk {
public:
    struct Settings {
        std::string host = "127.0.0.1:8787";  // "name:port" of the ad server
        // Null: HttpClient::Default() as it is when the SDK is made. Must outlive the SDK.
        IHttpClient* http = nullptr;
        JobQueue::Mode mode = JobQueue::DEFAULT_MODE;  // of the format workers
    };

    // Main thread.
    HouseAdSdk();
    explicit HouseAdSdk(Settings settings);
    // Stops the worker (a load in progress ends without a notification) and joins it;
    // ad objects still held elsewhere send nothing more.
    ~HouseAdSdk() override;
    HouseAdSdk(const HouseAdSdk&) = delete;
    HouseAdSdk& operator=(const HouseAdSdk&) = delete;

    void Initialize(const std::string& appId) override;
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    IRewardBasedVideoAd& RewardBasedVideo() override;
    std::shared_ptr<IBannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;

private:
    std::shared_ptr<HouseAdWorker> _interstitialWorker, _rewardedWorker, _bannerWorker;
    std::unique_ptr<HouseRewardBasedVideoAd> _rewarded;
};
