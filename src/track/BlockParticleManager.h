// Block explosions and combos. For now only the combo count the head's speed reads;
// the explosions come with the block line.
#pragma once

#include "platform/Component.h"

class BlockParticleManager : public Component {
public:
    int ComboCount() const { return _comboCount; }

private:
    int _comboCount = 0;
};
