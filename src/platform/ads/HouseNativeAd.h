// A native advert of our ad network as the cross-promotion SDK hands it out: the
// checked fill and, once LoadPicture succeeded, its decoded picture. The download and
// decode run in a job of the SDK's worker; completions come back on the main thread through the
// worker's results (drained by the SDK's host component), or through the scene's
// dispatcher once the SDK is gone.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/CrossPromoSdk.h"
#include "platform/ads/HouseAdFill.h"

class HouseAdWorker;

class HouseNativeAd final : public INativeAd, public std::enable_shared_from_this<HouseNativeAd> {
public:
    HouseNativeAd(HouseAdFill fill, std::string placementTag, NativeAdType type, std::weak_ptr<HouseAdWorker> worker);

    const std::string& placementTag() const override { return _placementTag; }
    NativeAdType type() const override { return _type; }
    bool hasPicture() const override { return !_fill.pictureUrl.empty(); }
    void LoadPicture(std::function<void(bool loaded)> done) override;
    std::shared_ptr<Image> picture() const override { return _picture; }

    const HouseAdFill& fill() const { return _fill; }

private:
    const HouseAdFill _fill;
    const std::string _placementTag;
    const NativeAdType _type;
    const std::weak_ptr<HouseAdWorker> _worker;
    std::shared_ptr<Image> _picture;  // main thread
};
