#include "ui/SoundManager.h"

#include "platform/audio/AudioSource.h"

void SoundManager::PlayCollectibleHit() {
    if (AudioSource* s = collectibleHit.Get()) s->Play();
}
