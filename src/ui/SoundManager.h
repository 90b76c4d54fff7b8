// The game's sound effects by moment, each an AudioSource set in the scene (any may be
// absent). For now the pick-up sound; the rest come with the screens.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class AudioSource;

class SoundManager : public Component {
public:
    Ref<AudioSource> collectibleHit;

    void PlayCollectibleHit();
};
