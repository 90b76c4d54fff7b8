#include "ui/UIElementGroup.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"

void UIElementGroup::Awake() { Group(); }

CanvasGroup* UIElementGroup::Group() {
    if (!_canvasGroup) {
        CanvasGroup* own = gameObject().GetComponent<CanvasGroup>();
        _canvasGroup = own ? own : &gameObject().AddComponent<CanvasGroup>();
    }
    return _canvasGroup.Get();
}

void UIElementGroup::SetAlpha(float alpha) {
    if (CanvasGroup* g = _canvasGroup.Get()) g->alpha = alpha;
}

void UIElementGroup::Show() {
    CanvasGroup* group = Group();
    transform().localScale = hiddenScale;
    group->alpha = 0.0f;
    gameObject().SetActive(true);
    TweenManager& tweens = scene().tweens;
    tweens.DoFloat([this] { return _canvasGroup ? _canvasGroup->alpha : 0.0f; }, [this](float a) { SetAlpha(a); },
                   1.0f, showDuration)
        .SetUpdate(true)
        .SetLink(*this);
    // The scale tween is linked to the transform only; the component may go on its own.
    tweens.DoScale(transform(), shownScale, showDuration).SetUpdate(true).OnComplete([self = Ref<UIElementGroup>(this)] {
        if (UIElementGroup* g = self.Get()) g->ShowFinishEvent.Invoke();
    });
}

void UIElementGroup::Hide() {
    CanvasGroup* group = Group();
    transform().localScale = shownScale;
    group->alpha = 1.0f;
    TweenManager& tweens = scene().tweens;
    tweens.DoFloat([this] { return _canvasGroup ? _canvasGroup->alpha : 0.0f; }, [this](float a) { SetAlpha(a); },
                   0.0f, hideDuration)
        .SetUpdate(true)
        .SetLink(*this);
    tweens.DoScale(transform(), hiddenScale, hideDuration).SetUpdate(true).OnComplete([self = Ref<UIElementGroup>(this)] {
        if (UIElementGroup* g = self.Get()) {
            g->gameObject().SetActive(false);
            g->HideFinishEvent.Invoke();
        }
    });
}
