// A vertical scroll view moving its content under a drag or the wheel.
#include "platform/ui/ScrollRect.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

RectTransform* ScrollRect::viewport() const { return gameObject().GetComponent<RectTransform>(); }

float ScrollRect::scrollOffset() const {
    const RectTransform* view = viewport();
    const RectTransform* c = content.Get();
    if (!view || !c) return 0.0f;
    // Both tops are read from rect() with y up, so the offset grows as the content rises: a
    // content top at 1300 over a viewport top at 1000 gives 300.
    return c->rect().max().y - view->rect().max().y;
}

float ScrollRect::maxScroll() const {
    const RectTransform* view = viewport();
    const RectTransform* c = content.Get();
    if (!view || !c) return 0.0f;
    // Content 900 high in a view of 600 can travel 300; content of 400 gives 0, which pins the
    // clamp in SetScrollOffset to the top.
    return std::max(0.0f, c->rect().height - view->rect().height);
}

void ScrollRect::SetScrollOffset(float offset) {
    RectTransform* c = content.Get();
    if (!viewport() || !c) return;
    const float target = std::clamp(offset, 0.0f, maxScroll());
    // Shifting by the difference leaves the content's own anchors and pivot out of the sum: from
    // 120 to a target of 200 adds 80.
    c->anchoredPosition.y += target - scrollOffset();
}

void ScrollRect::OnPointerDown(Vector2 screenPoint) {
    // OnDrag measures from this press, not from the previous event, so clamping at an end builds
    // up no drift.
    _dragStartY = screenPoint.y;
    _dragStartOffset = scrollOffset();
}

void ScrollRect::OnDrag(Vector2 screenPoint) {
    if (!IsInteractable()) return;
    const Input& in = scene().input;
    const float scale = Canvas::ScaleFor(in.screenWidth(), in.screenHeight());
    // Screen y grows downwards: dragging up lifts the content.
    SetScrollOffset(_dragStartOffset + (_dragStartY - screenPoint.y) / scale);
}

void ScrollRect::Update() {
    const Input& in = scene().input;
    const float wheel = in.wheelDelta();
    if (wheel == 0.0f || !IsInteractable()) return;
    const RectTransform* view = viewport();
    if (!view || !view->ContainsScreenPoint(in.pointerPosition())) return;
    // A notch away from the user shows what is above.
    SetScrollOffset(scrollOffset() - wheel * wheelStep);
}
