// Marks its object, at creation, to be kept when another scene loads. The game has one
// scene, so the mark is only kept on the object for now.
#pragma once

#include "platform/Component.h"

class DontDestroyable : public Component {
public:
    void Awake() override;
};
