// The scene's user-interface registry, owned by the Scene as `ui`: the enabled canvases
// in draw order, the per-frame flattened element list that drawing and hit testing
// share, and the pointer routing that hands a press to the topmost control.
#pragma once

#include <vector>

#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ui/RectTransform.h"

class Canvas;
class GameObject;
class Input;
class RectTransform;
class ScrollRect;
class Selectable;

class UiWorld {
public:
    // One live UI object in draw order, with what its CanvasGroups add up to.
    struct Node {
        GameObject* object = nullptr;
        RectTransform* rect = nullptr;  // never null in a built list
        Canvas* canvas = nullptr;
        float alpha = 1.0f;             // product of the group alphas down the tree
        bool interactable = true;
        bool blocksRaycasts = true;
        // Inside a clipping ScrollRect: only the part within clip (screen pixels, origin
        // top-left, x, y its top-left corner) is drawn and takes rays.
        bool clipped = false;
        UiRect clip;
    };

    UiWorld();

    // Canvases join in OnEnable; they draw in ascending sortingOrder, then join order.
    // The first one to join installs the pointer hit test on its scene's input.
    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);
    const std::vector<Canvas*>& canvases() const { return _canvases; }

    // Rebuilds and returns the flattened list: every active object carrying a
    // RectTransform under each canvas, parents before children, siblings in order.
    // Storage is reused, so a steady frame does not allocate.
    const std::vector<Node>& BuildNodes();
    const std::vector<Node>& nodes() const { return _nodes; }

    // The topmost node under the pointer (screen pixels, origin top-left) that takes
    // rays: an enabled raycast-target image or control whose groups block raycasts,
    // with the point inside its clip.
    // Null when the pointer is over no UI. Uses the list of the last BuildNodes.
    const Node* Raycast(Vector2 screenPoint) const;
    // The control that a press at this point goes to: the first Selectable on the
    // raycast hit or its ancestors, if interactable; null otherwise (the UI may still
    // have swallowed the press, see Raycast).
    Selectable* ControlAt(Vector2 screenPoint);

    // Screen pixels a press may wander before it counts as a drag.
    static constexpr float DRAG_THRESHOLD = 10.0f;

    // Routes this frame's pointer press, drag and release to controls. A press on a
    // button in a scroll view that becomes a drag is called off and the scroll view
    // scrolls from where the press began. Driven by the first canvas's Update; tests
    // may call it directly.
    void ProcessPointer(const Input& input);
    Selectable* pressed() const { return _pressed.Get(); }

private:
    struct Inherited {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocks = true;
        bool clipped = false;
        UiRect clip;
    };
    void Walk(GameObject& object, Canvas& canvas, Inherited from);
    // The nearest interactable scroll view among the control's ancestors in its canvas.
    static ScrollRect* ScrollViewAbove(const Selectable& control);

    std::vector<Canvas*> _canvases;
    std::vector<Node> _nodes;
    Ref<Selectable> _pressed;
    Vector2 _pressPoint{};
    Input* _hooked = nullptr;
};
