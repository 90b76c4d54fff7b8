// Makes the game's sounds in code, so the game ships no sound files: short effects and
// a seamless music loop, as mono 16-bit clips. The same sound comes out the same every
// time. The sound manager synthesises each once at load and hands them to its sources; a
// start-up that calls Prefetch first has them made on a worker while the window opens.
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

    // Never null; allocates the clip (about 20 KB a second), so call it at load. Hands out
    // the prefetched clip of the sound if there is one (once; waits for the worker).
    static std::shared_ptr<AudioClip> Synthesize(GameSound sound);
    // Starts making every sound on a worker thread, for the next Synthesize of each; the
    // clips are the same as Synthesize makes itself.
    static void Prefetch();
    // A short stable name for logs and tests, such as "block_explosion".
    static const char* Name(GameSound sound);
};
