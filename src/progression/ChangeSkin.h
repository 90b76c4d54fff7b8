// Puts the selected skin on the snake: the head's mesh gets the skin's head look (or its
// material) and head rotation, the body chain on the same object the material. Listens
// to OnSelectSkin from creation, so the start-up selection of the shop reaches it.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "progression/ChallengeItem.h"

class GameObject;

class ChangeSkin : public Component {
public:
    Ref<GameObject> _playerHead;  // scene; none: only the body changes

    void Awake() override;
    void ChangePlayerSkin(const ChallengeItem& item);
};
