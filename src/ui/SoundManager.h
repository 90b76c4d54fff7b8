// The game's sound effects and background music, each an AudioSource set in the scene
// (any may be absent), and the sound on/off setting ("IsSoundOn", on by default) shown by
// the menu's sound toggle. Other components ask for a sound by its named operation; while
// the sound is off every source is muted and nothing starts.
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"

class AudioSource;
class Toggle;

class SoundManager : public Component {
public:
    static constexpr const char* KEY = "IsSoundOn";

    Ref<Toggle> soundToggleButton;  // may be none: the setting is then only stored
    Ref<AudioSource> backgroundMusicSource;
    Ref<AudioSource> blockExplosion;
    Ref<AudioSource> blockComboExplosion;
    Ref<AudioSource> collectibleHit;
    Ref<AudioSource> btnClick;
    Ref<AudioSource> newSkinUnlocked;
    Ref<AudioSource> gameOver;
    Ref<AudioSource> passingBetweenBlocks;
    Ref<AudioSource> skinSelect;
    Ref<AudioSource> levelUp;

    void Start() override;
    void Update() override;

    // Stores the setting, mutes or unmutes every source and pauses or resumes the music.
    void Mute(bool isSoundOn);
    // From the beginning, also when it still plays; nothing when muted or absent.
    static void Play(const Ref<AudioSource>& source);

    void PlayBlockExplosion() { Play(blockExplosion); }
    void PlayBlockComboExplosion() { Play(blockComboExplosion); }
    void PlayCollectibleHit() { Play(collectibleHit); }
    void PlayBtnClick() { Play(btnClick); }
    void PlayNewSkinUlocked() { Play(newSkinUnlocked); }
    void PlayGameOver() { Play(gameOver); }
    void PlayPassingBetweenBlocks() { Play(passingBetweenBlocks); }
    void PlaySkinSelect() { Play(skinSelect); }
    void PlayLevelUp() { Play(levelUp); }

private:
    float _previousTimeScale = 0.0f;
};
