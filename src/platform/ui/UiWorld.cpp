// The scene's user-interface registry: flattening, hit testing and pointer routing.
#include "platform/ui/UiWorld.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiImage.h"

UiWorld::UiWorld() {
    _canvases.reserve(8);
    _nodes.reserve(256);
}

// A canvas already in the list is ignored, so joining twice is harmless. upper_bound places the
// newcomer after those with an equal sortingOrder: into orders 0, 0, 5 a new 0 goes at index 2.
// The place is chosen once, here; nothing in this class sorts the list again.
void UiWorld::Add(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) != _canvases.end()) return;
    auto at = std::upper_bound(_canvases.begin(), _canvases.end(), canvas.sortingOrder,
                               [](int order, const Canvas* c) { return order < c->sortingOrder; });
    _canvases.insert(at, &canvas);
    if (!_hooked) {
        _hooked = &canvas.scene().input;
        // The test rebuilds the list itself, so it answers for the current tree. That also means
        // any Node pointer kept from an earlier Raycast dies when the input runs it.
        _hooked->SetPointerHitTest([this](Vector2 p) {
            BuildNodes();
            return Raycast(p) != nullptr;
        });
    }
}

void UiWorld::Remove(Canvas& canvas) {
    auto it = std::find(_canvases.begin(), _canvases.end(), &canvas);
    if (it == _canvases.end()) return;
    _canvases.erase(it);
    // A list built before may point into the canvas's tree.
    _nodes.clear();
    // The hit test captures this world, so it goes with the last canvas. Clearing _hooked lets the
    // next Add install it again.
    if (_canvases.empty() && _hooked) {
        _hooked->SetPointerHitTest(nullptr);
        _hooked->SetPointerOverUi(false);
        _hooked = nullptr;
    }
}

const std::vector<UiWorld::Node>& UiWorld::BuildNodes() {
    _nodes.clear();
    // Each canvas starts from a fresh Inherited, so no alpha, flag or clip carries over from one
    // canvas to the next.
    for (Canvas* c : _canvases) {
        if (c->gameObject().activeInHierarchy()) Walk(c->gameObject(), *c, Inherited{});
    }
    return _nodes;
}

namespace {

// The overlap of two rectangles. Spans 0..100 and 60..160 give x 60, width 40; spans 0..50 and
// 80..100 do not meet, and their width of -30 becomes 0.
UiRect Intersect(const UiRect& a, const UiRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return UiRect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

// Depth first, adding an object before its children. Inherited is passed by value, so what an
// object changes reaches its subtree but not its siblings. An object without a RectTransform adds
// no node, yet its group still counts and its children are walked.
void UiWorld::Walk(GameObject& object, Canvas& canvas, Inherited from) {
    if (!object.activeSelf()) return;
    if (auto* g = object.GetComponent<CanvasGroup>(); g && g->enabled()) {
        // A group of alpha 0.5 under another of 0.5 gives 0.25, or 0.5 when it ignores its
        // parents. The clip is inherited either way.
        if (g->ignoreParentGroups) {
            from.alpha = g->alpha;
            from.interactable = g->interactable;
            from.blocks = g->blocksRaycasts;
        } else {
            from.alpha *= g->alpha;
            from.interactable = from.interactable && g->interactable;
            from.blocks = from.blocks && g->blocksRaycasts;
        }
    }
    auto* rt = object.GetComponent<RectTransform>();
    if (rt) {
        _nodes.push_back(Node{&object, rt, &canvas, from.alpha, from.interactable, from.blocks, from.clipped, from.clip});
        // The viewport itself is not cut by its own clip; what lies under it is.
        if (auto* sr = object.GetComponent<ScrollRect>(); sr && sr->enabled() && sr->clipContent) {
            const UiRect view = rt->screenRect();
            from.clip = from.clipped ? Intersect(from.clip, view) : view;
            from.clipped = true;
        }
    }
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject& child = t.GetChild(i)->gameObject();
        // A nested canvas draws on its own.
        if (child.GetComponent<Canvas>()) continue;
        Walk(child, canvas, from);
    }
}

namespace {

// Interactability is not asked here: an enabled but non-interactable control still stops the ray.
bool TakesRays(const GameObject& object) {
    if (auto* img = object.GetComponent<UiImage>(); img && img->enabled() && img->raycastTarget) return true;
    if (auto* sel = object.GetComponent<Selectable>(); sel && sel->enabled()) return true;
    return false;
}

}  // namespace

const UiWorld::Node* UiWorld::Raycast(Vector2 screenPoint) const {
    // Later nodes draw over earlier ones, so the search runs from the back. The result points into
    // _nodes and holds only until the list is rebuilt or cleared.
    for (auto it = _nodes.rbegin(); it != _nodes.rend(); ++it) {
        if (!it->blocksRaycasts || !TakesRays(*it->object)) continue;
        if (it->clipped && !it->clip.Contains(screenPoint)) continue;
        if (it->rect->ContainsScreenPoint(screenPoint)) return &*it;
    }
    return nullptr;
}

Selectable* UiWorld::ControlAt(Vector2 screenPoint) {
    const Node* hit = Raycast(screenPoint);
    if (!hit) return nullptr;
    const GameObject& top = hit->canvas->gameObject();
    for (Transform* t = &hit->object->transform(); t; t = t->parent()) {
        if (auto* s = t->gameObject().GetComponent<Selectable>(); s && s->enabled()) {
            // The first enabled Selectable ends the search even when it cannot be used, so a press
            // on it does not fall through to a control further up.
            return s->IsInteractable() ? s : nullptr;
        }
        if (&t->gameObject() == &top) break;
    }
    return nullptr;
}

ScrollRect* UiWorld::ScrollViewAbove(const Selectable& control) {
    for (Transform* t = control.transform().parent(); t; t = t->parent()) {
        // Tested before the ScrollRect, so a scroll view on the canvas object itself is not found.
        if (t->gameObject().GetComponent<Canvas>()) break;
        if (auto* view = t->gameObject().GetComponent<ScrollRect>(); view && view->IsInteractable()) return view;
    }
    return nullptr;
}

void UiWorld::ProcessPointer(const Input& input) {
    const Vector2 p = input.pointerPosition();
    if (input.GetPointerDown()) {
        BuildNodes();
        _pressed = ControlAt(p);
        _pressPoint = p;
        if (Selectable* s = _pressed.Get()) s->OnPointerDown(p);
    }
    Selectable* s = _pressed.Get();
    if (!s) return;
    // Measured from the press point, not from the last frame: pressed at (100, 100), a pointer at
    // (100, 111) has moved 11 and hands over, while exactly 10 does not. The scroll view then gets
    // the original press point, so the OnDrag below covers the whole distance.
    if (!s->usesDrag() && glm::length(p - _pressPoint) > DRAG_THRESHOLD) {
        if (ScrollRect* view = ScrollViewAbove(*s)) {
            s->OnPointerUp(p, false);
            _pressed = view;
            s = view;
            s->OnPointerDown(_pressPoint);
        }
    }
    if (input.GetPointer() && !input.GetPointerUp()) s->OnDrag(p);
    if (input.GetPointerUp()) {
        // Rebuilt because the tree may have changed since the press. _pressed is cleared before
        // OnPointerUp, so the handler already sees no pressed control.
        BuildNodes();
        const bool inside = ControlAt(p) == s;
        _pressed = nullptr;
        s->OnPointerUp(p, inside);
    }
}
