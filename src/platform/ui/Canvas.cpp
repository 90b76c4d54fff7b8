// The root of a UI tree: reference-space scaling and conversions.
#include "platform/ui/Canvas.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/render/Camera.h"

float Canvas::ScaleFor(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return 1.0f;
    // The tighter axis decides: 540 x 1170 gives min(0.5, 0.61) = 0.5, and size() then reports
    // 1080 x 2340.
    return std::min(static_cast<float>(screenWidth) / REFERENCE_WIDTH,
                    static_cast<float>(screenHeight) / REFERENCE_HEIGHT);
}

float Canvas::scaleFactor() const {
    const Input& in = scene().input;
    return ScaleFor(in.screenWidth(), in.screenHeight());
}

Vector2 Canvas::size() const {
    const Input& in = scene().input;
    // ScaleFor answers 1 for an empty window, which would make the canvas zero-sized here, so the
    // reference size is returned instead.
    if (in.screenWidth() <= 0 || in.screenHeight() <= 0) return {REFERENCE_WIDTH, REFERENCE_HEIGHT};
    const float s = scaleFactor();
    return {static_cast<float>(in.screenWidth()) / s, static_cast<float>(in.screenHeight()) / s};
}

Vector2 Canvas::ScreenToCanvasPoint(Vector2 screenPoint) const {
    const float s = scaleFactor();
    // The y flip is done in pixels, before dividing: at 540 x 1170, pixel (270, 170) becomes (540,
    // 2000). CanvasToScreenPoint undoes this in reverse order, scaling first and then flipping.
    return {screenPoint.x / s, (static_cast<float>(scene().input.screenHeight()) - screenPoint.y) / s};
}

Vector2 Canvas::CanvasToScreenPoint(Vector2 canvasPoint) const {
    const float s = scaleFactor();
    return {canvasPoint.x * s, static_cast<float>(scene().input.screenHeight()) - canvasPoint.y * s};
}

bool Canvas::WorldToCanvasPoint(const Vector3& world, Vector2& out) const {
    const Camera* cam = Camera::main(scene());
    if (!cam) return false;
    // The camera counts pixels from the bottom-left, as canvas space does.
    const Vector3 sp = cam->WorldToScreenPoint(world);
    // z is taken as the depth in front of the camera. Points at or behind it leave before out is
    // written, so callers must check the result.
    if (sp.z <= 0.0f) return false;
    const float s = scaleFactor();
    out = {sp.x / s, sp.y / s};
    return true;
}

// Membership also decides who routes the pointer: Update acts only for the front canvas of this
// list.
void Canvas::OnEnable() { scene().ui.Add(*this); }
void Canvas::OnDisable() { scene().ui.Remove(*this); }

void Canvas::Update() {
    // One canvas drives the routing so a press is handled once across all canvases.
    const auto& list = scene().ui.canvases();
    if (!list.empty() && list.front() == this) scene().ui.ProcessPointer(scene().input);
}
