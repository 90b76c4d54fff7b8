#include "scene/ProgressBarBuilder.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "track/BackgroundColor.h"
#include "ui/SecondChanceManager.h"

using namespace kit;

namespace {

// Shows a slider's value as the width of its fill image; the Slider itself draws nothing.
class SliderFill : public Component {
public:
    Ref<Slider> slider;
    Ref<UiImage> fill;
    void LateUpdate() override {
        if (slider && fill) fill->fillAmount = slider->value();
    }
};

}  // namespace

LevelProgress& CreateLevelProgress(Scene& scene) {
    GameObject& bar = scene.CreateGameObject("LevelProgress");
    bar.tag = "LevelProgress";
    bar.AddComponent<RectTransform>();
    bar.AddComponent<Slider>();
    return bar.AddComponent<LevelProgress>();
}

void BuildProgressBar(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons) {
    LevelProgress& progress = links.levelProgress;
    GameObject& bar = progress.gameObject();
    bar.transform().SetParent(&root, false);
    auto& rt = *bar.GetComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.5f, 1.0f};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0, -214};  // under the run's score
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
