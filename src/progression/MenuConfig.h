// The main menu's badge on the shop button: up while unlocked skins wait to be tried
// ("newSkinAvailable" above 0). Checked on the menu's first frame and when the shop
// closes; raised by the unlock animation.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class GameObject;

class MenuConfig : public Component {
public:
    Ref<GameObject> _exclamationMark;  // scene; none: no badge to show

    void Start() override;
    void CheckNewSkinAvailable();
    bool IsNewSkinAvailable();
    void AddNewSkin();
};
