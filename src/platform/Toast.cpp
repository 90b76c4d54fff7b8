#include "platform/Toast.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"

namespace {

constexpr int SORTING_ORDER = 2000;  // over the ad overlay and the login dialog
constexpr float FADE_SECONDS = 0.35f;
constexpr Color PILL{0.08f, 0.09f, 0.12f, 0.92f};

std::string g_current;

// The toast's canvas in one scene: a pill near the bottom that fades out on unscaled
// time. Made at the first Show in a scene and kept (hidden) for later ones.
class ToastView final : public Component {
public:
    static ToastView* made;

    static ToastView& Ensure(Scene& scene) {
        if (made && &made->scene() == &scene) return *made;
        GameObject& go = scene.CreateGameObject("Toast");
        go.SetActive(false);
        go.AddComponent<Canvas>().sortingOrder = SORTING_ORDER;
        ToastView& view = go.AddComponent<ToastView>();
        made = &view;
        view.Build();
        go.SetActive(true);
        return view;
    }

    void Show(const std::string& text) {
        _label->SetText(text);
        // The pill hugs the text: about half an em per character, within the screen.
        const float width = std::clamp(static_cast<float>(_label->plain().size()) * 26.0f + 120.0f, 300.0f, 1000.0f);
        _pillRect->sizeDelta = {width, 120};
        _elapsed = 0.0f;
        _group->alpha = 1.0f;
        _pill->SetActive(true);
        _up = true;
    }

    void Update() override {
        if (!_up) return;
        _elapsed += scene().time.unscaledDeltaTime;
        const float left = Toast::SHOW_SECONDS - _elapsed;
        _group->alpha = std::clamp(left / FADE_SECONDS, 0.0f, 1.0f);
        if (left <= 0.0f) {
            _pill->SetActive(false);
            _up = false;
            g_current.clear();
        }
    }

    void OnDestroy() override {
        // A toast up when its scene goes is gone with it.
        if (_up) g_current.clear();
        if (made == this) made = nullptr;
    }

private:
    void Build() {
        _pill = &scene().CreateGameObject("ToastPill", &transform());
        _pillRect = &_pill->AddComponent<RectTransform>();
        _pillRect->anchorMin = _pillRect->anchorMax = {0.5f, 0.0f};
        _pillRect->pivot = {0.5f, 0.0f};
        _pillRect->anchoredPosition = {0, 260};
        _pillRect->sizeDelta = {600, 120};
        auto& image = _pill->AddComponent<UiImage>();
        image.color = PILL;
        image.cornerRadius = 60.0f;
        image.raycastTarget = false;  // a toast never takes a tap
        _group = &_pill->AddComponent<CanvasGroup>();
        _group->blocksRaycasts = false;
        GameObject& text = scene().CreateGameObject("ToastText", &_pill->transform());
        auto& trt = text.AddComponent<RectTransform>();
        trt.anchorMin = {0, 0};
        trt.anchorMax = {1, 1};
        _label = &text.AddComponent<Label>();
        _label->richText = false;
        _label->fontSize = 46.0f;
        _label->color = Color::White();
        _pill->SetActive(false);
    }

    GameObject* _pill = nullptr;
    RectTransform* _pillRect = nullptr;
    CanvasGroup* _group = nullptr;
    Label* _label = nullptr;
    float _elapsed = 0.0f;
    bool _up = false;  // not read from _pill: on unload the children go first
};

ToastView* ToastView::made = nullptr;

}  // namespace

void Toast::Show(const std::string& text) {
    g_current = text;
    Log::Info("Toast: %s", text.c_str());
    if (Scene* scene = Scene::Current()) ToastView::Ensure(*scene).Show(text);
}

std::string Toast::Current() { return g_current; }
