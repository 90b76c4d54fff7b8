// The root of a UI tree: maps the 1080 x 1920 portrait reference space onto the window.
// Its object (and everything under it carrying a RectTransform) is drawn over the 3D
// scene by the frame renderer; it joins the scene's UiWorld while enabled.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"

class Canvas : public Component {
public:
    static constexpr float REFERENCE_WIDTH = 1080.0f;
    static constexpr float REFERENCE_HEIGHT = 1920.0f;

    // Higher draws later, on top, and takes the pointer first; read when the canvas is
    // enabled (re-enable it to apply a change).
    int sortingOrder = 0;

    // Reference units to screen pixels: min(width / 1080, height / 1920), so the whole
    // reference rectangle is always visible. The canvas then expands to fill the
    // window: a wide window gives a canvas wider than 1080, a tall one taller than
    // 1920, and stretch anchors follow the window's edges. Non-positive sizes give 1.
    static float ScaleFor(int screenWidth, int screenHeight);
    // For the scene's current screen size (Input::screenWidth/screenHeight).
    float scaleFactor() const;
    Vector2 size() const;  // reference units, at least 1080 x 1920 on both axes

    // Canvas space: reference units, origin at the bottom-left of the screen, y up.
    // Screen space: pixels, origin top-left, as Input reports the pointer.
    Vector2 ScreenToCanvasPoint(Vector2 screenPoint) const;
    Vector2 CanvasToScreenPoint(Vector2 canvasPoint) const;
    // Where a world position shows on the canvas through Camera::main; false (out
    // untouched) when there is no main camera or the point is behind it.
    bool WorldToCanvasPoint(const Vector3& world, Vector2& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
};
