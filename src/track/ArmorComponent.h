// The armour power-up, added to the player object while it lasts: block hits are free.
// For now only what the live count calls; the power-up comes with the track.
#pragma once

#include "platform/Component.h"

class ArmorComponent : public Component {
public:
    void HitArmor() {}
};
