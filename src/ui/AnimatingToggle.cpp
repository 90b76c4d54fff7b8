/*
 * Adds the two events around Toggle's own handling, passing its arguments on unchanged.
 */
#include "ui/AnimatingToggle.h"

void AnimatingToggle::OnPointerDown(Vector2 screenPoint) {
    Toggle::OnPointerDown(screenPoint);
    onPointerDown.Invoke();
}

void AnimatingToggle::OnPointerUp(Vector2 screenPoint, bool inside) {
    onPointerUp.Invoke();
    Toggle::OnPointerUp(screenPoint, inside);
}
