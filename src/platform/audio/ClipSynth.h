// Makes the game's sounds in code, so the game ships no sound files: short effects and
// a seamless music loop, as mono 16-bit clips. The same sound comes out the same every
// time. The sound manager synthesises each once at load and hands them to its sources.
#pragma once

#include <memory>

#include "platform/AudioClip.h"

enum class GameSound {
    BlockExplosion,
    ComboExplosion,
    PickUp,
    ButtonClick,
    NewSkin,
    GameOver,
    PassBetweenBlocks,
    SkinSelect,
    LevelUp,
    MusicLoop,  // loops without a seam: play it with loop set
};
constexpr int GAME_SOUND_COUNT = 10;

class ClipSynth {
public:
    static constexpr int FREQUENCY = 44100;  // frames per second of every clip

    // Never null; allocates the clip (about 20 KB a second), so call it at load.
    static std::shared_ptr<AudioClip> Synthesize(GameSound sound);
    // A short stable name for logs and tests, such as "block_explosion".
    static const char* Name(GameSound sound);
};
