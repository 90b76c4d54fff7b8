// The animated show and hide of a panel: a fade of its CanvasGroup with a scale from
// hiddenScale to shownScale, on unscaled time so panels still animate while the game is
// paused (time scale 0). Screens and popups call Show/Hide and listen to the two events.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class CanvasGroup;

class UIElementGroup : public Component {
public:
    // Scene; none: the group on this object, added when missing.
    Ref<CanvasGroup> _canvasGroup;
    Vector3 hiddenScale{1.0f};
    Vector3 shownScale{1.0f};
    float showDuration = 0.0f;  // seconds, unscaled
    float hideDuration = 0.0f;

    // Raised when the scale tween of a show or hide completes (after a hide the object
    // is already inactive).
    Event<> ShowFinishEvent;
    Event<> HideFinishEvent;

    // Both start from fixed values and neither stops the other's running tweens. A hide
    // switches the object off when it ends only if nothing was asked of the group since:
    // a show during a running hide leaves the panel up (HideFinishEvent is still raised).
    void Show();
    void Hide();

    void Awake() override;

private:
    CanvasGroup* Group();
    void SetAlpha(float alpha);

    unsigned _request = 0;        // counts Show and Hide calls
    bool _lastWasShow = false;
    unsigned _showFinished = 0;   // the request whose show has ended
};
