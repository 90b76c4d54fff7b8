/*
 * Carries a native advert from the SDK to the panel. A load request leads to OnAdAvailable, which
 * takes the advert and asks for its picture; PlacePicture then checks the picture, copies it into
 * the panel's image and sets isTapdaqAdLoaded, without which a game over shows nothing. Showing
 * and hiding both move the panel's anchored x, and one slide at a time owns it. The SDK must be
 * chosen in Awake before OnEnable can subscribe to it.
 */
#include "ads/TapDaqManager.h"

#include <cstddef>
#include <functional>

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"

void TapDaqManager::Awake() {
    if (!sdk) sdk = &CrossPromoSdk::Default();
    sdk->Init();
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameStartedEvent, &TapDaqManager::OnGameStarted);
        Listen(state->OnGameOverEvent, &TapDaqManager::OnGameOver);
    } else {
        Log::Error("TapDaqManager: no game state set; the panel never shows");
    }
}

void TapDaqManager::OnEnable() {
    if (!sdk) return;
    // The SDK raises these on the main thread inside a frame, so they act at once.
    _configLoaded = sdk->OnConfigLoaded.Subscribe([this] { OnTapdaqConfigLoaded(); });
    _configFailed = sdk->OnConfigFailedToLoad.Subscribe(
        [this](int code, const std::string& message) { OnTapdaqConfigFailedToLoad(code, message); });
    _adAvailable = sdk->OnAdAvailable.Subscribe(
        [this](const std::string& adType, const std::string& tag) { OnAdAvailable(adType, tag); });
}

void TapDaqManager::OnDisable() {
    if (!sdk) return;
    sdk->OnConfigLoaded.Unsubscribe(_configLoaded);
    sdk->OnConfigFailedToLoad.Unsubscribe(_configFailed);
    sdk->OnAdAvailable.Unsubscribe(_adAvailable);
    // Cleared so that no handle outlives its subscription; OnEnable fills them again.
    _configLoaded = _configFailed = _adAvailable = EventHandle{};
}

void TapDaqManager::Start() { HideCrossPromoObjects(false); }

void TapDaqManager::OnApplicationPause(bool paused) {
    if (sdk) sdk->OnApplicationPause(paused);
}

void TapDaqManager::OnPromoClick() {
    if (sdk && largeNativeAd) sdk->SendNativeClick(*largeNativeAd);
}

void TapDaqManager::OnGameStarted() {
    // Hides at once, without a slide, so a panel left open from the last game over does not cover
    // the new run.
    HideCrossPromoObjects(false);
    if (sdk) sdk->LoadNativeAdvert(largePromoAdType, placementTag);
}

void TapDaqManager::OnGameOver() { ShowCrossPromoObjects(); }

void TapDaqManager::OnTapdaqConfigLoaded() {
    if (sdk) sdk->LoadNativeAdvert(largePromoAdType, placementTag);
    isTapDaqReady = true;
}

void TapDaqManager::OnTapdaqConfigFailedToLoad(int code, const std::string& message) {
    Log::Error("TapDaqManager: the cross-promotion configuration failed to load (%d): %s", code, message.c_str());
}

void TapDaqManager::OnAdAvailable(const std::string& adType, const std::string& tag) {
    // The SDK announces adverts by type and tag; those for another type or placement are not this
    // panel's.
    if (adType != NATIVE_AD_TYPE_TEXT || tag != placementTag || !sdk) return;
    std::shared_ptr<INativeAd> ad = sdk->GetNativeAdvert(largePromoAdType, placementTag);
    if (!ad) {
        Log::Error("TapDaqManager: '%s' announced a native advert but has none", tag.c_str());
        return;
    }
    largeNativeAd = std::move(ad);
    ShowNativeAd();
}

// Needs sdk and largeNativeAd to be set, which OnAdAvailable has checked just before.
void TapDaqManager::ShowNativeAd() {
    // The advert held before is ours no more.
    sdk->DestroyUnusedAssets();
    // This copy keeps the advert alive through the calls below, even if largeNativeAd is replaced
    // meanwhile.
    std::shared_ptr<INativeAd> ad = largeNativeAd;
    if (!ad->hasPicture()) {
        Log::Error("TapDaqManager: the native advert for '%s' has no picture; not shown", placementTag.c_str());
        return;
    }
    // Weak: the advert keeps this callback until it is called.
    ad->LoadPicture([self = Ref<TapDaqManager>(this), weak = std::weak_ptr<INativeAd>(ad)](bool loaded) {
        TapDaqManager* manager = self.Get();
        std::shared_ptr<INativeAd> loadedAd = weak.lock();
        // The picture may arrive after this component or the advert has gone; then there is
        // nothing to place.
        if (manager && loadedAd) manager->PlacePicture(loadedAd, loaded);
    });
}

void TapDaqManager::PlacePicture(const std::shared_ptr<INativeAd>& ad, bool loaded) {
    // A newer advert arrived while this picture loaded: the panel must show the advert
    // its clicks are reported for.
    if (ad != largeNativeAd) return;
    const std::shared_ptr<Image> picture = loaded ? ad->picture() : nullptr;
    if (!picture) {
        Log::Error("TapDaqManager: the picture of the native advert for '%s' did not load; not shown",
                   placementTag.c_str());
        return;
    }
    // Four bytes per pixel: a 200 by 300 picture must hold 240000. The sides are widened before
    // multiplying so that large ones do not overflow int. A negative side gives a meaningless
    // product here, but the next test rejects it by its sign.
    const std::size_t bytes = static_cast<std::size_t>(picture->width()) * static_cast<std::size_t>(picture->height()) * 4;
    if (picture->width() <= 0 || picture->height() <= 0 || picture->pixels().size() != bytes) {
        Log::Error("TapDaqManager: the picture of the native advert for '%s' is broken; not shown", placementTag.c_str());
        return;
    }
    UiImage* image = largeCrossPromoImage.Get();
    if (!image) {
        Log::Error("TapDaqManager: no image set for the panel; the advert is not shown");
        return;
    }
    auto texture = std::make_shared<Texture>(picture->width(), picture->height());
    // A copy, so the panel's texture does not depend on the advert, which a later one may replace.
    texture->pixels() = picture->pixels();
    texture->MarkDirty();
    if (RectTransform* rt = image->gameObject().GetComponent<RectTransform>()) {
        // The size follows the advert type, not the picture's own pixels, so a picture of another
        // resolution still fills the same area.
        const NativeAdSize size = NativeAdSizeOf(largePromoAdType);
        rt->sizeDelta = {size.width, size.height};
    }
    image->sprite = std::move(texture);
    image->color = Color::White();
    // Set only after the image is filled. A failure above returns early and leaves the earlier
    // picture and this flag as they were.
    isTapdaqAdLoaded = true;
    sdk->SendNativeImpression(*ad);
}

void TapDaqManager::HideCrossPromoObjects(bool animated) {
    RectTransform* panel = largeCrossPromoObject.Get();
    if (!panel) return;
    // The layout width is unscaled, so the panel's scale is applied: a width of 400 at scale 0.5
    // hides at x = -200.
    const float hiddenX = -(panel->layoutRect().width * panel->transform().localScale.x);
    if (animated) {
        SlideTo(hiddenX, true);
        return;
    }
    // A slide still running would go on writing x after it is set below.
    scene().tweens.KillTweensOf(panel);
    panel->gameObject().SetActive(false);
    panel->anchoredPosition.x = hiddenX;
}

void TapDaqManager::ShowCrossPromoObjects() {
    RectTransform* panel = largeCrossPromoObject.Get();
    if (!isTapdaqAdLoaded || !panel) return;
    // Activated before the slide so the movement is seen. It starts from the panel's current x:
    // the hidden place, or partway if a closing slide is cut short.
    panel->gameObject().SetActive(true);
    SlideTo(0.0f, false);
}

// Callers must have checked that the panel is set; it is used here without a test.
void TapDaqManager::SlideTo(float x, bool deactivateAtEnd) {
    RectTransform* panel = largeCrossPromoObject.Get();
    TweenManager& tweens = scene().tweens;
    // Ends the slide before it: two would both write x, and an unfinished slide-out would switch
    // the panel off after it had been shown again.
    tweens.KillTweensOf(panel);
    // Runs on unscaled time, so the panel moves even while the game is frozen. The lambdas hold a
    // raw panel pointer; the link to the panel ends the tween when the panel is destroyed, before
    // that pointer could dangle.
    Tween slide = tweens.DoFloat([panel] { return panel->anchoredPosition.x; }, [panel](float v) { panel->anchoredPosition.x = v; },
                                 x, SLIDE_SECONDS)
                      .SetEase(Ease::OutExpo)
                      .SetUpdate(true)
                      .SetTarget(panel)
                      .SetLink(*panel);
    if (deactivateAtEnd) slide.OnComplete([panel] { panel->gameObject().SetActive(false); });
}
