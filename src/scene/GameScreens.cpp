#include "scene/GameScreens.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "flow/LevelUpViewManager.h"
#include "flow/ResetPlayer.h"
#include "flow/ScoreSystem.h"
#include "flow/SessionScoreManager.h"
#include "online/FBLoginPopup.h"
#include "online/FacebookManager.h"
#include "platform/BoxCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "track/BackgroundColor.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/GuideManager.h"
#include "ui/AnimatingButton.h"
#include "ui/AnimatingToggle.h"
#include "ui/BackButton.h"
#include "ui/ButtonAnimation.h"
#include "ui/GameOverPopup.h"
#include "ui/KeyShortcut.h"
#include "ui/RestartPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"
#include "ui/SessionScorePanel.h"
#include "ui/SoundManager.h"
#include "ui/ToggleButtonAnimation.h"
#include "ui/ToggleButtonSound.h"
#include "ui/ToggleButtonSpriteChanger.h"
#include "ui/UIElementGroup.h"
#include "ui/VibrationManager.h"
#include "ui/VideoLoadingCircle.h"
#include "ui/WaitForBeginPopup.h"

namespace {

Color Hex(unsigned rgb, float a = 1.0f) {
    return Color{static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                 static_cast<float>(rgb & 0xff) / 255.0f, a};
}

// One palette for every screen.
const Color INK = Hex(0xf4f1e6);     // text on dark
const Color MUTED = Hex(0x9fb0e8);   // secondary text
const Color DEEP = Hex(0x0b1024);    // text on bright, dimming layers
const Color CARD = Hex(0x161d38);    // panels
const Color TRACK = Hex(0x3a4470);   // empty bar, switched-off toggles
const Color YELLOW = Hex(0xffd23f);
const Color GREEN = Hex(0x3fd69d);
const Color BLUE = Hex(0x45a6ff);
const Color RED = Hex(0xff5c6e);
constexpr float PILL = 1000.0f;  // a corner radius past half the height rounds the ends fully

// ---- Icons, painted once at load: white on transparent, tinted by the image colour.

using Shape = std::function<bool(float x, float y)>;  // in [0, 1], y down

std::shared_ptr<Texture> Icon(const Shape& inside, int size = 128) {
    auto tex = std::make_shared<Texture>(size, size);
    constexpr int SS = 4;  // samples per axis, for smooth edges
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            int hits = 0;
            for (int sy = 0; sy < SS; ++sy) {
                for (int sx = 0; sx < SS; ++sx) {
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / SS) / static_cast<float>(size);
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / SS) / static_cast<float>(size);
                    if (inside(x, y)) ++hits;
                }
            }
            tex->SetPixel(px, py, Color{1, 1, 1, static_cast<float>(hits) / (SS * SS)});
        }
    }
    tex->MarkDirty();
    return tex;
}

bool Disc(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }
bool Box(float x, float y, float x0, float y0, float x1, float y1) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
// Distance to a segment below half the width: a stroke with round caps.
bool Stroke(float x, float y, float ax, float ay, float bx, float by, float width) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float ex = x - (ax + t * dx), ey = y - (ay + t * dy);
    return ex * ex + ey * ey <= width * width * 0.25f;
}
// An arc of a ring to the right of its centre, within +-halfAngle radians.
bool Arc(float x, float y, float cx, float cy, float r, float width, float halfAngle) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return std::fabs(d - r) <= width * 0.5f && std::fabs(std::atan2(y - cy, x - cx)) <= halfAngle;
}
bool Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    const auto side = [](float px, float py, float qx, float qy, float rx, float ry) {
        return (px - rx) * (qy - ry) - (qx - rx) * (py - ry);
    };
    const float d1 = side(x, y, ax, ay, bx, by), d2 = side(x, y, bx, by, cx, cy), d3 = side(x, y, cx, cy, ax, ay);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

bool Speaker(float x, float y) {
    return Box(x, y, 0.14f, 0.38f, 0.32f, 0.62f) || Triangle(x, y, 0.28f, 0.38f, 0.52f, 0.16f, 0.52f, 0.84f) ||
           Box(x, y, 0.28f, 0.38f, 0.52f, 0.62f);
}
bool Phone(float x, float y) {
    const bool outer = Box(x, y, 0.34f, 0.14f, 0.66f, 0.86f), inner = Box(x, y, 0.41f, 0.22f, 0.59f, 0.72f);
    return (outer && !inner) || Disc(x, y, 0.5f, 0.79f, 0.035f);
}

struct Icons {
    std::shared_ptr<Texture> soundOn, soundOff, vibrationOn, vibrationOff, crown, star, flag, play, ring, soft;
};

Icons MakeIcons() {
    Icons i;
    i.soundOn = Icon([](float x, float y) {
        return Speaker(x, y) || Arc(x, y, 0.5f, 0.5f, 0.17f, 0.07f, 0.8f) || Arc(x, y, 0.5f, 0.5f, 0.31f, 0.07f, 0.8f);
    });
    i.soundOff = Icon([](float x, float y) {
        return Speaker(x, y) || Stroke(x, y, 0.62f, 0.38f, 0.86f, 0.62f, 0.08f) || Stroke(x, y, 0.62f, 0.62f, 0.86f, 0.38f, 0.08f);
    });
    i.vibrationOn = Icon([](float x, float y) {
        return Phone(x, y) || Stroke(x, y, 0.22f, 0.34f, 0.22f, 0.66f, 0.06f) || Stroke(x, y, 0.78f, 0.34f, 0.78f, 0.66f, 0.06f) ||
               Stroke(x, y, 0.1f, 0.4f, 0.1f, 0.6f, 0.06f) || Stroke(x, y, 0.9f, 0.4f, 0.9f, 0.6f, 0.06f);
    });
    i.vibrationOff = Icon([](float x, float y) {
        return (Phone(x, y) && !Stroke(x, y, 0.2f, 0.2f, 0.8f, 0.8f, 0.16f)) || Stroke(x, y, 0.2f, 0.2f, 0.8f, 0.8f, 0.07f);
    });
    i.crown = Icon([](float x, float y) {
        return Box(x, y, 0.16f, 0.62f, 0.84f, 0.78f) || Triangle(x, y, 0.16f, 0.64f, 0.16f, 0.3f, 0.4f, 0.64f) ||
               Triangle(x, y, 0.84f, 0.64f, 0.84f, 0.3f, 0.6f, 0.64f) || Triangle(x, y, 0.3f, 0.64f, 0.5f, 0.2f, 0.7f, 0.64f) ||
               Disc(x, y, 0.16f, 0.27f, 0.06f) || Disc(x, y, 0.84f, 0.27f, 0.06f) || Disc(x, y, 0.5f, 0.17f, 0.06f);
    });
    i.star = Icon([](float x, float y) {
        // A pentagram is the union of the triangles each of its edges makes with the centre.
        float px[5], py[5];
        for (int k = 0; k < 5; ++k) {
            const float a = -1.5708f + static_cast<float>(k) * 1.2566f;
            px[k] = 0.5f + 0.46f * std::cos(a);
            py[k] = 0.55f + 0.46f * std::sin(a);
        }
        for (int k = 0; k < 5; ++k) {
            if (Triangle(x, y, px[k], py[k], px[(k + 2) % 5], py[(k + 2) % 5], 0.5f, 0.55f)) return true;
        }
        return false;
    });
    i.flag = Icon([](float x, float y) {
        return Box(x, y, 0.2f, 0.08f, 0.3f, 0.94f) || Triangle(x, y, 0.3f, 0.1f, 0.3f, 0.56f, 0.88f, 0.33f);
    });
    i.play = Icon([](float x, float y) {
        const bool frame = Box(x, y, 0.08f, 0.22f, 0.92f, 0.78f) && !Box(x, y, 0.15f, 0.29f, 0.85f, 0.71f);
        return frame || Triangle(x, y, 0.4f, 0.36f, 0.4f, 0.64f, 0.64f, 0.5f);
    });
    i.ring = Icon([](float x, float y) {
        const float d = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
        // Three quarters of a ring: the gap shows the turn.
        return std::fabs(d - 0.36f) <= 0.06f && !(x > 0.5f && y < 0.5f);
    });
    i.soft = Texture::SoftCircle(128);
    return i;
}

// ---- Layout helpers. Elements are placed by anchor (fractions of the parent) with their
// pivot in the middle unless said otherwise; sizes and positions in reference units.

RectTransform& Rect(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                    Vector2 pivot = {0.5f, 0.5f}) {
    GameObject& go = scene.CreateGameObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

RectTransform& Full(Scene& scene, const char* name, Transform& parent) {
    RectTransform& rt = Rect(scene, name, parent, {0, 0}, {0, 0}, {0, 0});
    rt.Stretch();
    return rt;
}

// Images drawn over the game never take its taps unless they are controls.
UiImage& Fill(RectTransform& rt, const Color& color, float radius = 0.0f, bool takesPresses = false) {
    auto& img = rt.gameObject().AddComponent<UiImage>();
    img.color = color;
    img.cornerRadius = radius;
    img.raycastTarget = takesPresses;
    return img;
}

UiImage& Picture(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, float size,
                 const std::shared_ptr<Texture>& sprite, const Color& color) {
    UiImage& img = Fill(Rect(scene, name, parent, anchor, position, {size, size}), color);
    img.sprite = sprite;
    return img;
}

Label& Text(Scene& scene, const char* name, Transform& parent, const char* text, Vector2 anchor, Vector2 position, float width,
            float size, const Color& color, Label::Alignment align = Label::Alignment::Center) {
    RectTransform& rt = Rect(scene, name, parent, anchor, position, {width, size * 1.4f});
    auto& label = rt.gameObject().AddComponent<Label>();
    label.SetText(text);
    label.fontSize = size;
    label.color = color;
    label.alignment = align;
    return label;
}

RectTransform& Card(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                    float alpha = 0.92f) {
    RectTransform& rt = Rect(scene, name, parent, anchor, position, size);
    Fill(rt, Color{CARD.r, CARD.g, CARD.b, alpha}, 48.0f);
    return rt;
}

UIElementGroup& Group(GameObject& go, float show, float hide, const Vector3& hiddenScale = Vector3(1.0f)) {
    auto& group = go.AddComponent<UIElementGroup>();
    group.showDuration = show;
    group.hideDuration = hide;
    group.hiddenScale = hiddenScale;
    group.shownScale = Vector3(1.0f);
    return group;
}

// A pill button with a centred caption that shrinks a little under the finger.
AnimatingButton& PillButton(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                            const Color& color, const char* caption, float captionSize, const Color& captionColor) {
    RectTransform& rt = Rect(scene, name, parent, anchor, position, size);
    Fill(rt, color, PILL, true);
    auto& button = rt.gameObject().AddComponent<AnimatingButton>();
    rt.gameObject().AddComponent<ButtonAnimation>().newScale = 0.94f;
    Text(scene, "Caption", rt.transform(), caption, {0.5f, 0.5f}, {0, 0}, size.x, captionSize, captionColor);
    return button;
}

// A round menu button with an icon, or a caption when it has none.
GameObject& RoundButton(Scene& scene, const char* name, Transform& parent, Vector2 position, const char* caption) {
    RectTransform& rt = Rect(scene, name, parent, {0.5f, 0}, position, {150, 150});
    Fill(rt, Color{CARD.r, CARD.g, CARD.b, 0.92f}, PILL, true);
    rt.gameObject().AddComponent<AnimatingButton>();
    rt.gameObject().AddComponent<ButtonAnimation>().newScale = 0.92f;
    Text(scene, "Caption", rt.transform(), caption, {0.5f, 0.5f}, {0, 0}, 150, 34, INK);
    return rt.gameObject();
}

// A looping gentle pulse of a prompt's size, on unscaled time.
void Pulse(GameObject& go, float period) {
    auto& anim = go.AddComponent<UiAnimator>();
    anim.AddClip("Pulse", period);
    anim.AddTrack("Pulse", UiAnimator::Property::Scale,
                  FloatCurve({Keyframe{0.0f, 1.0f}, Keyframe{period * 0.5f, 1.06f}, Keyframe{period, 1.0f}}));
    anim.onFinished.Subscribe([&anim](std::string_view) { anim.SetTrigger("Pulse"); });
    anim.SetTrigger("Pulse");
}

// Shows a slider's value as the width of its fill image; the Slider itself draws nothing.
class SliderFill : public Component {
public:
    Ref<Slider> slider;
    Ref<UiImage> fill;
    void LateUpdate() override {
        if (slider && fill) fill->fillAmount = slider->value();
    }
};

// ---- The screens.

void BuildProgressBar(Scene& scene, const ScreenLinks& links, Transform& root, const Icons& icons) {
    LevelProgress& progress = links.levelProgress;
    GameObject& bar = progress.gameObject();
    bar.transform().SetParent(&root, false);
    auto& rt = *bar.GetComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.5f, 1.0f};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, -150};
    rt.sizeDelta = {600, 40};
    Fill(rt, Color{DEEP.r, DEEP.g, DEEP.b, 0.6f}, PILL);
    // The bar shows progress only: taps on it still steer the snake.
    auto& group = bar.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    group.interactable = false;
    Slider& slider = *bar.GetComponent<Slider>();
    slider.interactable = false;
    RectTransform& fillRect = Full(scene, "Fill", bar.transform());
    fillRect.sizeDelta = {-12, -12};
    UiImage& fill = Fill(fillRect, YELLOW, PILL);
    fill.fillAmount = 0.0f;
    auto& filler = bar.AddComponent<SliderFill>();
    filler.slider = &slider;
    filler.fill = &fill;

    // The best level score of earlier runs: a flag standing on the bar, moved along it by
    // its x anchors.
    RectTransform& flag = Rect(scene, "BestFlag", bar.transform(), {0.0f, 0.5f}, {12, 4}, {56, 64}, {0.25f, 0.0f});
    Fill(flag, Hex(0xff6b6b)).sprite = icons.flag;
    flag.gameObject().SetActive(false);

    struct End {
        const char* name;
        const char* tag;
        float anchorX;
        Color background, text;
    };
    progress.defaultProgressColor = BLUE;
    for (const End& e : {End{"CurrentLevel", "CurrentLevelText", 0.0f, YELLOW, DEEP}, End{"NextLevel", "NextLevelText", 1.0f, BLUE, Color::White()}}) {
        RectTransform& pill = Rect(scene, e.name, bar.transform(), {e.anchorX, 0.5f}, {0, 0}, {124, 124});
        Fill(pill, Color{DEEP.r, DEEP.g, DEEP.b, 0.85f}, PILL);
        RectTransform& inner = Full(scene, "Background", pill.transform());
        inner.sizeDelta = {-16, -16};
        UiImage& background = Fill(inner, e.background, PILL);
        Label& label = Text(scene, "Number", pill.transform(), "1", {0.5f, 0.5f}, {0, 0}, 124, 58, e.text);
        label.gameObject().tag = e.tag;
        if (e.anchorX == 0.0f) {
            progress.currentLevelText = &label;
        } else {
            progress.nextLevelText = &label;
            progress.nextLevelBackgound = &background;
            label.SetText("2");
        }
    }
    progress.flagObject = &flag.gameObject();
    progress.backgroundColor = links.backgroundColor;
    progress.playerController = &links.controller;
    progress._levelManager = &links.levelManager;
    progress._secondChanceManager = &links.secondChance;
    progress._gameState = &links.gameState;
    // About three quarters of a second down to the freeze, half a second back up; the
    // steps are per frame because the time scale they drive also scales frame time.
    progress.fadeInStep = 1.0f / 45.0f;
    progress.fadeOutStep = 1.0f / 30.0f;
    progress.levelUpFadeIn = FloatCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    progress.levelUpFadeOut = FloatCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
}

void BuildLevelUpPopup(Scene& scene, LevelProgress& progress, Transform& root) {
    RectTransform& screen = Full(scene, "LevelUpPopup", root);
    Fill(screen, Color{DEEP.r, DEEP.g, DEEP.b, 0.5f}, 0.0f, true);
    UIElementGroup& group = Group(screen.gameObject(), 0.3f, 0.25f);
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 80}, {820, 760});
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", c, "LEVEL", {0.5f, 1}, {0, -140}, 760, 64, MUTED);
    progress.levelNumberText = &Text(scene, "LevelNumber", c, "1", {0.5f, 0.5f}, {0, 60}, 760, 230, YELLOW);
    Text(scene, "Completed", c, "<b>COMPLETED</b>", {0.5f, 0.5f}, {0, -120}, 760, 84, INK);
    AnimatingButton& next = PillButton(scene, "ContinueButton", c, {0.5f, 0}, {0, 130}, {520, 140}, GREEN, "<b>CONTINUE</b>", 60, DEEP);
    next.onClick.Subscribe(&progress, &LevelProgress::OnNextLevelButtonClickEditor);
    next.gameObject().AddComponent<KeyShortcut>();
    progress.levelUpPopup = &group;
    screen.gameObject().SetActive(false);
}

// A toggle of the menu: a round button whose icon shows the setting.
AnimatingToggle& SettingToggle(Scene& scene, const char* name, Transform& parent, Vector2 position, SoundManager& sound,
                               const std::shared_ptr<Texture>& on, const std::shared_ptr<Texture>& off) {
    RectTransform& rt = Rect(scene, name, parent, {0.5f, 0}, position, {150, 150});
    Fill(rt, Color{CARD.r, CARD.g, CARD.b, 0.92f}, PILL, true);
    GameObject& go = rt.gameObject();
    auto& toggle = go.AddComponent<AnimatingToggle>();
    toggle.SetIsOn(true, false);
    auto& press = go.AddComponent<ToggleButtonAnimation>();
    press.toggleButton = &toggle;
    press.newScale = 0.92f;
    auto& click = go.AddComponent<ToggleButtonSound>();
    click.soundManager = &sound;
    click.toggleButton = &toggle;
    UiImage& icon = Picture(scene, "Icon", rt.transform(), {0.5f, 0.5f}, {0, 0}, 104, on, INK);
    auto& picture = go.AddComponent<ToggleButtonSpriteChanger>();
    picture.toggleButton = &toggle;
    picture.target = &icon;
    picture.onState = on;
    picture.offState = off;
    return toggle;
}

// A label pill that points out the login button the first time (the hint manager shows it).
GameObject& LoginHint(Scene& scene, const char* name, Transform& parent, Vector2 position) {
    RectTransform& rt = Rect(scene, name, parent, {0.5f, 0}, position, {460, 84});
    Fill(rt, YELLOW, PILL);
    Text(scene, "Text", rt.transform(), "<b>LOG IN FOR THE TOP 10</b>", {0.5f, 0.5f}, {0, 0}, 460, 36, DEEP);
    rt.gameObject().SetActive(false);
    return rt.gameObject();
}

void BestRow(Scene& scene, Transform& parent, Vector2 anchor, Vector2 position, const Icons& icons, Ref<GameObject>& newIcon,
             Ref<GameObject>& regularIcon, Ref<Label>& number) {
    RectTransform& row = Rect(scene, "Best", parent, anchor, position, {520, 120});
    Fill(row, Color{DEEP.r, DEEP.g, DEEP.b, 0.55f}, PILL);
    Transform& r = row.transform();
    newIcon = &Picture(scene, "NewBestIcon", r, {0, 0.5f}, {70, 2}, 84, icons.crown, YELLOW).gameObject();
    regularIcon = &Picture(scene, "BestIcon", r, {0, 0.5f}, {70, 0}, 76, icons.star, MUTED).gameObject();
    newIcon->SetActive(false);
    Text(scene, "Caption", r, "BEST", {0, 0.5f}, {210, 0}, 160, 40, MUTED, Label::Alignment::Left);
    number = &Text(scene, "Score", r, "0", {1, 0.5f}, {-190, 0}, 300, 64, INK, Label::Alignment::Right);
}

RestartPopup& BuildStartScreen(Scene& scene, const ScreenLinks& links, Transform& root, const Icons& icons, GameScreens& out) {
    RectTransform& screen = Full(scene, "StartScreen", root);
    auto& popup = screen.gameObject().AddComponent<RestartPopup>();
    popup.sessionScoreManager = out.sessionScoreManager;

    RectTransform& main = Full(scene, "Main", screen.transform());
    popup.uiElementGroup = &Group(main.gameObject(), 0.3f, 0.25f);
    Transform& m = main.transform();
    RectTransform& area = Full(scene, "TapArea", m);
    Fill(area, Color{DEEP.r, DEEP.g, DEEP.b, 0.35f}, 0.0f, true);
    popup.tapArea = &area.gameObject().AddComponent<Button>();

    RectTransform& title = Card(scene, "TitleCard", m, {0.5f, 1}, {0, -480}, {860, 330}, 0.88f);
    Transform& t = title.transform();
    Fill(Rect(scene, "Accent", t, {0.5f, 1}, {0, -36}, {200, 10}), YELLOW, PILL);
    Text(scene, "Title", t, "<b>PELMORA</b>", {0.5f, 0.5f}, {0, 30}, 820, 140, INK);
    Text(scene, "Subtitle", t, "<color=#FFD23F>swing</color> through the line", {0.5f, 0.5f}, {0, -90}, 820, 46, MUTED);
    BestRow(scene, m, {0.5f, 1}, {0, -760}, icons, popup.newBestScoreIcon, popup.regularBestScoreIcon, popup.bestScore);

    AnimatingButton& play = PillButton(scene, "TapToPlay", m, {0.5f, 0}, {0, 560}, {640, 140}, GREEN, "<b>TAP TO PLAY</b>", 64, DEEP);
    play.onClick.Subscribe([&popup] {
        if (popup.isShown()) popup.onTap.Invoke();
    });
    Pulse(play.gameObject(), 1.4f);

    // The menu: the two settings, and the buttons whose screens come later (inactive).
    RectTransform& menu = Full(scene, "MenuButtons", screen.transform());
    popup.menuButtonsGroup = &Group(menu.gameObject(), 0.3f, 0.2f);
    Transform& u = menu.transform();
    AnimatingToggle& sound = SettingToggle(scene, "SoundButton", u, {-110, 270}, links.sound, icons.soundOn, icons.soundOff);
    AnimatingToggle& vibration =
        SettingToggle(scene, "VibrationButton", u, {110, 270}, links.sound, icons.vibrationOn, icons.vibrationOff);
    links.sound.soundToggleButton = &sound;
    links.vibration.vibrationToggleButton = &vibration;
    out.soundToggle = &sound;
    out.vibrationToggle = &vibration;
    out.skinsButton = &RoundButton(scene, "SkinsButton", u, {-330, 270}, "<b>SKINS</b>");
    out.leaderboardButton = &RoundButton(scene, "LeaderboardButton", u, {330, 270}, "<b>TOP</b>");
    out.loginButton = &RoundButton(scene, "LoginButton", u, {-220, 100}, "<b>LOGIN</b>");
    out.rateUsButton = &RoundButton(scene, "RateUsButton", u, {0, 100}, "<b>RATE</b>");
    out.privacyButton = &RoundButton(scene, "PrivacyButton", u, {220, 100}, "<b>INFO</b>");
    for (GameObject* b : {out.skinsButton, out.leaderboardButton, out.loginButton, out.rateUsButton, out.privacyButton}) b->SetActive(false);
    // The login button pulses while its hint is up.
    out.loginButton->AddComponent<UiAnimator>().SetEnabled(false);
    links.guide.fbBtn = out.loginButton;
    links.guide.fbGuide = &LoginHint(scene, "LoginGuide", u, {-220, 430});
    links.guide.fbRightGuide = &LoginHint(scene, "LoginGuideRight", u, {220, 430});

    links.controller.restartPopup = &popup;
    popup.onTap.Subscribe(&links.controller, &PlayerController::OnFirstTouch);
    links.reset.restartPopup = &popup;
    return popup;
}

void BuildScorePanel(Scene& scene, const ScreenLinks& links, Transform& root, const Icons& icons, GameScreens& out) {
    RectTransform& panel = Rect(scene, "SessionScorePanel", root, {0.5f, 1}, {0, -300}, {600, 180});
    auto& group = Group(panel.gameObject(), 0.25f, 0.15f);
    Transform& p = panel.transform();
    Label& score = Text(scene, "Score", p, "0", {0.5f, 0.5f}, {0, 0}, 600, 140, INK);
    RectTransform& best = Rect(scene, "BestIcon", p, {0.5f, 0.5f}, {230, 30}, {130, 56});
    Fill(best, YELLOW, PILL);
    Picture(scene, "Crown", best.transform(), {0, 0.5f}, {30, 2}, 44, icons.crown, DEEP);
    Text(scene, "Caption", best.transform(), "<b>BEST</b>", {1, 0.5f}, {-42, 0}, 80, 28, DEEP);
    best.gameObject().SetActive(false);
    auto& component = panel.gameObject().AddComponent<SessionScorePanel>();
    component._uiElementGroup = &group;
    component._sessionScoreManager = out.sessionScoreManager;
    component._regularScoreIcon = &best.gameObject();
    component._gameState = &links.gameState;
    component._scoreText = &score;
    out.scorePanel = &component;
}

void BuildGuides(Scene& scene, const ScreenLinks& links, Transform& root, const Icons& icons) {
    GuideManager& guide = links.guide;
    RectTransform& guides = Full(scene, "Guides", root);
    Transform& g = guides.transform();
    // The hints wait for a tap that the head controller takes, so nothing here takes presses.
    UiImage& dim = Fill(Full(scene, "GuideBackground", g), Color{DEEP.r, DEEP.g, DEEP.b, 0.6f});
    guide.background = &dim;

    UiImage& blockLight = Picture(scene, "BlockLight", g, {0.5f, 0.5f}, {0, 0}, 420, icons.soft, Color{1, 1, 1, 0.5f});
    guide.blockLight = &blockLight;
    // Placed by its bottom-left corner at half the block's x, so a block in the middle of
    // the screen gets the card centred over it.
    RectTransform& blockText = Card(scene, "BlockGuide", g, {0.5f, 0.5f}, {0, 0}, {540, 250});
    blockText.pivot = {0.0f, 0.0f};
    Text(scene, "Line1", blockText.transform(), "THIS BLOCK COSTS", {0.5f, 1}, {0, -52}, 520, 40, INK);
    guide.socreText = &Text(scene, "Number", blockText.transform(), "0", {0.5f, 0.5f}, {0, -4}, 520, 96, YELLOW);
    Text(scene, "Line2", blockText.transform(), "tap to go on", {0.5f, 0}, {0, 40}, 520, 32, MUTED);
    guide.blockText = &blockText.gameObject();

    UiImage& eatLight = Picture(scene, "EatLight", g, {0.5f, 0.5f}, {0, 0}, 320, icons.soft, Color{1, 1, 1, 0.5f});
    guide.eatLight = &eatLight;
    RectTransform& eatText = Card(scene, "EatGuide", g, {0.5f, 0.5f}, {0, 0}, {640, 200});
    eatText.pivot = {0.5f, 0.0f};
    Text(scene, "Line1", eatText.transform(), "<b>EAT BALLS TO GROW</b>", {0.5f, 0.5f}, {0, 28}, 620, 48, INK);
    Text(scene, "Line2", eatText.transform(), "tap to go on", {0.5f, 0.5f}, {0, -44}, 620, 32, MUTED);
    guide.eatText = &eatText.gameObject();

    RectTransform& line = Rect(scene, "RedLineHighlight", g, {0.5f, 0.5f}, {0, 0}, {1080, 60});
    Fill(line, Color{RED.r, RED.g, RED.b, 0.25f}, PILL);
    Fill(Rect(scene, "Core", line.transform(), {0.5f, 0.5f}, {0, 0}, {1000, 12}), RED, PILL);
    guide.line = &line.gameObject();
    RectTransform& redText = Card(scene, "RedLineGuide", g, {0.5f, 0.5f}, {0, 0}, {860, 200});
    Text(scene, "Line1", redText.transform(), "<b>DON'T FALL BELOW THE <color=#FF5C6E>RED LINE</color></b>", {0.5f, 0.5f},
         {0, 28}, 840, 44, INK);
    Text(scene, "Line2", redText.transform(), "tap to go on", {0.5f, 0.5f}, {0, -44}, 840, 32, MUTED);
    guide.redLineGuide = &redText.gameObject();

    for (GameObject* go : {&dim.gameObject(), &blockLight.gameObject(), &blockText.gameObject(), &eatLight.gameObject(),
                           &eatText.gameObject(), &line.gameObject(), &redText.gameObject()}) {
        go->SetActive(false);
    }
}

// A yellow burst of particles riding with the camera holder, y above its middle, just in
// front of the track.
ParticleSystem& Burst(Scene& scene, const char* name, GameObject& holder, float y, int count, float speed, float size,
                      float lifetime) {
    GameObject& burst = scene.CreateGameObject(name, &holder.transform());
    burst.transform().localPosition = Vector3(0.0f, y, -holder.transform().localPosition.z - 1.0f);
    auto& particles = burst.AddComponent<ParticleSystem>();
    particles.maxParticles = count;
    particles.burstCount = count;
    particles.startSpeed = speed;
    particles.startSize = size;
    particles.startLifetime = lifetime;
    particles.startColor = YELLOW;
    particles.sortingOrder = 8;
    return particles;
}

void BuildGameOverScreen(Scene& scene, const ScreenLinks& links, Transform& root, const Icons& icons, GameScreens& out) {
    RectTransform& screen = Full(scene, "GameOverScreen", root);
    GameObject& go = screen.gameObject();
    UIElementGroup& group = Group(go, 0.3f, 0.2f);
    auto& popup = go.AddComponent<GameOverPopup>();
    Transform& s = screen.transform();
    // Anywhere on the screen goes on to the next game.
    RectTransform& area = Full(scene, "TapArea", s);
    Fill(area, Color{DEEP.r, DEEP.g, DEEP.b, 0.6f}, 0.0f, true);
    area.gameObject().AddComponent<Button>().onClick.Subscribe(&popup, &GameOverPopup::OnClick);
    area.gameObject().AddComponent<KeyShortcut>();

    RectTransform& card = Card(scene, "Card", s, {0.5f, 0.5f}, {0, 170}, {900, 860});
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), RED, PILL);
    Text(scene, "Title", c, "<b>GAME OVER</b>", {0.5f, 1}, {0, -140}, 860, 110, RED);
    popup._completedPercente = &Text(scene, "Completed", c, "0% COMPLETED", {0.5f, 1}, {0, -270}, 860, 56, YELLOW);
    // The one-time hint on the completion line: a frame round it and a line under it.
    RectTransform& frame = Rect(scene, "LevelScoreGuide", c, {0.5f, 1}, {0, -270}, {600, 96});
    Fill(frame, Color{YELLOW.r, YELLOW.g, YELLOW.b, 0.16f}, PILL);
    popup._levelScoreGuide = &frame.gameObject();
    Label& hint = Text(scene, "LevelScoreGuideText", c, "how far you got in this level", {0.5f, 1}, {0, -350}, 860, 34, MUTED);
    popup.scoreGuideText = &hint.gameObject();
    frame.gameObject().SetActive(false);
    hint.gameObject().SetActive(false);

    Fill(Rect(scene, "Divider", c, {0.5f, 0.5f}, {0, 20}, {700, 4}), Color{MUTED.r, MUTED.g, MUTED.b, 0.25f}, PILL);
    Text(scene, "ScoreCaption", c, "SCORE", {0.5f, 0.5f}, {0, -40}, 860, 40, MUTED);
    popup._currentScore = &Text(scene, "Score", c, "0", {0.5f, 0.5f}, {0, -150}, 860, 170, INK);
    BestRow(scene, c, {0.5f, 0}, {0, 110}, icons, popup._newBestScoreIcon, popup._regularBestScoreIcon, popup._bestScore);
    Label& rating = Text(scene, "Rating", s, "", {0.5f, 0.5f}, {0, -340}, 1040, 32, YELLOW);
    rating.gameObject().SetActive(false);
    popup.ratingText = &rating;

    AnimatingButton& again = PillButton(scene, "Continue", s, {0.5f, 0}, {0, 420}, {660, 140}, GREEN, "<b>TAP TO CONTINUE</b>", 60, DEEP);
    again.onClick.Subscribe(&popup, &GameOverPopup::OnClick);
    Pulse(again.gameObject(), 1.4f);

    RectTransform& menu = Full(scene, "MenuButtons", s);
    popup.menuButtons = &Group(menu.gameObject(), 0.3f, 0.2f);
    GameObject& skins = RoundButton(scene, "SkinsButton", menu.transform(), {-110, 200}, "<b>SKINS</b>");
    GameObject& top = RoundButton(scene, "LeaderboardButton", menu.transform(), {110, 200}, "<b>TOP</b>");
    skins.SetActive(false);
    top.SetActive(false);

    // The top-ten celebration goes off on the track behind the screen's upper half.
    ParticleSystem& explosion = Burst(scene, "TopTenExplosion", links.holder, 3.0f, 160, 9.0f, 0.35f, 1.2f);
    explosion.gameObject().SetActive(false);
    popup._explosion = &explosion;

    popup.scoreSystem = &links.scoreSystem;
    popup._sessionScoreManager = out.sessionScoreManager;
    popup._soundManager = &links.sound;
    popup._vibrationManager = &links.vibration;
    popup._uiElementGroup = &group;

    // The invitation to log in for a top-ten place.
    RectTransform& dialog = Full(scene, "FBLoginPopup", root);
    Fill(dialog, Color{DEEP.r, DEEP.g, DEEP.b, 0.7f}, 0.0f, true);
    auto& login = dialog.gameObject().AddComponent<FBLoginPopup>();
    RectTransform& box = Card(scene, "Card", dialog.transform(), {0.5f, 0.5f}, {0, 0}, {1040, 620}, 0.97f);
    Transform& b = box.transform();
    Text(scene, "Title", b, "<b>TOP 10!</b>", {0.5f, 1}, {0, -120}, 1000, 100, YELLOW);
    Label& message = Text(scene, "Message", b, "", {0.5f, 0.5f}, {0, 30}, 920, 44, INK);
    message.wrap = true;  // the invitation runs to four lines
    message.gameObject().GetComponent<RectTransform>()->sizeDelta.y = 280.0f;
    login.ratingText = &message;
    AnimatingButton& loginButton = PillButton(scene, "LoginButton", b, {0.5f, 0}, {0, 250}, {520, 130}, BLUE, "<b>LOG IN</b>", 56, DEEP);
    loginButton.gameObject().SetActive(false);
    AnimatingButton& decline = PillButton(scene, "DeclineButton", b, {0.5f, 0}, {0, 100}, {420, 110}, TRACK, "<b>NOT NOW</b>", 44, INK);
    decline.onClick.Subscribe(&popup, &GameOverPopup::HideFBLoginPopup);
    dialog.gameObject().SetActive(false);
    popup.fBLoginPopup = &login;
    out.loginPopup = &login;

    // The reset shows and hides the screen and takes its OnClickEvent.
    links.reset.gameOverPopup = &popup;
    go.SetActive(false);
    out.gameOverPopup = &popup;
}

void BuildSecondChance(Scene& scene, const ScreenLinks& links, Transform& root, const Icons& icons, GameScreens& out) {
    RectTransform& screen = Full(scene, "SecondChancePopup", root);
    Fill(screen, Color{DEEP.r, DEEP.g, DEEP.b, 0.65f}, 0.0f, true);
    auto& popup = screen.gameObject().AddComponent<SecondChancePopup>();
    RectTransform& card = Card(scene, "Card", screen.transform(), {0.5f, 0.5f}, {0, 60}, {860, 900});
    popup.uiElementGroup = &Group(card.gameObject(), 0.3f, 0.2f, Vector3(0.85f, 0.85f, 1.0f));
    Transform& c = card.transform();
    Fill(Rect(scene, "Accent", c, {0.5f, 1}, {0, -40}, {200, 10}), GREEN, PILL);
    Text(scene, "Title", c, "<b>CONTINUE?</b>", {0.5f, 1}, {0, -150}, 820, 110, INK);
    Text(scene, "Subtitle", c, "watch a video to keep your snake", {0.5f, 1}, {0, -260}, 820, 40, MUTED);

    RectTransform& watch = Rect(scene, "WatchButton", c, {0.5f, 0.5f}, {0, -20}, {600, 180});
    Fill(watch, TRACK, PILL, true);
    watch.gameObject().AddComponent<AnimatingButton>().onClick.Subscribe(&popup, &SecondChancePopup::WatchVideoClicked);
    watch.gameObject().AddComponent<ButtonAnimation>().newScale = 0.95f;
    RectTransform& fillRect = Full(scene, "Fill", watch.transform());
    popup.buttonImage = &Fill(fillRect, GREEN, PILL);
    popup.videoImage = &Picture(scene, "VideoIcon", watch.transform(), {0, 0.5f}, {110, 0}, 110, icons.play, DEEP);
    UiImage& loading = Picture(scene, "LoadingIcon", watch.transform(), {0, 0.5f}, {110, 0}, 96, icons.ring, INK);
    loading.gameObject().AddComponent<VideoLoadingCircle>();
    popup.loadingImage = &loading;
    Text(scene, "Caption", watch.transform(), "<b>REVIVE</b>", {0.5f, 0.5f}, {50, 0}, 400, 70, INK);

    Text(scene, "Reward", c, "+4 segments", {0.5f, 0.5f}, {0, -170}, 820, 40, YELLOW);
    AnimatingButton& skip = PillButton(scene, "SkipButton", c, {0.5f, 0}, {0, 110}, {420, 110}, Color{0, 0, 0, 0}, "NO THANKS", 44, MUTED);
    skip.onClick.Subscribe(&popup, &SecondChancePopup::BackClicked);
    skip.gameObject().SetActive(false);
    popup.skipBtn = &skip.gameObject();
    popup.adsManager = out.adsManager;
    popup.duration = 5.0f;
    screen.gameObject().SetActive(false);
    out.secondChancePopup = &popup;

    RectTransform& wait = Full(scene, "WaitForBeginPopup", root);
    Fill(wait, Color{DEEP.r, DEEP.g, DEEP.b, 0.35f});
    Text(scene, "Caption", wait.transform(), "GET READY", {0.5f, 0.5f}, {0, 330}, 1000, 60, MUTED);
    auto& countdown = wait.gameObject().AddComponent<WaitForBeginPopup>();
    countdown.countDownText = &Text(scene, "Count", wait.transform(), "3", {0.5f, 0.5f}, {0, 40}, 1000, 420, INK);
    wait.gameObject().SetActive(false);
    out.waitForBeginPopup = &countdown;

    SecondChanceManager& manager = links.secondChance;
    manager.gameState = &links.gameState;
    manager.secondChancePopup = &popup;
    manager.waitForBeginPopup = &countdown;
    manager.playerScoreComponent = &links.headScore;
    manager.playerController = &links.controller;
    manager.playerLiveCalculator = &links.live;
    manager.resetPlayer = &links.reset;
    manager._adsManager = out.adsManager;
    manager.scoreSystem = &links.scoreSystem;
    manager.levelManager = &links.levelManager;
}

void BuildFinishLine(Scene& scene, const ScreenLinks& links, const Icons& icons, GameScreens& out) {
    const float width = links.trackHalfWidth * 2.0f;
    GameObject& line = scene.CreateGameObject("FinishLine");
    line.transform().localPosition = Vector3(0.0f, 0.0f, 0.7f);  // just above the floor
    // A chequered band with a glow, across both lanes.
    auto checker = Texture::Checker(64, 8, Color::White(), Hex(0x1d2545));
    checker->linearFilter = false;
    auto& band = line.AddComponent<SpriteRenderer>();
    band.sprite = checker;
    band.size = Vector2(width, 1.0f);
    band.sortingOrder = 2;
    GameObject& glow = scene.CreateGameObject("Glow", &line.transform());
    glow.transform().localPosition = Vector3(0.0f, 0.0f, 0.01f);
    auto& glowSprite = glow.AddComponent<SpriteRenderer>();
    glowSprite.sprite = icons.soft;
    glowSprite.color = Color{YELLOW.r, YELLOW.g, YELLOW.b, 0.55f};
    glowSprite.size = Vector2(width + 2.0f, 3.0f);
    glowSprite.sortingOrder = 1;
    GameObject& trigger = scene.CreateGameObject("Trigger", &line.transform());
    trigger.tag = "FinishLine";
    trigger.AddComponent<BoxCollider2D>().size = Vector2(width, 0.6f);
    line.SetActive(false);

    // The level-up burst rides with the camera, in the middle of the view.
    ParticleSystem& particle = Burst(scene, "LevelUpParticle", links.holder, 0.0f, 200, 10.0f, 0.4f, 1.3f);
    particle.drag = 2.5f;

    auto& view = links.gameManager.AddComponent<LevelUpViewManager>();
    view._soundManager = &links.sound;
    view._levelManager = &links.levelManager;
    view._finishLine = &line;
    view._playerLiveCalculator = &links.live;
    view._levelUpParticle = &particle;
    view._cameraHolder = &links.holder.transform();
    out.levelUpViewManager = &view;
    out.finishLine = &line;
    out.levelUpParticle = &particle;
}

}  // namespace

LevelProgress& CreateLevelProgress(Scene& scene) {
    GameObject& bar = scene.CreateGameObject("LevelProgress");
    bar.tag = "LevelProgress";
    bar.AddComponent<RectTransform>();
    bar.AddComponent<Slider>();
    return bar.AddComponent<LevelProgress>();
}

GameScreens BuildGameScreens(Scene& scene, const ScreenLinks& links) {
    GameScreens out;
    const Icons icons = MakeIcons();

    // The services the screens read.
    out.adsManager = &scene.CreateGameObject("AdsManager").AddComponent<AdsManager>();
    out.facebookManager = &scene.CreateGameObject("FacebookManager").AddComponent<FacebookManager>();
    out.sessionScoreManager = &scene.CreateGameObject("SessionScoreManager").AddComponent<SessionScoreManager>();
    out.sessionScoreManager->_levelManager = &links.levelManager;
    out.sessionScoreManager->_gameState = &links.gameState;

    GameObject& canvasObject = scene.CreateGameObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    out.canvas = &canvasObject.AddComponent<Canvas>();
    canvasObject.AddComponent<BackButton>();  // the device back key for the panels
    out.canvas->sortingOrder = 10;
    Transform& root = canvasObject.transform();

    // Back to front: what is always up, the hints over the game, then the screens and
    // the popups over them.
    BuildProgressBar(scene, links, root, icons);
    out.levelProgress = &links.levelProgress;
    BuildScorePanel(scene, links, root, icons, out);
    BuildGuides(scene, links, root, icons);
    out.startScreen = &BuildStartScreen(scene, links, root, icons, out);
    BuildGameOverScreen(scene, links, root, icons, out);
    BuildSecondChance(scene, links, root, icons, out);
    BuildLevelUpPopup(scene, links.levelProgress, root);
    BuildFinishLine(scene, links, icons, out);
    return out;
}
