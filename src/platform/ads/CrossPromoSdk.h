// The cross-promotion and native-ad SDK as the game's cross-promotion panel sees it:
// native adverts loaded per placement and format, whose picture is loaded on request,
// with impressions and clicks reported back. Unlike the ad SDK, every notification and
// completion arrives on the main thread, inside a frame. HouseCrossPromoSdk (native ads
// of our own ad network, served by pelmora-server) is the one we ship.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Image.h"
#include "platform/ads/SdkEvent.h"

// Native formats; the game uses only the large 2:3 one.
enum class NativeAdType { LargePromo2x3 };
// The format's size in UI reference units (960 x 1440 for LargePromo2x3).
struct NativeAdSize {
    float width = 0.0f, height = 0.0f;
};
NativeAdSize NativeAdSizeOf(NativeAdType type);
// The ad-type text of OnAdAvailable for native ads.
inline constexpr const char* NATIVE_AD_TYPE_TEXT = "NATIVE_AD";

class INativeAd {
public:
    virtual ~INativeAd() = default;
    virtual const std::string& placementTag() const = 0;
    virtual NativeAdType type() const = 0;
    // The advert names a picture (it may still fail to load).
    virtual bool hasPicture() const = 0;
    // Downloads and decodes the picture; done(true) once picture() holds it, done(false)
    // when it cannot be had. Called back exactly once, later, on the main thread.
    virtual void LoadPicture(std::function<void(bool loaded)> done) = 0;
    // Null until LoadPicture succeeded.
    virtual std::shared_ptr<Image> picture() const = 0;
};

class ICrossPromoSdk {
public:
    virtual ~ICrossPromoSdk() = default;

    SdkEvent<> OnConfigLoaded;
    SdkEvent<int, const std::string&> OnConfigFailedToLoad;       // code, message
    SdkEvent<const std::string&, const std::string&> OnAdAvailable;  // ad type text, placement tag

    // Loads the SDK's configuration; OnConfigLoaded or OnConfigFailedToLoad follows.
    virtual void Init() = 0;
    // Starts loading a native advert; OnAdAvailable(NATIVE_AD_TYPE_TEXT, tag) follows when
    // one is there (nothing follows a failure but a log line).
    virtual void LoadNativeAdvert(NativeAdType type, const std::string& placementTag) = 0;
    // The advert loaded for the format and placement, or null.
    virtual std::shared_ptr<INativeAd> GetNativeAdvert(NativeAdType type, const std::string& placementTag) = 0;
    // Frees loaded adverts and pictures that nothing outside the SDK holds any more.
    virtual void DestroyUnusedAssets() = 0;
    virtual void SendNativeImpression(const INativeAd& ad) = 0;
    // Reports the click and follows the advert's link.
    virtual void SendNativeClick(const INativeAd& ad) = 0;
    virtual void OnApplicationPause(bool paused) = 0;
};

// The process's cross-promotion SDK: the one set by SetDefault, else a HouseCrossPromoSdk
// with its default settings made on first use.
class CrossPromoSdk {
public:
    static ICrossPromoSdk& Default();
    static void SetDefault(ICrossPromoSdk* sdk);
};
