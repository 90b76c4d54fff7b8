// A common alpha and input switch for a UI subtree (a panel fading in, a menu frozen
// while it animates). Read by UiWorld when it flattens the tree: alphas multiply down,
// the flags combine with AND unless ignoreParentGroups.
#pragma once

#include "platform/Component.h"

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;           // 0..1, multiplies the alpha of everything below
    bool interactable = true;     // false: controls below do not react (they still take rays)
    bool blocksRaycasts = true;   // false: the subtree is invisible to the pointer
    bool ignoreParentGroups = false;
};
