// Shows our house ads on screen: a full-screen interstitial or rewarded "video" and a
// bottom banner strip, on its own canvas (sortingOrder 1000) over everything, with a
// full-screen raycast image that swallows taps while a full-screen ad is up. Made by
// the house-ad SDK on an object "HouseAdOverlay" in Scene::Current() at the first show;
// the SDK's ad objects hand it a loaded fill and hear back through Callbacks, on the
// main thread. The queries at the end are for the bot and tests.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Component.h"
#include "platform/ads/HouseAdFill.h"

class Button;
class Canvas;
class Label;
class RectTransform;
class Scene;
class UiImage;

class HouseAdOverlay : public Component {
public:
    static constexpr const char* OBJECT_NAME = "HouseAdOverlay";
    static constexpr int SORTING_ORDER = 1000;

    enum class Kind { None, Interstitial, Rewarded, Banner };

    struct Callbacks {
        std::function<void()> onClick;               // the CTA or the banner was tapped
        std::function<void()> onRewarded;            // a rewarded video ran to its end
        std::function<void(bool early)> onClosed;    // early: a rewarded video not earned
    };

    // The overlay of the scene, made (object and canvas) when missing.
    static HouseAdOverlay& Ensure(Scene& scene);
    // The overlay when it has something up, else null.
    static HouseAdOverlay* Showing(Scene& scene);
    static HouseAdOverlay* Find(Scene& scene);

    // owner tells the ad objects apart (Dismiss, HideBanner). A full-screen ad replaces
    // one still up (which is closed first).
    void ShowFullScreen(Kind kind, const HouseAdFill& fill, Callbacks callbacks, std::uint64_t owner);
    void ShowBanner(const HouseAdFill& fill, Callbacks callbacks, std::uint64_t owner);
    void HideBanner(std::uint64_t owner);
    // Takes the owner's ad down without calling anything back (a destroyed ad object).
    void Dismiss(std::uint64_t owner);

    // The full-screen ad if one is up, else Banner when the strip shows, else None.
    Kind kind() const;
    bool rewardEarned() const { return _earned; }
    // Of a rewarded video: unscaled seconds until it pays (0 once earned or not shown).
    float secondsLeft() const;
    // The player's close (X or back key): early for a rewarded video not yet earned.
    void Close();
    // The CTA of the full-screen ad, else a tap on the banner.
    void ClickThrough();

    void Update() override;
    void OnDestroy() override;

private:
    // The overlay Ensure made, until it is destroyed; one scene plays at a time.
    static HouseAdOverlay* _made;

    void Build();
    void LayoutFullScreen(const HouseAdFill& fill);
    void SetCountdown(int seconds);
    void FitPicture(RectTransform& rect, const HouseAdFill& fill, float boxWidth, float boxHeight, bool cover);

    Kind _fullKind = Kind::None;
    std::uint64_t _fullOwner = 0;
    Callbacks _full;
    float _duration = 0.0f;
    float _elapsed = 0.0f;
    bool _earned = false;
    int _shownCount = -1;
    float _pictureBaseW = 0.0f, _pictureBaseH = 0.0f;

    bool _bannerUp = false;
    std::uint64_t _bannerOwner = 0;
    Callbacks _banner;

    // The tree, made once in Build.
    GameObject* _fullRoot = nullptr;
    GameObject* _card = nullptr;  // the interstitial's card
    GameObject* _video = nullptr;  // the rewarded video's parts
    RectTransform* _videoPicture = nullptr;
    UiImage* _videoPictureImage = nullptr;
    UiImage* _cardImage = nullptr;
    UiImage* _cardPicture = nullptr;
    RectTransform* _cardPictureRect = nullptr;
    Label* _cardTitle = nullptr;
    Label* _cardBody = nullptr;
    UiImage* _ctaImage = nullptr;
    Label* _ctaLabel = nullptr;
    GameObject* _ctaObject = nullptr;
    UiImage* _progressFill = nullptr;
    Label* _countdown = nullptr;
    UiImage* _countdownPill = nullptr;
    Color _earnedColor = Color::White();
    Label* _videoTitle = nullptr;
    GameObject* _bannerRoot = nullptr;
    UiImage* _bannerImage = nullptr;
    UiImage* _bannerPicture = nullptr;
    RectTransform* _bannerPictureRect = nullptr;
    Label* _bannerTitle = nullptr;
    UiImage* _bannerCtaImage = nullptr;
    Label* _bannerCta = nullptr;
    char _countdownText[32] = {};
};
