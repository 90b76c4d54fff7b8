// The layout of one UI element: a rectangle placed by anchors in its parent's rectangle
// (the nearest ancestor RectTransform, or the canvas). Canvas, images, labels and
// controls read it. The Transform's local x-y offset and x-y scale (about the pivot)
// apply to the element and everything under it, as panel animations use them. Its
// rotation about z turns the drawn element and its subtree about the pivot too, but
// layout and hit testing stay axis-aligned: rect() and screenRect() leave it out.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class Canvas;

// An axis-aligned rectangle; x, y is its minimum corner.
struct UiRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A 2D affine map: p -> (a * p.x + c * p.y + tx, b * p.x + d * p.y + ty).
struct UiAffine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    bool IsIdentity() const { return a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f && tx == 0.0f && ty == 0.0f; }
    // This map, then outer.
    UiAffine Then(const UiAffine& outer) const;
};

class RectTransform : public Component {
public:
    // All in reference units of the canvas; anchors and pivot as fractions of the
    // parent's (anchors) or own (pivot) rectangle, (0, 0) bottom-left.
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0.0f, 0.0f};  // pivot relative to the anchors' reference point
    Vector2 sizeDelta{100.0f, 100.0f};     // size beyond the anchors' span

    // The rectangle that anchors in parent give: the layout rule in one place.
    static UiRect Compute(const UiRect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                          Vector2 anchoredPosition, Vector2 sizeDelta);

    // Nearest Canvas on this object or an ancestor; null outside any canvas.
    Canvas* canvas() const;
    // Nearest RectTransform on an ancestor below the canvas object; null at the top.
    RectTransform* parentRect() const;

    // In canvas space (reference units, origin bottom-left, y up); outside a canvas
    // the parent is the reference rectangle. With the Transform offsets and scales of
    // this element and its ancestors.
    UiRect rect() const;
    // The same from the anchors alone, before any Transform offset or scale.
    UiRect layoutRect() const;
    // In screen pixels, origin top-left (x, y is the top-left corner).
    UiRect screenRect() const;
    // Axis-aligned: a turned element takes rays over its unturned rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // Where screenRect() is drawn: the map (screen pixels to screen pixels) that adds the
    // z rotations of this element and its ancestors, each about its laid-out pivot,
    // composed with their offsets and scales. Identity when nothing on the chain turns.
    UiAffine screenDrawTransform() const;
    // A canvas point as fractions of this rectangle, (0, 0) bottom-left; not clamped.
    Vector2 CanvasToNormalized(Vector2 canvasPoint) const;
    // Moves the pivot onto a canvas point, keeping the anchors (to pin a label over a
    // world object with Canvas::WorldToCanvasPoint).
    void SetCanvasPosition(Vector2 canvasPoint);

    // A full-parent stretch: anchors 0..1, no size delta, centred pivot.
    void Stretch();
};
