// The ad SDK as the game's ad adapter sees it: an interstitial, the one shared
// rewarded-video object and a banner, each loaded with an opaque request and reporting
// through notifications that may arrive on a thread other than the main thread. Any ad
// source offering these operations may stand behind it; HouseAdSdk (our own ad network,
// served by pelmora-server) is the one we ship.
//
// What callers rely on:
//  - Initialize is called once, before any load.
//  - A load completes later (never inside the call) with exactly one of loaded or failed
//    to load (a message text).
//  - IsLoaded is true only between loaded and Show.
//  - A shown interstitial or rewarded video sends opening, then (rewarded video only,
//    when earned) rewarded, then closed exactly once; rewarded may also come up to about
//    12 frames after closed.
//  - A destroyed object sends nothing more, and calls on it do nothing.
//  - All operations are called on the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/SdkEvent.h"

// No targeting, keywords or extras: any request loads any ad.
struct AdRequest {};

// What a rewarded video pays; the game does not read it.
struct AdReward {
    std::string type;
    double amount = 0.0;
};

class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;

    SdkEvent<> OnAdLoaded;
    SdkEvent<const std::string&> OnAdFailedToLoad;  // the SDK's message
    SdkEvent<> OnAdOpening;
    SdkEvent<> OnAdClosed;
    SdkEvent<> OnAdLeavingApplication;  // the player followed the ad's link

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual void Destroy() = 0;
    // The mediation adapter that served the ad, possibly empty; a statistics value only.
    virtual std::string MediationAdapterClassName() const = 0;
    // Makes a shown or failed interstitial as new (unloaded, nothing of before sent any
    // more), keeping its subscribers, to be loaded again instead of made afresh. False
    // where the SDK's interstitials serve once (the default) or after Destroy: make a
    // new one then.
    virtual bool Recycle() { return false; }
};

class IRewardBasedVideoAd {
public:
    virtual ~IRewardBasedVideoAd() = default;

    SdkEvent<> OnAdLoaded;
    SdkEvent<const std::string&> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;
    SdkEvent<const AdReward&> OnAdRewarded;
    SdkEvent<> OnAdClosed;
    SdkEvent<> OnAdLeavingApplication;

    virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual std::string MediationAdapterClassName() const = 0;
};

enum class AdSize { Banner };       // the standard banner (320 x 50 points)
enum class AdPosition { Bottom };

class IBannerView {
public:
    virtual ~IBannerView() = default;

    SdkEvent<> OnAdLoaded;
    SdkEvent<const std::string&> OnAdFailedToLoad;
    SdkEvent<> OnAdOpening;  // the player opened the banner's link

    virtual void LoadAd(const AdRequest& request) = 0;
    // Makes the loaded banner visible; before it is loaded, does nothing.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual std::string MediationAdapterClassName() const = 0;
};

class IAdSdk {
public:
    virtual ~IAdSdk() = default;

    virtual void Initialize(const std::string& appId) = 0;
    virtual AdRequest CreateAdRequest() { return AdRequest{}; }
    // A new, unloaded interstitial for the ad unit. Never null.
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    // The one rewarded-video object of the SDK: the same on every call.
    virtual IRewardBasedVideoAd& RewardBasedVideo() = 0;
    // A new, unloaded banner. Never null.
    virtual std::shared_ptr<IBannerView> CreateBanner(const std::string& adUnitId, AdSize size,
                                                      AdPosition position) = 0;
};

// The process's ad SDK, like HttpClient::Default: the one set by SetDefault, else a
// HouseAdSdk with its default settings (the local server) made on first use.
class AdSdk {
public:
    static IAdSdk& Default();
    // Not owned; it must outlive its use. Null restores the built-in one.
    static void SetDefault(IAdSdk* sdk);
};
