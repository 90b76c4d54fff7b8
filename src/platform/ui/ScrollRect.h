// A vertical scroll view: sits on the viewport object and moves its content child up and
// down under a drag or the mouse wheel, never past the content's ends. UiWorld asks it
// whether to clip the subtree to the viewport, for drawing and for hit testing alike.
#pragma once

#include "platform/Object.h"
#include "platform/ui/Selectable.h"

class RectTransform;

class ScrollRect : public Selectable {
public:
    // The moved child; null: the view does nothing. Best anchored to the viewport's top
    // with a top pivot, but any layout clamps the same way.
    Ref<RectTransform> content;
    // Reference units the content moves per wheel notch.
    float wheelStep = 80.0f;
    // Children outside the viewport are not drawn and take no rays.
    bool clipContent = true;

    // How far the content's top sits above the viewport's top, in reference units:
    // 0 at the top, maxScroll() at the bottom.
    float scrollOffset() const;
    // 0 when the content fits the viewport.
    float maxScroll() const;
    // Clamped to 0..maxScroll().
    void SetScrollOffset(float offset);

    void OnPointerDown(Vector2 screenPoint) override;
    void OnDrag(Vector2 screenPoint) override;
    bool usesDrag() const override { return true; }
    void Update() override;

private:
    RectTransform* viewport() const;
    float _dragStartY = 0.0f;       // screen pixels
    float _dragStartOffset = 0.0f;  // reference units
};
