// The layout of one UI element: anchors, pivot and the parent chain.
#include "platform/ui/RectTransform.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Canvas.h"

UiRect RectTransform::Compute(const UiRect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                              Vector2 anchoredPosition, Vector2 sizeDelta) {
    const Vector2 pmin = parent.min();
    const Vector2 psize{parent.width, parent.height};
    const Vector2 aMin = pmin + anchorMin * psize;
    const Vector2 aMax = pmin + anchorMax * psize;
    const Vector2 size = (aMax - aMin) + sizeDelta;
    const Vector2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;
    const Vector2 corner = pivotAt - pivot * size;
    return UiRect{corner.x, corner.y, size.x, size.y};
}

Canvas* RectTransform::canvas() const {
    for (Transform* t = &transform(); t; t = t->parent()) {
        if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

RectTransform* RectTransform::parentRect() const {
    if (gameObject().GetComponent<Canvas>()) return nullptr;
    Transform* p = transform().parent();
    if (!p) return nullptr;
    // The canvas object's own rect is the whole canvas, not a layout parent.
    if (p->gameObject().GetComponent<Canvas>()) return nullptr;
    return p->gameObject().GetComponent<RectTransform>();
}

UiRect RectTransform::rect() const {
    UiRect r = layoutRect();
    if (gameObject().GetComponent<Canvas>()) return r;
    // Each element's offset and scale (about its laid-out pivot) carries its subtree:
    // applied from this element outwards, so an ancestor's moves the result of the inner ones.
    for (const RectTransform* t = this; t; t = t->parentRect()) {
        const Vector3& scale = t->transform().localScale;
        const Vector3& offset = t->transform().localPosition;
        if (scale.x == 1.0f && scale.y == 1.0f && offset.x == 0.0f && offset.y == 0.0f) continue;
        const UiRect own = t->layoutRect();
        const Vector2 pivotAt = own.min() + t->pivot * Vector2{own.width, own.height};
        r = UiRect{pivotAt.x + (r.x - pivotAt.x) * scale.x + offset.x, pivotAt.y + (r.y - pivotAt.y) * scale.y + offset.y,
                   r.width * scale.x, r.height * scale.y};
    }
    return r;
}

UiAffine UiAffine::Then(const UiAffine& o) const {
    return UiAffine{o.a * a + o.c * b,       o.b * a + o.d * b,       o.a * c + o.c * d,
                    o.b * c + o.d * d,       o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
}

namespace {

// The turn about the screen normal; tilts about x or y have no meaning on a flat canvas.
float ZAngleRadians(const Quaternion& q) { return q.z == 0.0f ? 0.0f : 2.0f * std::atan2(q.z, q.w); }

}  // namespace

UiAffine RectTransform::screenDrawTransform() const {
    // Called for every drawn element each frame: the common unturned case is settled by
    // a walk up the bare transforms, without component lookups.
    bool turned = false;
    for (const Transform* t = &transform(); t && !turned; t = t->parent()) {
        turned = ZAngleRadians(t->localRotation) != 0.0f;
    }
    if (!turned || gameObject().GetComponent<Canvas>()) return {};
    // full: every element's offset, scale and turn about its pivot, inner first, as
    // rect() composes them; flat: the same without the turns, which is what rect()
    // gives. Drawn = full after the inverse of flat, taken to screen pixels.
    UiAffine full, flat;
    for (const RectTransform* t = this; t; t = t->parentRect()) {
        const Transform& tr = t->transform();
        const float angle = ZAngleRadians(tr.localRotation);
        const Vector3& scale = tr.localScale;
        const Vector3& offset = tr.localPosition;
        if (angle == 0.0f && scale.x == 1.0f && scale.y == 1.0f && offset.x == 0.0f && offset.y == 0.0f) continue;
        const UiRect own = t->layoutRect();
        const Vector2 p = own.min() + t->pivot * Vector2{own.width, own.height};
        const float cs = std::cos(angle), sn = std::sin(angle);
        // Scale, then turn, about the pivot, then the offset.
        const UiAffine step{cs * scale.x,
                            sn * scale.x,
                            -sn * scale.y,
                            cs * scale.y,
                            p.x + offset.x - (cs * scale.x * p.x - sn * scale.y * p.y),
                            p.y + offset.y - (sn * scale.x * p.x + cs * scale.y * p.y)};
        const UiAffine flatStep{scale.x, 0.0f, 0.0f, scale.y, p.x + offset.x - scale.x * p.x, p.y + offset.y - scale.y * p.y};
        full = full.Then(step);
        flat = flat.Then(flatStep);
    }
    // A zero scale leaves nothing to draw, and no inverse.
    if (flat.a == 0.0f || flat.d == 0.0f) return {};
    const UiAffine unflat{1.0f / flat.a, 0.0f, 0.0f, 1.0f / flat.d, -flat.tx / flat.a, -flat.ty / flat.d};
    const Input& in = scene().input;
    const float s = Canvas::ScaleFor(in.screenWidth(), in.screenHeight());
    const float h = static_cast<float>(in.screenHeight());
    if (s <= 0.0f) return {};
    const UiAffine toCanvas{1.0f / s, 0.0f, 0.0f, -1.0f / s, 0.0f, h / s};
    const UiAffine toScreen{s, 0.0f, 0.0f, -s, 0.0f, h};
    return toCanvas.Then(unflat).Then(full).Then(toScreen);
}

UiRect RectTransform::layoutRect() const {
    // The canvas object covers the whole canvas whatever its fields say.
    if (auto* c = gameObject().GetComponent<Canvas>()) {
        const Vector2 s = c->size();
        return UiRect{0.0f, 0.0f, s.x, s.y};
    }
    UiRect parent;
    if (RectTransform* p = parentRect()) {
        parent = p->layoutRect();
    } else if (Canvas* c = canvas()) {
        const Vector2 s = c->size();
        parent = UiRect{0.0f, 0.0f, s.x, s.y};
    } else {
        parent = UiRect{0.0f, 0.0f, Canvas::REFERENCE_WIDTH, Canvas::REFERENCE_HEIGHT};
    }
    return Compute(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

UiRect RectTransform::screenRect() const {
    const UiRect r = rect();
    const Input& in = scene().input;
    const float s = Canvas::ScaleFor(in.screenWidth(), in.screenHeight());
    return UiRect{r.x * s, static_cast<float>(in.screenHeight()) - (r.y + r.height) * s, r.width * s, r.height * s};
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const { return screenRect().Contains(screenPoint); }

Vector2 RectTransform::CanvasToNormalized(Vector2 canvasPoint) const {
    const UiRect r = rect();
    return {r.width != 0.0f ? (canvasPoint.x - r.x) / r.width : 0.0f,
            r.height != 0.0f ? (canvasPoint.y - r.y) / r.height : 0.0f};
}

void RectTransform::SetCanvasPosition(Vector2 canvasPoint) {
    const UiRect now = rect();
    const Vector2 pivotAt = now.min() + pivot * Vector2{now.width, now.height};
    anchoredPosition += canvasPoint - pivotAt;
}

void RectTransform::Stretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {0.0f, 0.0f};
    sizeDelta = {0.0f, 0.0f};
}
