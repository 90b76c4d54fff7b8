// The cross-promotion panel after a game over: starts the cross-promotion SDK, loads a
// native advert for its placement at every game start, slides the panel in at game over
// once the advert's picture is placed, and reports impressions and clicks to the SDK.
// Driven by GameState's events and the SDK's notifications (main thread, inside a frame).
#pragma once

#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/ads/CrossPromoSdk.h"

class GameState;
class RectTransform;
class UiImage;

class TapDaqManager : public Component {
public:
    static constexpr float SLIDE_SECONDS = 0.5f;  // unscaled, exponential ease-out
    static constexpr NativeAdType largePromoAdType = NativeAdType::LargePromo2x3;

    Ref<GameState> _gameState;  // set in the scene
    std::string placementTag;   // set in the scene
    // The panel that slides in and out, and the image inside it that shows the picture;
    // set in the scene. The panel's hidden place is left of its anchor by its own width.
    Ref<RectTransform> largeCrossPromoObject;
    Ref<UiImage> largeCrossPromoImage;
    // The SDK used; null: CrossPromoSdk::Default() at creation. Not owned.
    ICrossPromoSdk* sdk = nullptr;

    std::shared_ptr<INativeAd> largeNativeAd;  // the advert held, or null
    bool isTapDaqReady = false;     // the SDK's configuration has loaded
    // A picture has been placed; stays set, so later game overs show the last one.
    bool isTapdaqAdLoaded = false;

    // The panel's control: reports a click on the held advert (the SDK follows its link).
    void OnPromoClick();
    // The panel's close control: slides it out.
    void OnPromoClose() { HideCrossPromoObjects(true); }
    void HideCrossPromoObjects(bool animated);
    // Slides the panel in, if a picture has been placed.
    void ShowCrossPromoObjects();

    void OnGameStarted();
    void OnGameOver();
    void OnTapdaqConfigLoaded();
    void OnTapdaqConfigFailedToLoad(int code, const std::string& message);
    void OnAdAvailable(const std::string& adType, const std::string& tag);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    void ShowNativeAd();
    void PlacePicture(const std::shared_ptr<INativeAd>& ad, bool loaded);
    void SlideTo(float x, bool deactivateAtEnd);

    EventHandle _configLoaded, _configFailed, _adAvailable;
};
