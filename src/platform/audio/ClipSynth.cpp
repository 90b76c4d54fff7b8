/*
 * Builds each sound by adding enveloped oscillator notes and filtered noise bursts into a float
 * buffer, which Finish scales to a peak and converts to 16-bit samples. Layers may sum past 1 in
 * that buffer, because the level is set only at the end; the amplitudes within one sound are
 * therefore relative to each other. Synthesize hands out a clip from the prefetched set while it
 * still holds one for that sound, and otherwise builds it on the calling thread. One mutex guards
 * the set and the worker's pending result.
 */
#include "platform/audio/ClipSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Prefetch.h"

namespace {
constexpr double PI = 3.14159265358979323846;
constexpr double RATE = ClipSynth::FREQUENCY;
constexpr double RELEASE = 0.008;  // every note ends on a ramp this long, so none clicks off

enum class Wave { Sine, Triangle, Square, Bell };

struct Note {
    double start = 0.0;     // seconds into the clip
    double duration = 0.1;  // seconds
    double freq = 440.0;    // Hz at the start...
    double freqEnd = 0.0;   // ...and at the end (0: no glide); the glide is exponential
    double amp = 1.0;
    double decay = 0.0;     // time constant of the exponential fall, seconds; 0: held
    double attack = 0.004;  // seconds
    Wave wave = Wave::Sine;
};

struct Noise {
    double start = 0.0;
    double duration = 0.1;
    double amp = 1.0;
    double decay = 0.0;       // 0: a swell that rises and falls over the duration
    double cutoff = 4000.0;   // one-pole low-pass, Hz at the start...
    double cutoffEnd = 0.0;   // ...and at the end (0: fixed)
    bool highPass = false;    // keep what the low-pass takes out instead
    std::uint32_t seed = 1;
};

// Deterministic on every machine, unlike the standard distributions.
struct XorShift {
    // Must not start at zero: the shifts and xors map zero to itself, and the noise would be a
    // constant.
    std::uint32_t state;
    double Next() {  // in [-1, 1]
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The divisor is half the largest 32-bit value: state 4294967295 gives 2 - 1 = 1, and a
        // state near 0 gives almost -1.
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

double Oscillator(Wave wave, double phase) {  // phase in cycles
    // The fraction of the current cycle, from 0 up to but not including 1.
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine: return std::sin(2.0 * PI * p);
        // Three straight pieces that meet at their borders: 0 at p = 0, 1 at 0.25, -1 at 0.75 and
        // back towards 0 at 1.
        case Wave::Triangle: return p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0;
        case Wave::Square: return std::tanh(3.0 * std::sin(2.0 * PI * p)) / std::tanh(3.0);  // rounded edges alias less
        case Wave::Bell:
            // The upper partials use the unwrapped phase because 2.76 and 5.4 are not whole
            // numbers: with p, the second sine would jump from 2.76 cycles back to 0 at each new
            // cycle and click. The weights add up to 1, so the sum stays within [-1, 1].
            return 0.7 * std::sin(2.0 * PI * p) + 0.2 * std::sin(2.0 * PI * 2.76 * phase) +
                   0.1 * std::sin(2.0 * PI * 5.4 * phase);
    }
    return 0.0;
}

// A linear attack, then an exponential fall or a hold, times the release ramp. With a duration of
// 0.1, t = 0.096 leaves 0.004 s, so the ramp gives 0.004 / 0.008 = 0.5. An attack of 0 skips the
// first branch and its division. Callers keep t below duration, so the ramp stays positive.
double Envelope(double t, double duration, double attack, double decay) {
    double e = t < attack ? t / attack : (decay > 0.0 ? std::exp(-(t - attack) / decay) : 1.0);
    return e * std::min(1.0, (duration - t) / RELEASE);
}

// wrap: what runs past the end comes back in at the start (the music loop).
void Add(std::vector<float>& out, std::size_t i, double value, bool wrap) {
    if (i >= out.size()) {
        if (!wrap) return;
        // Needs a non-empty buffer. In the 4 s music loop, a note from 3.75 s to 4.15 s puts its
        // last 0.15 s at the start.
        i %= out.size();
    }
    out[i] += static_cast<float>(value);
}

void AddNote(std::vector<float>& out, const Note& n, bool wrap = false) {
    const auto first = static_cast<std::size_t>(std::lround(n.start * RATE));
    const auto count = static_cast<std::size_t>(n.duration * RATE);
    // The logarithm of the frequency ratio. For 150 to 45 Hz it is about -1.204, so halfway
    // through the note the pitch is 150 * exp(-0.602), about 82 Hz. Without a glide it is 0 and
    // the factor below stays 1.
    const double glide = n.freqEnd > 0.0 ? std::log(n.freqEnd / n.freq) : 0.0;
    double phase = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / RATE;
        Add(out, first + k, n.amp * Envelope(t, n.duration, n.attack, n.decay) * Oscillator(n.wave, phase), wrap);
        // Cycles are added up sample by sample, so the wave stays continuous while the frequency
        // moves; multiplying the current frequency by t would bend the pitch further than the
        // glide asks. At 440 Hz each sample adds about 0.01 cycle.
        phase += n.freq * std::exp(glide * t / n.duration) / RATE;
    }
}

void AddNoise(std::vector<float>& out, const Noise& n, bool wrap = false) {
    const auto first = static_cast<std::size_t>(std::lround(n.start * RATE));
    const auto count = static_cast<std::size_t>(n.duration * RATE);
    const double sweep = n.cutoffEnd > 0.0 ? std::log(n.cutoffEnd / n.cutoff) : 0.0;
    // A new generator for each burst: equal seeds repeat the same noise, so layered bursts need
    // different ones.
    XorShift random{n.seed};
    double low = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double t = static_cast<double>(k) / RATE;
        const double cutoff = n.cutoff * std::exp(sweep * t / n.duration);
        const double x = random.Next();
        // Moves low towards the input by a fraction set by the cutoff, about 0.11 at 800 Hz and
        // 0.57 at 6000 Hz. For a positive cutoff the fraction lies between 0 and 1, so the filter
        // cannot overshoot its input.
        low += (1.0 - std::exp(-2.0 * PI * cutoff / RATE)) * (x - low);
        const double shaped = n.highPass ? x - low : low;
        // The squared sine starts at 0, peaks halfway and returns to about 0, so the swell needs
        // no attack or release of its own.
        const double envelope = n.decay > 0.0 ? Envelope(t, n.duration, 0.002, n.decay)
                                              : std::pow(std::sin(PI * t / n.duration), 2.0);
        Add(out, first + k, n.amp * envelope * shaped, wrap);
    }
}

// This fixes the clip's length; adding notes never extends the buffer.
std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * RATE), 0.0f); }

// Scales to the given peak, fades the ends of a one-shot, and quantises.
std::shared_ptr<AudioClip> Finish(std::vector<float>& mix, double peak, bool fadeEnds) {
    float loudest = 0.0f;
    for (float s : mix) loudest = std::max(loudest, std::fabs(s));
    // With a loudest sample of 1.6 and a peak of 0.8 the scale is 0.5. An all-zero mix gets 0
    // rather than a division by zero.
    const double scale = loudest > 0.0f ? peak / loudest : 0.0;
    // 2 ms is 88 whole frames at 44100 Hz.
    const std::size_t fade = fadeEnds ? static_cast<std::size_t>(0.002 * RATE) : 0;
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        double s = mix[i] * scale;
        if (i < fade) s *= static_cast<double>(i) / static_cast<double>(fade);
        // Counts from the end, so the last sample becomes 0 and the one before it is scaled by
        // 1/88. An empty mix never enters the loop, so the subtraction cannot wrap around.
        if (mix.size() - 1 - i < fade) s *= static_cast<double>(mix.size() - 1 - i) / static_cast<double>(fade);
        samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(s * 32767.0), -32767L, 32767L));
    }
    return std::make_shared<AudioClip>(ClipSynth::FREQUENCY, 1, std::move(samples));
}

// Noise that darkens from 6000 to 300 Hz over a tone that falls from 150 to 45 Hz. Size stretches
// both: 0 gives 0.3 s of noise and 1 gives 0.55 s, with a slower decay.
void Explosion(std::vector<float>& mix, double start, double size, std::uint32_t seed) {
    AddNoise(mix, {.start = start, .duration = 0.3 + 0.25 * size, .amp = 1.0, .decay = 0.07 + 0.06 * size,
                   .cutoff = 6000.0, .cutoffEnd = 300.0, .seed = seed});
    AddNote(mix, {.start = start, .duration = 0.3 + 0.2 * size, .freq = 150.0, .freqEnd = 45.0, .amp = 0.9,
                  .decay = 0.1 + 0.05 * size});
}

std::shared_ptr<AudioClip> MusicLoop() {
    // 120 beats a minute, two bars of four: A minor, F, C, G, two beats each.
    constexpr double BEAT = 0.5;
    // Tied to the tables below: two beats share a chord, so more than 8 beats would index past the
    // four entries.
    constexpr int BEATS = 8;
    std::vector<float> mix = Silence(BEAT * BEATS);
    const double roots[4] = {110.0, 87.307, 130.813, 97.999};
    const double chords[4][3] = {{220.0, 261.626, 329.628},
                                 {174.614, 220.0, 261.626},
                                 {261.626, 329.628, 391.995},
                                 {195.998, 246.942, 293.665}};
    for (int beat = 0; beat < BEATS; ++beat) {
        const int chord = beat / 2;
        const double t = beat * BEAT;
        AddNote(mix, {.start = t, .duration = BEAT, .freq = roots[chord], .amp = 0.5, .decay = 0.35, .attack = 0.006,
                      .wave = Wave::Triangle}, true);
        // The falling tone is a drum on each beat, and the high-passed burst half a beat later is
        // the off-beat tick, with a seed that changes from beat to beat.
        AddNote(mix, {.start = t, .duration = 0.25, .freq = 120.0, .freqEnd = 45.0, .amp = 0.7, .decay = 0.07}, true);
        AddNoise(mix, {.start = t + BEAT / 2, .duration = 0.08, .amp = 0.25, .decay = 0.02, .cutoff = 5000.0,
                       .highPass = true, .seed = 7u + static_cast<std::uint32_t>(beat)}, true);
        // The note index runs on across beats and chord changes: beat 0 plays chord notes 0 and 1,
        // beat 1 plays 2 and 0, and beat 2 opens the next chord on note 1.
        for (int eighth = 0; eighth < 2; ++eighth) {
            // An arpeggio an octave up; the last note of the loop runs into the first.
            const double freq = 2.0 * chords[chord][(beat * 2 + eighth) % 3];
            AddNote(mix, {.start = t + eighth * BEAT / 2, .duration = 0.4, .freq = freq, .amp = 0.18,
                          .decay = 0.12, .attack = 0.005, .wave = Wave::Bell}, true);
        }
    }
    // No end fades: the wrapped tails already carry the end into the start, and fades would be
    // heard as a dip on every pass.
    return Finish(mix, 0.5, false);
}
// Depends only on its argument, through local buffers and fixed seeds. The Silence length in each
// case must reach the end of its last note, because Add drops whatever lies beyond the buffer of a
// one-shot.
std::shared_ptr<AudioClip> SynthesizeNow(GameSound sound) {
    switch (sound) {
        case GameSound::BlockExplosion: {
            std::vector<float> mix = Silence(0.45);
            Explosion(mix, 0.0, 0.0, 11);
            return Finish(mix, 0.8, true);
        }
        case GameSound::ComboExplosion: {
            std::vector<float> mix = Silence(0.8);
            Explosion(mix, 0.0, 1.0, 21);
            // The second, smaller blast starts 80 ms later with its own seed, so its noise does
            // not repeat the first.
            Explosion(mix, 0.08, 0.6, 22);
            AddNote(mix, {.start = 0.05, .duration = 0.5, .freq = 880.0, .amp = 0.35, .decay = 0.15, .wave = Wave::Bell});
            AddNote(mix, {.start = 0.15, .duration = 0.5, .freq = 1318.5, .amp = 0.35, .decay = 0.15, .wave = Wave::Bell});
            return Finish(mix, 0.85, true);
        }
        case GameSound::PickUp: {
            std::vector<float> mix = Silence(0.17);
            AddNote(mix, {.start = 0.0, .duration = 0.06, .freq = 660.0, .freqEnd = 700.0, .amp = 0.8, .decay = 0.05,
                          .wave = Wave::Square});
            // Starts exactly where the first note ends and half as high again, 990 against 660 Hz.
            AddNote(mix, {.start = 0.06, .duration = 0.11, .freq = 990.0, .freqEnd = 1050.0, .amp = 0.8, .decay = 0.05,
                          .wave = Wave::Square});
            return Finish(mix, 0.6, true);
        }
        case GameSound::ButtonClick: {
            std::vector<float> mix = Silence(0.05);
            AddNote(mix, {.duration = 0.05, .freq = 1800.0, .amp = 1.0, .decay = 0.008, .attack = 0.0005});
            AddNoise(mix, {.duration = 0.02, .amp = 0.5, .decay = 0.003, .cutoff = 3000.0, .highPass = true, .seed = 31});
            return Finish(mix, 0.5, true);
        }
        case GameSound::NewSkin: {
            std::vector<float> mix = Silence(0.8);
            const double notes[4] = {1046.5, 1318.5, 1568.0, 2093.0};
            // Later notes are shorter so that all end with the buffer: the last starts at 0.27 s
            // and lasts 0.53 s, to 0.8 s.
            for (int i = 0; i < 4; ++i)
                AddNote(mix, {.start = 0.09 * i, .duration = 0.8 - 0.09 * i, .freq = notes[i], .amp = 0.5,
                              .decay = 0.25, .wave = Wave::Bell});
            return Finish(mix, 0.7, true);
        }
        case GameSound::GameOver: {
            std::vector<float> mix = Silence(1.1);
            AddNote(mix, {.start = 0.0, .duration = 0.3, .freq = 392.0, .amp = 0.8, .decay = 0.3, .wave = Wave::Triangle});
            AddNote(mix, {.start = 0.3, .duration = 0.3, .freq = 329.63, .amp = 0.8, .decay = 0.3, .wave = Wave::Triangle});
            AddNote(mix, {.start = 0.6, .duration = 0.5, .freq = 261.63, .freqEnd = 246.94, .amp = 0.9, .decay = 0.3,
                          .wave = Wave::Triangle});
            return Finish(mix, 0.7, true);
        }
        case GameSound::PassBetweenBlocks: {
            std::vector<float> mix = Silence(0.3);
            // Decay stays at its default of 0, which selects the swell, while the rising cutoff
            // brightens the noise.
            AddNoise(mix, {.duration = 0.3, .amp = 1.0, .cutoff = 800.0, .cutoffEnd = 4000.0, .seed = 41});
            AddNote(mix, {.start = 0.02, .duration = 0.26, .freq = 400.0, .freqEnd = 900.0, .amp = 0.15, .decay = 0.2});
            return Finish(mix, 0.55, true);
        }
        case GameSound::SkinSelect: {
            std::vector<float> mix = Silence(0.22);
            AddNote(mix, {.start = 0.0, .duration = 0.22, .freq = 1318.5, .amp = 0.6, .decay = 0.08, .wave = Wave::Bell});
            AddNote(mix, {.start = 0.07, .duration = 0.15, .freq = 1760.0, .amp = 0.6, .decay = 0.08, .wave = Wave::Bell});
            return Finish(mix, 0.6, true);
        }
        case GameSound::LevelUp: {
            std::vector<float> mix = Silence(0.9);
            const double arpeggio[4] = {523.25, 659.26, 783.99, 1046.5};
            // Notes start every 0.07 s but last 0.09 s, so neighbours overlap slightly. The last
            // one ends at 0.3 s, where the chord below begins.
            for (int i = 0; i < 4; ++i)
                AddNote(mix, {.start = 0.07 * i, .duration = 0.09, .freq = arpeggio[i], .amp = 0.5, .decay = 0.06,
                              .wave = Wave::Square});
            for (double f : {1046.5, 1318.5, 1568.0})
                AddNote(mix, {.start = 0.3, .duration = 0.6, .freq = f, .amp = 0.35, .decay = 0.3, .wave = Wave::Triangle});
            return Finish(mix, 0.8, true);
        }
        case GameSound::MusicLoop: return MusicLoop();
    }
    // Reached only by a value outside the enum; the caller still gets a clip, a very short silent
    // one.
    std::vector<float> none = Silence(0.01);
    return Finish(none, 0.0, true);
}

// Every sound, by GameSound's value, made on a worker by Prefetch; each handed out once.
using ClipSet = std::array<std::shared_ptr<AudioClip>, GAME_SOUND_COUNT>;

// A null entry in ready marks a clip that was already handed out.
struct Prefetched {
    std::mutex mutex;
    Prefetch<ClipSet> making;
    std::optional<ClipSet> ready;  // taken from making, with the clips not handed out yet
};

Prefetched& PrefetchedClips() {
    static Prefetched p;
    return p;
}

}  // namespace

void ClipSynth::Prefetch() {
    Prefetched& p = PrefetchedClips();
    std::lock_guard<std::mutex> lock(p.mutex);
    // Leftovers of an earlier set must go: while ready holds a value, Synthesize does not call
    // Take and would not pick up the new set.
    p.ready.reset();
    p.making.Start([] {
        ClipSet set;
        // Relies on the enum values running from 0 without gaps. A sound added beyond
        // GAME_SOUND_COUNT is not prefetched and is made on demand.
        for (int k = 0; k < GAME_SOUND_COUNT; ++k) set[static_cast<std::size_t>(k)] = SynthesizeNow(static_cast<GameSound>(k));
        return set;
    });
}

std::shared_ptr<AudioClip> ClipSynth::Synthesize(GameSound sound) {
    // A negative value turns into a huge index here and fails the range check.
    const auto index = static_cast<std::size_t>(sound);
    if (index < static_cast<std::size_t>(GAME_SOUND_COUNT)) {
        Prefetched& p = PrefetchedClips();
        std::lock_guard<std::mutex> lock(p.mutex);
        // The lock is held during Take, so a second caller waits until the set is stored in ready.
        if (!p.ready) p.ready = p.making.Take();
        // Moving the pointer out leaves null in the slot, so a second request for the same sound
        // falls through and builds a new clip.
        if (p.ready && (*p.ready)[index]) return std::move((*p.ready)[index]);
    }
    // The lock is already released here, so a slow synthesis does not block other callers.
    return SynthesizeNow(sound);
}

const char* ClipSynth::Name(GameSound sound) {
    switch (sound) {
        case GameSound::BlockExplosion: return "block_explosion";
        case GameSound::ComboExplosion: return "combo_explosion";
        case GameSound::PickUp: return "pick_up";
        case GameSound::ButtonClick: return "button_click";
        case GameSound::NewSkin: return "new_skin";
        case GameSound::GameOver: return "game_over";
        case GameSound::PassBetweenBlocks: return "pass_between_blocks";
        case GameSound::SkinSelect: return "skin_select";
        case GameSound::LevelUp: return "level_up";
        case GameSound::MusicLoop: return "music_loop";
    }
    return "unknown";
}
