#include "ui/SoundManager.h"

#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Toggle.h"

void SoundManager::Start() {
    const bool isSoundOn = scene().settings().GetInt(KEY, 1) == 1;
    if (Toggle* toggle = soundToggleButton.Get()) toggle->SetIsOn(isSoundOn);
    // Also rewrites an odd stored value as 0, so the store and the toggle agree.
    Mute(isSoundOn);
    // Only now, so that setting the toggle above does not come back here.
    if (Toggle* toggle = soundToggleButton.Get()) Listen(toggle->onValueChanged, &SoundManager::Mute);
}

void SoundManager::Update() {
    const float timeScale = scene().time.timeScale;
    if (timeScale == _previousTimeScale) return;
    // These two belong to the slow motions, so they slow down with them.
    if (AudioSource* s = passingBetweenBlocks.Get()) s->pitch = timeScale;
    if (AudioSource* s = levelUp.Get()) s->pitch = timeScale;
    _previousTimeScale = timeScale;
}

void SoundManager::Mute(bool isSoundOn) {
    scene().settings().SetInt(KEY, isSoundOn ? 1 : 0);
    const Ref<AudioSource>* sources[] = {&backgroundMusicSource, &blockExplosion,      &blockComboExplosion,
                                         &collectibleHit,        &btnClick,            &newSkinUnlocked,
                                         &gameOver,              &passingBetweenBlocks, &skinSelect,
                                         &levelUp};
    for (const Ref<AudioSource>* source : sources) {
        if (AudioSource* s = source->Get()) s->mute = !isSoundOn;
    }
    if (AudioSource* music = backgroundMusicSource.Get()) {
        if (isSoundOn) {
            music->UnPause();
        } else {
            music->Pause();
        }
    }
}

void SoundManager::Play(const Ref<AudioSource>& source) {
    AudioSource* s = source.Get();
    if (!s || s->mute) return;
    s->Play();
}
