/*
 * Builds the ad controls of a scene once, then only refills, shows and hides them. Ensure makes
 * the object and its tree; ShowFullScreen and ShowBanner copy a fill's colours, texts and texture
 * into that tree and keep the callbacks with the owner number. The full-screen ad and the banner
 * have separate state, so one of each can be up together. Update runs the rewarded timer and
 * listens for the back keys. Close, Dismiss and OnDestroy can each end a full-screen ad, but
 * Dismiss does it without onClosed.
 */
#include "platform/ads/HouseAdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"

namespace {

constexpr Color SCRIM{0.02f, 0.03f, 0.06f, 0.97f};
constexpr Color DIM{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Color TEXT_SOFT{1.0f, 1.0f, 1.0f, 0.82f};
// The "video" drifts this much larger over its duration.
constexpr float VIDEO_ZOOM = 0.10f;
// The banner's 130 high picture is centred in this strip, which leaves 20 above and below it.
constexpr float BANNER_HEIGHT = 170.0f;

// Anchors are fractions of the parent. Where min and max differ, the box stretches and size is
// added to that span: {0,0} to {1,1} with size {0,0} fills the parent, and a width of -120 leaves
// the box 120 narrower than it. The RectTransform is added here, so callers fetch it with
// GetComponent and must not add another.
GameObject& Box(Scene& scene, Transform& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                Vector2 position, Vector2 size) {
    GameObject& go = scene.CreateGameObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return go;
}

// raycast is off by default so that pictures, shades and pills take no taps. It is turned on for
// the scrim, the card, the buttons and the banner strip.
UiImage& Fill(GameObject& go, Color color, float radius = 0.0f, bool raycast = false) {
    auto& image = go.AddComponent<UiImage>();
    image.color = color;
    image.cornerRadius = radius;
    image.raycastTarget = raycast;
    return image;
}

Label& Text(Scene& scene, Transform& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
            Vector2 position, Vector2 size, float fontSize, Color color) {
    GameObject& go = Box(scene, parent, name, anchorMin, anchorMax, pivot, position, size);
    auto& label = go.AddComponent<Label>();
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

// Texts from the server go into labels as plain text: their angle brackets must not
// turn into our rich-text tags.
std::string Plain(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // One character replaces one, so the length stays as reserved: "<b>Hi</b>" becomes
    // "(b)Hi(/b)". Multi-byte UTF-8 characters pass unchanged, as none of their bytes equals an
    // angle bracket.
    for (const char c : s) out += (c == '<') ? '(' : (c == '>') ? ')' : c;
    return out;
}

}  // namespace

HouseAdOverlay& HouseAdOverlay::Ensure(Scene& scene) {
    if (HouseAdOverlay* existing = Find(scene)) return *existing;
    GameObject& go = scene.CreateGameObject(OBJECT_NAME);
    // Inactive while the canvas is set up: its sorting order is read when it is enabled.
    go.SetActive(false);
    go.AddComponent<Canvas>().sortingOrder = SORTING_ORDER;
    HouseAdOverlay& overlay = go.AddComponent<HouseAdOverlay>();
    _made = &overlay;
    // The Show methods use the tree's pointers without checking them, so the tree has to exist
    // before the overlay is handed out.
    overlay.Build();
    go.SetActive(true);
    return overlay;
}

HouseAdOverlay* HouseAdOverlay::_made = nullptr;

// An overlay made in another scene counts as missing, so Ensure makes a new one and points _made
// at it. OnDestroy clears the pointer, which keeps this from reading a destroyed overlay.
HouseAdOverlay* HouseAdOverlay::Find(Scene& scene) {
    // Asked every frame by the bot and the run report: no search of the scene's objects.
    return _made && &_made->scene() == &scene ? _made : nullptr;
}

HouseAdOverlay* HouseAdOverlay::Showing(Scene& scene) {
    HouseAdOverlay* overlay = Find(scene);
    return (overlay && overlay->kind() != Kind::None) ? overlay : nullptr;
}

void HouseAdOverlay::Build() {
    Scene& s = scene();
    Transform& root = transform();

    // Full screen: the scrim swallows every tap that no control of the ad takes.
    _fullRoot = &Box(s, root, "Full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Fill(*_fullRoot, SCRIM, 0.0f, true);
    Transform& full = _fullRoot->transform();

    // Rewarded "video": the picture fills the screen and drifts; text sits on a shade.
    _video = &Box(s, full, "Video", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    GameObject& picture = Box(s, _video->transform(), "VideoPicture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                              {0, 0}, {1080, 1920});
    // Kept because Update resizes and moves the picture on each frame of a rewarded video.
    _videoPicture = picture.GetComponent<RectTransform>();
    _videoPictureImage = &Fill(picture, Color::White());
    Fill(Box(s, _video->transform(), "Shade", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 560}),
         Color{0.0f, 0.0f, 0.0f, 0.62f});
    Fill(Box(s, _video->transform(), "TopShade", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}),
         Color{0.0f, 0.0f, 0.0f, 0.35f});
    _videoTitle = &Text(s, _video->transform(), "VideoTitle", {0, 0}, {1, 0}, {0.5f, 0}, {0, 380}, {-120, 110}, 70,
                        Color::White());
    GameObject& pill = Box(s, _video->transform(), "CountdownPill", {0, 1}, {0, 1}, {0, 1}, {40, -50}, {460, 100});
    _countdownPill = &Fill(pill, DIM, 50.0f);
    _countdown = &Text(s, pill.transform(), "Countdown", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 46,
                       Color::White());
    GameObject& track = Box(s, _video->transform(), "Progress", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 18});
    Fill(track, Color{1.0f, 1.0f, 1.0f, 0.22f});
    _progressFill = &Fill(Box(s, track.transform(), "ProgressFill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}),
                          Color::White());

    // Interstitial: a card with the picture, the title, the body and the CTA.
    _card = &Box(s, full, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {940, 1560});
    _cardImage = &Fill(*_card, Color::White(), 64.0f, true);
    Transform& card = _card->transform();
    GameObject& cardPicture = Box(s, card, "CardPicture", {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -470}, {860, 860});
    _cardPictureRect = cardPicture.GetComponent<RectTransform>();
    _cardPicture = &Fill(cardPicture, Color::White(), 40.0f);
    GameObject& badge = Box(s, card, "AdBadge", {0, 1}, {0, 1}, {0, 1}, {70, -70}, {110, 60});
    Fill(badge, DIM, 30.0f);
    Text(s, badge.transform(), "AdBadgeText", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 34, Color::White())
        .SetText("Ad");
    _cardTitle = &Text(s, card, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -950}, {-100, 110}, 74, Color::White());
    _cardBody = &Text(s, card, "Body", {0, 1}, {1, 1}, {0.5f, 1}, {0, -1070}, {-140, 200}, 46, TEXT_SOFT);
    _cardBody->wrap = true;

    // The CTA and the close control serve both kinds; LayoutFullScreen places the CTA.
    _ctaObject = &Box(s, full, "Cta", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -620}, {780, 160});
    _ctaImage = &Fill(*_ctaObject, Color::White(), 80.0f, true);
    _ctaObject->AddComponent<Button>().onClick.Subscribe([this] { ClickThrough(); });
    _ctaLabel = &Text(s, _ctaObject->transform(), "CtaText", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 62,
                      Color::White());
    GameObject& close = Box(s, full, "Close", {1, 1}, {1, 1}, {1, 1}, {-40, -50}, {110, 110});
    Fill(close, DIM, 55.0f, true);
    close.AddComponent<Button>().onClick.Subscribe([this] { Close(); });
    Text(s, close.transform(), "CloseText", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 54, Color::White())
        .SetText("X");
    // Both roots start hidden. The Show methods fill in the contents first and activate the root
    // last.
    _fullRoot->SetActive(false);

    // Banner: a strip along the bottom edge; the whole strip is the link.
    _bannerRoot = &Box(s, root, "Banner", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, BANNER_HEIGHT});
    _bannerImage = &Fill(*_bannerRoot, Color::White(), 0.0f, true);
    // Calls the banner's own callback instead of ClickThrough, which would pick the full-screen ad
    // whenever one is up.
    _bannerRoot->AddComponent<Button>().onClick.Subscribe([this] {
        if (_bannerUp && _banner.onClick) _banner.onClick();
    });
    GameObject& bannerPicture = Box(s, _bannerRoot->transform(), "BannerPicture", {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                                    {20, 0}, {130, 130});
    _bannerPictureRect = bannerPicture.GetComponent<RectTransform>();
    _bannerPicture = &Fill(bannerPicture, Color::White(), 20.0f);
    // The title starts at 175, just past the picture, which ends at 20 + 130 = 150. It stops 340
    // from the right edge, where the CTA takes 290 + 30 = 320. A strip 1080 wide leaves 1080 - 175
    // - 340 = 565 for the text.
    _bannerTitle = &Text(s, _bannerRoot->transform(), "BannerTitle", {0, 0}, {1, 1}, {0, 0.5f}, {175, 0},
                         {-175 - 340, 0}, 44, Color::White());
    _bannerTitle->alignment = Label::Alignment::Left;
    GameObject& bannerCta = Box(s, _bannerRoot->transform(), "BannerCta", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-30, 0},
                                {290, 100});
    _bannerCtaImage = &Fill(bannerCta, Color::White(), 50.0f);
    _bannerCta = &Text(s, bannerCta.transform(), "BannerCtaText", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, 34,
                       Color::White());
    _bannerRoot->SetActive(false);
}

// Scales the picture with its proportions kept. The smaller ratio fits it inside the box, the
// larger one (cover) fills the box and lets the rest overhang. A 1920x1080 picture in an 860x860
// box has ratios of about 0.448 and 0.796, so fitting gives about 860x484. Without a texture the
// picture counts as a 1x1 square, which also avoids dividing by zero.
void HouseAdOverlay::FitPicture(RectTransform& rect, const HouseAdFill& fill, float boxWidth, float boxHeight,
                                bool cover) {
    const float w = fill.texture ? static_cast<float>(fill.texture->width()) : 1.0f;
    const float h = fill.texture ? static_cast<float>(fill.texture->height()) : 1.0f;
    const float sx = boxWidth / w, sy = boxHeight / h;
    const float scale = cover ? std::max(sx, sy) : std::min(sx, sy);
    rect.sizeDelta = {w * scale, h * scale};
}

// Reads _fullKind and _duration, so ShowFullScreen sets both before calling. The tree is reused
// between ads: whatever the previous ad changed, such as the CTA's anchors or the pill's colour,
// has to be set again here.
void HouseAdOverlay::LayoutFullScreen(const HouseAdFill& fill) {
    const bool rewarded = _fullKind == Kind::Rewarded;
    _video->SetActive(rewarded);
    _card->SetActive(!rewarded);
    _ctaImage->color = fill.accent;
    _ctaLabel->SetText(Plain(fill.cta));
    auto* cta = _ctaObject->GetComponent<RectTransform>();
    if (rewarded) {
        const Vector2 canvasSize = gameObject().GetComponent<Canvas>()->size();
        FitPicture(*_videoPicture, fill, canvasSize.x, canvasSize.y, true);
        // Update multiplies this base size by the zoom. Scaling the current size instead would
        // compound the zoom frame after frame.
        _pictureBaseW = _videoPicture->sizeDelta.x;
        _pictureBaseH = _videoPicture->sizeDelta.y;
        _videoPicture->anchoredPosition = {0, 0};
        _videoPictureImage->sprite = fill.texture;
        _videoTitle->SetText(Plain(fill.title));
        _progressFill->color = fill.accent;
        _progressFill->fillAmount = 0.0f;
        _countdownPill->color = DIM;
        _earnedColor = fill.accent;
        cta->anchorMin = cta->anchorMax = {0.5f, 0.0f};
        cta->pivot = {0.5f, 0.0f};
        cta->anchoredPosition = {0, 130};
        // No countdown value is -1, so the next SetCountdown always writes its text, even when the
        // last video stopped at the same number.
        _shownCount = -1;
        SetCountdown(static_cast<int>(std::ceil(_duration)));
    } else {
        _cardImage->color = fill.background;
        _cardPicture->sprite = fill.texture;
        FitPicture(*_cardPictureRect, fill, 860, 860, false);
        _cardTitle->SetText(Plain(fill.title));
        _cardBody->SetText(Plain(fill.body));
        cta->anchorMin = cta->anchorMax = {0.5f, 0.5f};
        cta->pivot = {0.5f, 0.5f};
        // The card is 1560 high, so its lower edge lies 780 below the centre. Going up a 70 gap
        // and half the CTA's 160 height puts the button's centre at -630.
        cta->anchoredPosition = {0, -780 + 70 + 80};
    }
}

void HouseAdOverlay::ShowFullScreen(Kind kind, const HouseAdFill& fill, Callbacks callbacks, std::uint64_t owner) {
    // Banner and None are turned away before any state changes, so an ad already up stays.
    if (kind != Kind::Interstitial && kind != Kind::Rewarded) return;
    if (_fullKind != Kind::None) {
        Log::Error("HouseAdOverlay: a full-screen ad was still up; it is closed first");
        // The earlier owner gets its onClosed here, while _full still holds its callbacks.
        Close();
    }
    _fullKind = kind;
    _fullOwner = owner;
    _full = std::move(callbacks);
    // Keeps the timer within 1 to 60 seconds: a fill of 0.2 runs for 1 second, one of 600 for 60.
    _duration = std::clamp(fill.duration, HouseAdFill::MIN_DURATION, HouseAdFill::MAX_DURATION);
    _elapsed = 0.0f;
    _earned = false;
    LayoutFullScreen(fill);
    _fullRoot->SetActive(true);
    // Update reads the back keys through this capture, and Close and OnDestroy give it back.
    scene().input.CaptureKeys(this);
}

// A second banner takes over the strip without any call to the earlier owner, whose later
// HideBanner then does nothing because the owner number no longer matches.
void HouseAdOverlay::ShowBanner(const HouseAdFill& fill, Callbacks callbacks, std::uint64_t owner) {
    _bannerOwner = owner;
    _banner = std::move(callbacks);
    _bannerImage->color = fill.background;
    _bannerPicture->sprite = fill.texture;
    FitPicture(*_bannerPictureRect, fill, 130, 130, false);
    _bannerTitle->SetText(Plain(fill.title));
    _bannerCtaImage->color = fill.accent;
    _bannerCta->SetText(Plain(fill.cta));
    _bannerUp = true;
    _bannerRoot->SetActive(true);
}

void HouseAdOverlay::HideBanner(std::uint64_t owner) {
    if (!_bannerUp || owner != _bannerOwner) return;
    _bannerUp = false;
    _banner = {};
    _bannerPicture->sprite.reset();
    _bannerRoot->SetActive(false);
}

void HouseAdOverlay::Dismiss(std::uint64_t owner) {
    HideBanner(owner);
    if (_fullKind != Kind::None && owner == _fullOwner) {
        // Emptying the callbacks first is what keeps Close silent.
        _full = {};
        Close();
    }
}

HouseAdOverlay::Kind HouseAdOverlay::kind() const {
    if (_fullKind != Kind::None) return _fullKind;
    return _bannerUp ? Kind::Banner : Kind::None;
}

float HouseAdOverlay::secondsLeft() const {
    // An interstitial has no timer that matters, so it answers 0 too.
    if (_fullKind != Kind::Rewarded || _earned) return 0.0f;
    return std::max(0.0f, _duration - _elapsed);
}

void HouseAdOverlay::Close() {
    if (_fullKind == Kind::None) return;
    const bool early = _fullKind == Kind::Rewarded && !_earned;
    // Cleared before the call back: the owner may show the next ad from inside it.
    Callbacks done = std::move(_full);
    // A moved-from std::function has an unspecified value, so the callbacks are emptied
    // explicitly.
    _full = {};
    _fullKind = Kind::None;
    _fullOwner = 0;
    // Lets go of the overlay's share of the texture, which would otherwise last until the next ad
    // replaced it.
    _videoPictureImage->sprite.reset();
    _cardPicture->sprite.reset();
    _fullRoot->SetActive(false);
    // Has to come before onClosed: an ad shown from inside that call captures the keys anew, and a
    // later release would take them away from it.
    scene().input.ReleaseKeys(this);
    if (done.onClosed) done.onClosed(early);
}

void HouseAdOverlay::ClickThrough() {
    if (_fullKind != Kind::None) {
        if (_full.onClick) _full.onClick();
    } else if (_bannerUp && _banner.onClick) {
        _banner.onClick();
    }
}

void HouseAdOverlay::SetCountdown(int seconds) {
    // Update calls this every frame, but the label is touched only when the whole second changes.
    if (seconds == _shownCount) return;
    _shownCount = seconds;
    if (seconds <= 0) {
        _countdown->SetText("Reward earned");
        _countdownPill->color = _earnedColor;
    } else {
        std::snprintf(_countdownText, sizeof(_countdownText), "Reward in %d", seconds);
        _countdown->SetText(_countdownText);
    }
}

void HouseAdOverlay::Update() {
    if (_fullKind == Kind::None) return;
    Input& input = scene().input;
    // The back keys close a rewarded video at any time, and onClosed then reports it as early if
    // the reward is not yet earned.
    if (input.GetCapturedKeyDown(KeyCode::Escape) || input.GetCapturedKeyDown(KeyCode::Z)) {
        Close();
        return;
    }
    if (_fullKind != Kind::Rewarded) return;
    // Unscaled: the game under the video is paused with time scale 0.
    if (!_earned) _elapsed = std::min(_duration, _elapsed + scene().time.unscaledDeltaTime);
    const float t = _duration > 0.0f ? _elapsed / _duration : 1.0f;
    _progressFill->fillAmount = t;
    const float zoom = 1.0f + VIDEO_ZOOM * t;
    // At full progress a picture 1080 wide has grown to 1188, which is 54 more on each side. That
    // covers the sideways drift of 40, so no edge comes into view. Halfway, the zoom is 1.05 and
    // the shift is 20 left and 12.5 up.
    _videoPicture->sizeDelta = {_pictureBaseW * zoom, _pictureBaseH * zoom};
    _videoPicture->anchoredPosition = {-40.0f * t, 25.0f * t};
    // Rounding up shows the second still running: with 5 seconds in all, 0.1 elapsed reads 5, 4.2
    // reads 1, and only the full 5 gives 0 and "Reward earned".
    SetCountdown(static_cast<int>(std::ceil(_duration - _elapsed)));
    if (!_earned && _elapsed >= _duration) {
        // Set before the callback, so the reward is paid once and a close from inside the callback
        // is not early.
        _earned = true;
        SetCountdown(0);
        if (_full.onRewarded) _full.onRewarded();
    }
}

void HouseAdOverlay::OnDestroy() {
    // The scene goes with an ad up: its owner still hears closed, once.
    if (_fullKind != Kind::None) {
        const bool early = _fullKind == Kind::Rewarded && !_earned;
        Callbacks done = std::move(_full);
        _fullKind = Kind::None;
        scene().input.ReleaseKeys(this);
        if (done.onClosed) done.onClosed(early);
    }
    _bannerUp = false;
    // An overlay of a newer scene may already be in _made, and destroying this one must not clear
    // it.
    if (_made == this) _made = nullptr;
}
