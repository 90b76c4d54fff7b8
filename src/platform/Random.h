// The game's one random generator, owned by the Scene as `random`; every random choice of
// the game draws from it, so a seed fixes a whole run. A PCG32 generator written here so
// that a seed gives the same numbers with every compiler and standard library.
#pragma once

#include <cstdint>

class Random {
public:
    // Unseeded generators start from DEFAULT_SEED, so a scene nobody seeds is still
    // reproducible; the window game seeds from ClockSeed(), the headless runner from --seed.
    static constexpr std::uint64_t DEFAULT_SEED = 0x5eed;

    Random() { Seed(DEFAULT_SEED); }
    explicit Random(std::uint64_t seed) { Seed(seed); }

    // Restarts the sequence; the same seed gives the same sequence on every platform.
    void Seed(std::uint64_t seed);
    std::uint64_t seed() const { return _seed; }
    // A seed that differs between launches, for runs nobody needs to replay.
    static std::uint64_t ClockSeed();

    // 32 uniformly distributed raw bits.
    std::uint32_t NextBits();

    // Uniform in [0, 1], both ends included.
    float Value() { return FractionFromBits(NextBits()); }
    // Uniform in [a, b], both ends included; a > b is allowed and gives [b, a].
    float Range(float a, float b) { return RangeFromFraction(a, b, Value()); }
    // Uniform in [a, b): never b, and a when a == b. For b < a the range is mirrored to
    // (b, a]: a is possible, b is not. Unbiased for every span, up to the whole int range.
    int Range(int a, int b) {
        return RangeFromBits(a, b, [this] { return NextBits(); });
    }

    // The mappings from raw bits, public so tests can feed chosen bits.
    // The top 24 bits over 2^24 - 1: all-zero bits give exactly 0, all-one bits exactly 1.
    static float FractionFromBits(std::uint32_t bits) {
        return static_cast<float>(bits >> 8) / 16777215.0f;
    }
    // Exactly a at fraction 0 and exactly b at fraction 1, never outside [a, b].
    static float RangeFromFraction(float a, float b, float fraction);
    // Draws from nextBits until a value falls below the largest multiple of the span, so
    // each result is equally likely (plain modulo would favour the low ones).
    template <typename NextBitsFn>
    static int RangeFromBits(int a, int b, NextBitsFn&& nextBits) {
        if (a == b) return a;
        const bool mirrored = b < a;
        const std::int64_t lo = mirrored ? b : a;
        const std::int64_t hi = mirrored ? a : b;
        const auto span = static_cast<std::uint32_t>(hi - lo);  // at most 2^32 - 1
        const std::uint32_t threshold = (0u - span) % span;     // 2^32 mod span
        std::uint32_t r = nextBits();
        while (r < threshold) r = nextBits();
        const auto offset = static_cast<std::int64_t>(r % span);
        return static_cast<int>(mirrored ? hi - offset : lo + offset);
    }

private:
    std::uint64_t _state = 0;
    std::uint64_t _seed = 0;
};
