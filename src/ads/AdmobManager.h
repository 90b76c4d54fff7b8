// The ad-network adapter: keeps one interstitial and one rewarded video loaded or
// loading through the ad SDK, turns the SDK's notifications into statistics events, and
// reports each shown rewarded video's outcome once, 13 frames after it closed (a reward
// notified shortly after the close still counts). Started and used by AdsManager on the
// same object; screens offering a video also listen to RewardedVideoLoadedEvent.
// SDK notifications may come on another thread: their handlers only set the atomic flags
// there and hand everything else to the main thread through the scene's dispatcher; on
// the main thread they do it at once. Every handler is unsubscribed when the component
// goes (also after a quit), so no SDK thread calls into a dead adapter.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/ads/AdSdk.h"

class AdmobManager : public Component {
public:
    static constexpr float SETTLE_STEP = 0.016f;  // per frame, not the frame time
    static constexpr float SETTLE_TIME = 0.2f;    // so the outcome comes on the 13th frame

    // What the adapter did, raised on the main thread (for the run report and tests).
    enum class AdFormat { Interstitial, RewardedVideo, Banner };
    enum class AdActivity { LoadStarted, Loaded, LoadFailed, Shown, Clicked, Rewarded, Closed };

    // Account settings (build settings, set by the scene from BuildSettings).
    std::string admobAppIDAndroid;
    std::string AdmobInterestitalID;
    std::string AdmobRewardVideoID;
    std::string AdmobBannerID;

    // The SDK driven; null: AdSdk::Default() at Init.
    IAdSdk* sdk = nullptr;

    std::shared_ptr<IInterstitialAd> interstitial;
    IRewardBasedVideoAd* rewardBasedVideo = nullptr;
    std::shared_ptr<IBannerView> bannerView;
    std::atomic<bool> isInterstitialLoading{false};
    std::atomic<bool> isRewardVideoLoading{false};
    std::atomic<bool> hasReward{false};
    std::atomic<bool> isClose{false};
    float timer = 0.0f;
    int totalTimes = 0;
    bool gameQuit = false;

    // The outcome of each shown rewarded video (main thread): true when earned.
    Event<bool> RewardedVideoFinishedEvent;
    // A rewarded video finished loading (main thread).
    Event<> RewardedVideoLoadedEvent;
    Event<AdFormat, AdActivity> onAdActivity;

    void Init();
    void InitInterstitial();
    void RequestInterstitial();
    bool IsInterstitialLoaded() const;
    // The pacing rule: shows on the turns where totalTimes % (interval + 1) == 0.
    void ShowInterstitial();
    void InitRewardBasedVideo();
    void RequestRewardVideo();
    bool IsRewardedVideoLoaded() const;
    void ShowRewardedAd();
    void RequestBanner();
    void ShowBanner();

    void Update() override;  // the settling countdown
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // The SDK's notifications (any thread).
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const std::string& message);
    void HandleOnAdOpened();
    void HandleOnAdLeavingApplication();
    void onInterstitialClosed();
    void HandleRewardBasedVideoLoaded();
    void HandleRewardBasedVideoFailedToLoad(const std::string& message);
    void HandleRewardBasedVideoRewarded(const AdReward& reward);
    void HandleRewardBasedVideoOpened();
    void HandleRewardBasedVideoLeftApplication();
    void HandleRewardBasedVideoClosed();
    void BannerViewOnOnAdLoaded();
    void OnAdFailedToLoad(const std::string& message);
    void HandleOnBannerAdOpened();

    // Raises the outcome of the closed rewarded video (main thread, from the countdown).
    void DelayReward();

private:
    using Work = std::function<void()>;
    // Runs work now on the main thread, else posts it; posted work is dropped once the
    // adapter is gone.
    void OnMainThread(Work work);
    // Always a frame later: what must not run inside the SDK's own notification.
    void PostToMainThread(Work work);
    void SendWithAdapter(const char* action, const std::string& adapter);
    void DropInterstitialHandlers();
    void DropRewardedVideoHandlers();
    void DropBannerHandlers();

    MainThreadDispatcher* _dispatcher = nullptr;  // taken on the main thread at Init
    // Null once the adapter is destroyed; shared with the work it posted.
    std::shared_ptr<std::atomic<AdmobManager*>> _life = std::make_shared<std::atomic<AdmobManager*>>(this);
    std::array<EventHandle, 5> _interstitialHandles{};
    std::array<EventHandle, 6> _videoHandles{};
    std::array<EventHandle, 3> _bannerHandles{};
};
