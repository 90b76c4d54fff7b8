// Our own cross-promotion SDK: native adverts of our ad network (pelmora-server's
// /ads/status and /ads/fill?format=native), one per placement, with their pictures.
// Network work and decoding run in the SDK's worker jobs; notifications and
// completions are delivered on the main thread by a HouseCrossPromoHost in
// Scene::Current(), so the frame never waits. CrossPromoSdk::Default() makes one.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/HttpClient.h"
#include "platform/JobQueue.h"
#include "platform/Object.h"
#include "platform/ads/CrossPromoSdk.h"

class HouseAdWorker;
class HouseCrossPromoHost;
class HouseNativeAd;

class HouseCrossPromoSdk final : public ICrossPromoSdk {
public:
    struct Settings {
        std::string host = "127.0.0.1:8787";
        IHttpClient* http = nullptr;  // null: HttpClient::Default(); must outlive the SDK
        JobQueue::Mode mode = JobQueue::DEFAULT_MODE;
    };

    // OnConfigFailedToLoad codes: an HTTP status, or these.
    static constexpr int ERROR_UNREACHABLE = -1;
    static constexpr int ERROR_MALFORMED = -2;

    HouseCrossPromoSdk();
    explicit HouseCrossPromoSdk(Settings settings);
    ~HouseCrossPromoSdk() override;
    HouseCrossPromoSdk(const HouseCrossPromoSdk&) = delete;
    HouseCrossPromoSdk& operator=(const HouseCrossPromoSdk&) = delete;

    void Init() override;
    void LoadNativeAdvert(NativeAdType type, const std::string& placementTag) override;
    std::shared_ptr<INativeAd> GetNativeAdvert(NativeAdType type, const std::string& placementTag) override;
    void DestroyUnusedAssets() override;
    void SendNativeImpression(const INativeAd& ad) override;
    void SendNativeClick(const INativeAd& ad) override;
    void OnApplicationPause(bool paused) override;

    // For the host: delivers finished work. Main thread.
    void Poll();
    void HostGone(HouseCrossPromoHost& host);

private:
    void EnsureHost();
    void Report(const INativeAd& ad, const char* event);

    std::shared_ptr<HouseAdWorker> _worker;
    std::map<std::string, std::shared_ptr<HouseNativeAd>> _adverts;  // by placement; main thread
    Ref<HouseCrossPromoHost> _host;
};
