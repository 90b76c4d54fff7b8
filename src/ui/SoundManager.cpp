#include "ui/SoundManager.h"

#include "platform/audio/AudioSource.h"

void SoundManager::Play(const Ref<AudioSource>& source) {
    if (AudioSource* s = source.Get()) s->Play();
}
