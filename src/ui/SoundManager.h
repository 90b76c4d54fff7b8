// The game's sound effects by moment, each an AudioSource set in the scene (any may be
// absent). For now the track's sounds; the rest come with the screens.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class AudioSource;

class SoundManager : public Component {
public:
    Ref<AudioSource> collectibleHit;
    Ref<AudioSource> blockExplosion;
    Ref<AudioSource> blockComboExplosion;
    Ref<AudioSource> passingBetweenBlocks;

    void PlayCollectibleHit() { Play(collectibleHit); }
    void PlayBlockExplosion() { Play(blockExplosion); }
    void PlayBlockComboExplosion() { Play(blockComboExplosion); }
    void PlayPassingBetweenBlocks() { Play(passingBetweenBlocks); }

private:
    static void Play(const Ref<AudioSource>& source);
};
