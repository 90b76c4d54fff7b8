/*
 * Shows and hides an object by tweening alpha and scale together on unscaled time, with the scale
 * tween's end raising the finish event. A new call does not stop the earlier call's tweens, so
 * each takes a request number by which a late hide can tell that it has been overtaken.
 */
#include "ui/UIElementGroup.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"

void UIElementGroup::Awake() { Group(); }

// Show and Hide call this as well, so neither depends on Awake having run first.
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
    const unsigned request = ++_request;
    _lastWasShow = true;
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
    tweens.DoScale(transform(), shownScale, showDuration)
        .SetUpdate(true)
        .OnComplete([self = Ref<UIElementGroup>(this), request] {
            if (UIElementGroup* g = self.Get()) {
                // Lets a longer hide that was started earlier see that this show has already
                // ended.
                g->_showFinished = request;
                g->ShowFinishEvent.Invoke();
            }
        });
}

void UIElementGroup::Hide() {
    const unsigned request = ++_request;
    _lastWasShow = false;
    CanvasGroup* group = Group();
    transform().localScale = shownScale;
    group->alpha = 1.0f;
    TweenManager& tweens = scene().tweens;
    tweens.DoFloat([this] { return _canvasGroup ? _canvasGroup->alpha : 0.0f; }, [this](float a) { SetAlpha(a); },
                   0.0f, hideDuration)
        .SetUpdate(true)
        .SetLink(*this);
    tweens.DoScale(transform(), hiddenScale, hideDuration)
        .SetUpdate(true)
        .OnComplete([self = Ref<UIElementGroup>(this), request] {
            UIElementGroup* g = self.Get();
            if (!g) return;
            // If Hide is request 1 and Show follows as request 2, the hide ends with _request at 2
            // and must leave the object active.
            if (g->_request == request) {
                g->gameObject().SetActive(false);
            } else if (g->_lastWasShow && g->_showFinished == g->_request) {
                // A shorter show ended first; the hide's last step must not leave it faded.
                g->SetAlpha(1.0f);
                g->transform().localScale = g->shownScale;
            }
            // Raised for an overtaken hide too, so listeners cannot take it to mean that the
            // object is inactive.
            g->HideFinishEvent.Invoke();
        });
}
